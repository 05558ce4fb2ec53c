#pragma once
// Fakes of the platform services: a virtual clock, a scripted serial port, recorded
// prompts and a vector log. Nothing here sleeps for real.

#include "connection/Session.h"
#include "link/Engine.h"
#include "link/Services.h"
#include "script/ScriptBuffer.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace q7test {

using q7::Byte;
using q7::ByteString;

class FakeClock : public q7::Clock {
  public:
    std::uint32_t now = 0;
    std::vector<int> sleeps;
    double timeOfDay = 12 * 3600.0;

    std::uint32_t TickMs() override { return now; }
    void SleepMs(int ms) override {
        sleeps.push_back(ms);
        if (ms > 0)
            now += static_cast<std::uint32_t>(ms);
    }
    double TimeOfDaySeconds() override { return timeOfDay + now / 1000.0; }
    void Advance(std::uint32_t ms) { now += ms; }
};

class FakePump : public q7::EventPump {
  public:
    int calls = 0;
    std::function<void()> onPump;
    void ProcessEvents() override {
        ++calls;
        if (onPump)
            onPump();
    }
};

class FakePrompts : public q7::Prompts {
  public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> questionAnswers;                   // default answer: yes
    std::deque<std::optional<std::string>> fileAnswers; // default: cancelled
    std::vector<std::string> fileTitles;
    std::vector<q7::FileFilters> openFilters; // the filters of each open dialog
    std::vector<std::string> openFolders;
    std::deque<std::optional<q7::PcColor>> colorAnswers;
    int busyDepth = 0;
    int busyCalls = 0;
    // Runs while a file dialog is "open", before its answer is taken.
    std::function<void()> duringFileDialog;

    void Message(std::string_view text) override { messages.emplace_back(text); }
    bool Question(std::string_view text) override {
        questions.emplace_back(text);
        if (questionAnswers.empty())
            return true;
        const bool a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    std::optional<std::string> OpenFile(std::string_view title, const q7::FileFilters& filters,
                                        const std::string& folder) override {
        openFilters.push_back(filters);
        openFolders.push_back(folder);
        return NextFile(title);
    }
    std::optional<std::string> SaveFile(std::string_view title, const q7::FileFilter&,
                                        const std::string&, bool) override {
        return NextFile(title);
    }
    std::optional<q7::PcColor> ChooseColor(q7::PcColor) override {
        if (colorAnswers.empty())
            return std::nullopt;
        auto a = colorAnswers.front();
        colorAnswers.pop_front();
        return a;
    }
    void SetBusy(bool busy) override {
        ++busyCalls;
        busyDepth += busy ? 1 : -1;
    }

  private:
    std::optional<std::string> NextFile(std::string_view title) {
        fileTitles.emplace_back(title);
        if (duringFileDialog)
            duringFileDialog();
        if (fileAnswers.empty())
            return std::nullopt;
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};

// A serial port in memory. Replies are produced by `respond` for each write and
// arrive after `replyDelayMs` of virtual time; reads advance the virtual clock as a
// real port's read time-outs would.
class FakeSerialPort : public q7::SerialPort {
  public:
    explicit FakeSerialPort(FakeClock& clock) : m_clock(clock) {}

    // Configuration.
    int openError = 0;
    std::string openErrorText = "No such file or directory";
    bool readSettingsOk = true;
    bool writeSettingsOk = true;
    std::function<ByteString(const ByteString& written)> respond;
    std::uint32_t replyDelayMs = 0;
    std::string fixedSpeedReason;             // non-empty: the speed cannot change
    std::optional<q7::ModemLines> modemLines; // empty: the port reports none

    // Observations.
    bool open = false;
    int openCalls = 0;
    int closeCalls = 0;
    int discardCalls = 0;
    int flushCalls = 0;
    int baud = 0;
    bool dtr = true;
    bool rts = true;
    unsigned lineErrors = 0;
    std::vector<ByteString> writes;
    q7::ReadMode mode = q7::ReadMode::Normal;
    bool lost = false;

    // Makes bytes available `delayMs` from now.
    void Feed(const ByteString& bytes, std::uint32_t delayMs = 0) {
        for (Byte b : bytes)
            m_input.push_back({m_clock.now + delayMs, b});
    }
    // The device vanishes: reads return nothing and the loss is reported once.
    void Vanish() {
        lost = true;
        m_lostPending = true;
        m_input.clear();
    }

    q7::Status Open(const std::string&) override {
        ++openCalls;
        if (openError != 0)
            return q7::Fail(openErrorText, openError);
        open = true;
        lost = false;
        m_lostPending = false;
        return q7::Success();
    }
    bool IsOpen() const override { return open; }
    void Close() override {
        ++closeCalls;
        open = false;
        m_input.clear();
    }
    bool ReadSettings() override { return readSettingsOk; }
    std::string FixedSpeedReason() const override { return fixedSpeedReason; }
    bool WriteSettings(int newBaud) override {
        if (writeSettingsOk)
            baud = newBaud;
        return writeSettingsOk;
    }
    void SetReadMode(q7::ReadMode m) override { mode = m; }
    q7::ReadMode GetReadMode() const override { return mode; }
    int Write(std::span<const Byte> bytes) override {
        ByteString w(bytes.begin(), bytes.end());
        writes.push_back(w);
        if (!lost && respond)
            Feed(respond(w), replyDelayMs);
        return static_cast<int>(bytes.size());
    }
    ByteString Read(int maxCount) override;
    void Discard() override {
        ++discardCalls;
        // Only bytes already there are dropped; replies still on their way survive.
        while (!m_input.empty() && m_input.front().at <= m_clock.now)
            m_input.pop_front();
    }
    void Flush() override { ++flushCalls; }
    void SetDtr(bool on) override { dtr = on; }
    void SetRts(bool on) override { rts = on; }
    unsigned ReadAndClearLineErrors() override {
        const unsigned e = lineErrors;
        lineErrors = 0;
        return e;
    }
    bool TakeDeviceLost() override {
        const bool l = m_lostPending;
        m_lostPending = false;
        return l;
    }
    ByteString TakeWaiting(std::size_t maxCount) override {
        ByteString got;
        while (open && !lost && !m_input.empty() && m_input.front().at <= m_clock.now &&
               got.size() < maxCount) {
            got.push_back(m_input.front().b);
            m_input.pop_front();
        }
        return got;
    }
    void SetInputNotifier(std::function<void()> notify) override {
        inputNotifier = std::move(notify);
    }
    std::optional<q7::ModemLines> ReadModemLines() override {
        return open && !lost ? modemLines : std::nullopt;
    }
    // What the owner set to hear of idle input; a test calls it as the event loop would.
    std::function<void()> inputNotifier;

  private:
    struct Pending {
        std::uint32_t at;
        Byte b;
    };
    FakeClock& m_clock;
    std::deque<Pending> m_input;
    bool m_lostPending = false;
};

// A log sink that keeps its lines.
struct VectorLog {
    std::vector<std::string> lines;
    q7::LogSink Sink() {
        return [this](std::string_view l) { lines.emplace_back(l); };
    }
};

// An engine wired to the fakes.
struct FakeWorld {
    FakeClock clock;
    FakePump pump;
    FakePrompts prompts;
    q7::PlainNumberFormat numbers;
    FakeSerialPort port{clock};
    VectorLog log;
    q7::RecordingTone tone;
    // The core as the window composes it, with the simulator left detached: a test of
    // the link sees only the link unless it attaches the simulator or a hook.
    q7::Session session{q7::Services{port, pump, clock, prompts, numbers}, tone,
                        q7::SessionOptions{.attachSimulator = false}};
    q7::Engine& engine = session.GetEngine();
    // The recording and the script opcodes, attached as in the window.
    q7::ScriptBuffer& script = session.Script();

    FakeWorld() { session.SetLog(log.Sink()); }
    FakeWorld(const FakeWorld&) = delete;
    FakeWorld& operator=(const FakeWorld&) = delete;
    // A module that acknowledges everything.
    void AckEverything() {
        port.respond = [](const ByteString&) { return ByteString{0x06}; };
    }
};

} // namespace q7test
