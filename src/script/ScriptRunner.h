#pragma once
// Runs a loaded script on the PC, one command at a time through sendcmd: device
// commands go to the module, the script opcodes 0x07..0x0C are carried out by the
// script buffer, attached to the engine as its script hook. All state lives in the
// ScriptBuffer; "Pause" and "Load" reach a run through the event processing inside sendcmd.

#include "link/Engine.h"
#include "script/ScriptBuffer.h"

#include <string>

namespace q7 {

class ScriptRunner {
  public:
    ScriptRunner(Engine& engine, ScriptBuffer& script, LogSink sink)
        : m_engine(engine), m_script(script), m_sink(std::move(sink)) {}

    // Executes the command at nextPos. False when it cannot be measured (no length
    // rule, or the script ends inside it): the message has then been shown and nothing
    // was sent.
    bool step_script();

    // "Run": from nextPos until the end, an exit, a pause or a new "Load".
    void Run();
    // "Step": one command.
    void Step();
    // "Pause": a run stops before its next command.
    void Pause();

    // True while Run or Step is on the stack (a nested press is ignored).
    bool Active() const { return m_active; }
    // True when the last Run or Step ended on a command it could not execute.
    bool Aborted() const { return m_aborted; }

  private:
    Engine& m_engine;
    ScriptBuffer& m_script;
    LogSink m_sink;
    bool m_active = false;
    bool m_aborted = false;
};

inline constexpr std::string_view kScriptAbortedLost = "Script aborted: the device was lost";
inline constexpr std::string_view kScriptAbortedClosed = "Script aborted: the port was closed";

// The message for a command the script ends inside of.
std::string TruncatedCommandText(long address, Byte opcode);

// What follows the message of a script that stops on a command it cannot measure: where,
// and the likeliest cause (scripts are made for one device class: its coordinate
// widths and commands).
std::string StoppedAtText(long address, int deviceClass);

} // namespace q7
