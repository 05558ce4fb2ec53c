#include "script/ScriptRunner.h"

#include "protocol/CommandLength.h"

#include <cstdio>

namespace q7 {
namespace {

// Marks the runner busy for the life of one Run or Step.
class ActiveScope {
  public:
    explicit ActiveScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ActiveScope() { m_flag = false; }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

  private:
    bool& m_flag;
};

} // namespace

std::string TruncatedCommandText(long address, Byte opcode) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", opcode);
    return "Incomplete command " + std::string(hex) + " at address " + std::to_string(address) +
           ": the script ends inside it. Script aborted";
}

std::string StoppedAtText(long address, int deviceClass) {
    return "\nStopped at address " + std::to_string(address) +
           ": the script may be for another device class (the open module is class " +
           std::to_string(deviceClass) + ")";
}

bool ScriptRunner::step_script() {
    ScriptBuffer& script = m_script;
    const auto size = static_cast<long>(script.loaded.size());
    if (script.nextPos < 1 || script.nextPos > size)
        return false;

    const auto start = static_cast<std::size_t>(script.nextPos - 1);
    const std::span<const Byte> rest(script.loaded.data() + start, script.loaded.size() - start);
    const CommandLengthResult measured =
        CommandLength(rest, m_engine.Link().deviceClass, LengthRules::AsSent);
    if (measured.kind == CommandLengthResult::Kind::Unhandled) {
        m_engine.GetPrompts().Message(
            measured.message + StoppedAtText(script.nextPos - 1, m_engine.Link().deviceClass));
        return false;
    }
    // A command cut off by the end of the file (a text without its 0x00, a size field
    // reaching past the end) would leave the module waiting for bytes that never come
    // and then misread what follows: it ends the script instead of being sent.
    if (measured.kind == CommandLengthResult::Kind::NeedMore) {
        m_engine.GetPrompts().Message(
            TruncatedCommandText(script.nextPos - 1, rest[0]) +
            StoppedAtText(script.nextPos - 1, m_engine.Link().deviceClass));
        return false;
    }

    // Copied out first: "Load" may replace the script while the command waits.
    const CommandBytes command(rest.begin(),
                               rest.begin() + static_cast<std::ptrdiff_t>(measured.length));
    // Advanced before executing, so that a goto in the command sets the position.
    script.nextPos += static_cast<long>(measured.length);
    m_engine.sendcmd(command, SendOptions{}, m_sink);
    // An exit leaves "No Script Loaded" on show, and a "Load" during the wait the new
    // script's own address.
    if (script.status == ScriptStatus::Running || script.status == ScriptStatus::Stepping ||
        script.status == ScriptStatus::PauseRequested)
        script.SetAddressLabel(script.nextPos - 1);
    return true;
}

void ScriptRunner::Run() {
    if (m_active)
        return;
    ActiveScope scope(m_active);
    m_aborted = false;
    ScriptBuffer& script = m_script;
    script.setscrpstat(ScriptStatus::Running);
    const bool portWasOpen = m_engine.PortOpen();
    while (script.status == ScriptStatus::Running &&
           script.nextPos <= static_cast<long>(script.loaded.size())) {
        if (!step_script()) {
            m_aborted = true;
            script.setscrpstat(ScriptStatus::NoScript);
            return;
        }
        if (portWasOpen && !m_engine.PortOpen()) {
            // Every later command would only log <No Display>. The script stays loaded
            // where it stopped, to go on once the link is open again.
            if (m_sink)
                m_sink(m_engine.LinkLost() ? kScriptAbortedLost : kScriptAbortedClosed);
            m_aborted = true;
            script.setscrpstat(ScriptStatus::Loaded);
            return;
        }
    }
    if (script.status == ScriptStatus::PauseRequested)
        script.status = ScriptStatus::Loaded; // the display already shows it so
    else if (script.status == ScriptStatus::Running)
        script.setscrpstat(ScriptStatus::NoScript); // end of the script
    // Otherwise an exit or a new "Load" has set the status already.
}

void ScriptRunner::Step() {
    if (m_active)
        return;
    ActiveScope scope(m_active);
    m_aborted = false;
    ScriptBuffer& script = m_script;
    script.status = ScriptStatus::Stepping;
    script.display.stepEnabled = false;
    script.Notify();
    if (script.nextPos > static_cast<long>(script.loaded.size())) {
        script.setscrpstat(ScriptStatus::NoScript);
        return;
    }
    if (!step_script()) {
        m_aborted = true;
        script.setscrpstat(ScriptStatus::NoScript);
        return;
    }
    if (script.status != ScriptStatus::Stepping && script.status != ScriptStatus::PauseRequested)
        return; // an exit, or a "Load" while the command waited: the status is theirs
    script.status = ScriptStatus::Paused;
    if (script.nextPos > static_cast<long>(script.loaded.size())) {
        script.setscrpstat(ScriptStatus::NoScript);
        return;
    }
    script.display.stepEnabled = true;
    script.Notify();
}

void ScriptRunner::Pause() {
    m_script.setscrpstat(ScriptStatus::PauseRequested);
}

} // namespace q7
