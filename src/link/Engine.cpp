#include "link/Engine.h"

#include "protocol/ParamCursor.h"

namespace q7 {

namespace {

// Below this the command's own time on the line is left out of its deadline: short
// commands keep the time-outs they have always had.
constexpr int kLineTimeCountedMs = 20;

// The log shows at most 200 characters of hex: 67 bytes make exactly 200, so a long
// command (an image of many kilobytes) is never converted whole.
constexpr std::size_t kLoggedBytes = 67;

// A wait with the window live sleeps in slices this long between event rounds.
constexpr int kWaitSliceMs = 10;

// The hex of a logged byte string, cut after kLoggedBytes with "...".
std::string LoggedHex(std::span<const Byte> bytes) {
    if (bytes.size() <= kLoggedBytes)
        return HexOfBytes(bytes);
    std::string hex = HexOfBytes(bytes.first(kLoggedBytes));
    hex += "...";
    return hex;
}

// A sendcmd that counts as running until it returns, however it returns.
struct TransactionScope {
    int& depth;
    explicit TransactionScope(int& d) : depth(d) { ++depth; }
    ~TransactionScope() { --depth; }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
};

// Judged by content alone, not by the expected length: an answer cut short by the time-out is
// still Data, and a command that expects no answer ends as NoResponse.
Outcome OutcomeOfReply(const ByteString& reply) {
    if (reply.empty())
        return Outcome::NoResponse;
    if (reply.size() == 1 && reply[0] == 0x06)
        return Outcome::Ack;
    if (reply.size() == 1 && reply[0] == 0x15)
        return Outcome::Nak;
    return Outcome::Data;
}

} // namespace

// Works from the fixed resolutions rather than swapping width and height, so calling it twice does
// no harm. Any orientation other than the two portrait ones counts as landscape: 240 by 320
// becomes 320 by 240.
void ApplyOrientation(LinkState& link) {
    const bool portrait =
        link.orientation == OrientationPortrait || link.orientation == OrientationPortraitR;
    link.width = portrait ? link.horizontalResolution : link.verticalResolution;
    link.height = portrait ? link.verticalResolution : link.horizontalResolution;
}

std::string DeviceLostText(const std::string& portName) {
    return "Device lost on " + portName + ": the port was closed";
}

std::string WaitingInputText(std::span<const Byte> bytes, bool capped) {
    std::string line = "Received outside a command: " + std::to_string(bytes.size()) +
                       (bytes.size() == 1 ? " byte" : " bytes");
    if (capped)
        line += " or more";
    line += " [";
    line += LoggedHex(bytes);
    line += ']';
    return line;
}

// Ten bit times per byte, rounded up to whole milliseconds: 100 bytes at 9600 baud take 104.2 ms
// and give 105. An unknown rate gives 0, which also avoids dividing by zero.
int LineTimeMs(std::size_t bytes, int baud) {
    if (baud <= 0)
        return 0;
    const unsigned long long bits = static_cast<unsigned long long>(bytes) * 10ULL * 1000ULL;
    return static_cast<int>((bits + static_cast<unsigned>(baud) - 1) / static_cast<unsigned>(baud));
}

// With the port closed, a reply passed in is dropped, so it cannot pass for the module's answer.
Transaction ExchangeTransaction(bool portOpen, ByteString reply) {
    Transaction t;
    t.moduleAsked = portOpen;
    t.reply = portOpen ? std::move(reply) : ByteString{};
    t.outcome = portOpen ? OutcomeOfReply(t.reply) : Outcome::NoDisplay;
    return t;
}

// Hex is shown for Data alone; a reply the PC made up without a port still reads as No Display.
std::string Decoderesp(const Transaction& t) {
    switch (t.outcome) {
    case Outcome::Refused:
    case Outcome::NotExecuted:
        return "<Not executed>";
    case Outcome::Simulated:
        return "<Simulated>";
    case Outcome::NoDisplay:
        return "<No Display>";
    case Outcome::NoResponse:
        return "<No response>";
    case Outcome::DeviceLost:
        return "<Device lost>";
    case Outcome::Ack:
        return "<Ack>";
    case Outcome::Nak:
        return "<Nak>";
    case Outcome::Data:
        break;
    }
    return "<" + HexOfBytes(t.reply) + ">";
}

// The port is closed before the loss is logged, so the log callback already finds it closed. A
// closed port returns false, so one loss is reported once.
bool Engine::CheckDeviceLost() {
    if (!m_svc.port.IsOpen() || !m_svc.port.TakeDeviceLost())
        return false;
    m_svc.port.Close();
    m_linkLost = true;
    if (m_defaultLog)
        m_defaultLog(DeviceLostText(m_link.portName));
    return true;
}

std::size_t Engine::LogWaitingInput() {
    // Nobody to show them to: they wait for the next command, which logs them.
    if (m_transactionDepth > 0 || m_shutDown || !PortOpen() || !m_defaultLog)
        return 0;
    // A device that keeps sending is taken a bounded slice at a time; what is left
    // waits for the next notice.
    constexpr int kSlices = 16;
    std::size_t taken = 0;
    for (int i = 0; i < kSlices; ++i) {
        const ByteString bytes = m_svc.port.TakeWaiting(kWaitingInputBytes);
        if (bytes.empty())
            break;
        taken += bytes.size();
        const bool capped = bytes.size() >= kWaitingInputBytes;
        m_defaultLog(WaitingInputText(bytes, capped));
        if (!capped)
            break;
    }
    return taken;
}

ByteString Engine::TakeWaitingInput(const SendOptions& options, const LogSink& sink) {
    ByteString bytes = m_svc.port.TakeWaiting(kWaitingInputBytes);
    if (bytes.empty())
        return bytes;
    const LogSink& to = options.log && sink ? sink : m_defaultLog;
    if (to)
        to(WaitingInputText(bytes, bytes.size() >= kWaitingInputBytes));
    return bytes;
}

// Sets flags that the waits test, so a wait ends at its next check rather than at once. With
// forGood, sendcmd also refuses every later command.
void Engine::StopWaits(bool forGood) {
    m_stopRequested = true;
    if (forGood)
        m_shutDown = true;
}

// Runs events at least once, even for 0 ms.
void Engine::WaitWithEvents(int ms) {
    const std::uint32_t start = m_svc.clock.TickMs();
    for (;;) {
        m_svc.pump.ProcessEvents();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const std::uint32_t spent = m_svc.clock.TickMs() - start;
        if (m_stopRequested || ms <= 0 || spent >= static_cast<std::uint32_t>(ms))
            return;
        const std::uint32_t left = static_cast<std::uint32_t>(ms) - spent;
        m_svc.clock.SleepMs(static_cast<int>(left < kWaitSliceMs ? left : kWaitSliceMs));
    }
}

// Tells sendcmd whether the command still has to go to the module. With Send, t.reply may already
// hold an answer made up on the PC, which sendcmd uses only when the port is closed.
Engine::PcResult Engine::RunPcAction(const OpcodeEntry& entry, std::span<const Byte> command,
                                     Transaction& t) {
    if (entry.ExecutedOnPc()) {
        if (!m_script)
            return PcResult::NotExecuted;
        ParamCursor cursor(command);
        const ScriptActionResult done = m_script->RunScriptAction(entry.action, cursor);
        // A negative delay is the script's sign that the action was not carried out; 0 is a valid
        // delay.
        if (done.delayMs < 0)
            return PcResult::NotExecuted;
        m_svc.prompts.SetBusy(true);
        WaitWithEvents(done.delayMs);
        m_svc.prompts.SetBusy(false);
        return PcResult::Simulated;
    }
    switch (entry.action) {
    case PcAction::Simulate:
        if (m_simulator) {
            if (std::optional<ByteString> madeUp = m_simulator->Simulate(command))
                t.reply = std::move(*madeUp);
        }
        break;
    case PcAction::MessageJoystick:
        if (!m_link.deviceConnected)
            m_svc.prompts.Message(kMessageJoystick);
        break;
    case PcAction::MessageTouch:
        if (!m_link.deviceConnected)
            m_svc.prompts.Message(kMessageTouch);
        break;
    case PcAction::AutobaudReply:
        if (!m_link.deviceConnected)
            t.reply.assign(1, 0x06);
        break;
    default:
        break;
    }
    return PcResult::Send;
}

// Reads until the expected length, the deadline, a stop or the loss of the port. What arrived
// before then stays in t.reply. A time-out of 0 or less reads nothing at all.
void Engine::WaitForReply(const OpcodeEntry& entry, const SendOptions& options,
                          std::size_t sentBytes, Transaction& t) {
    int timeoutMs = options.timeoutMs.value_or(entry.timeoutMs);
    // The module counts its time from the last byte it received: a long command (an image
    // at a low speed) first needs its own time on the line.
    const int lineMs = LineTimeMs(sentBytes, m_link.baud);
    // At 115200 baud this starts at 219 bytes, which take 20 ms. A time-out of 0 must stay 0, or a
    // command that should not wait would begin to.
    if (timeoutMs > 0 && lineMs >= kLineTimeCountedMs)
        timeoutMs += lineMs;
    const std::uint32_t start = m_svc.clock.TickMs();
    const auto expected = static_cast<std::size_t>(entry.replyLength > 0 ? entry.replyLength : 0);
    while (t.reply.size() < expected) {
        const std::uint32_t spent = m_svc.clock.TickMs() - start;
        if (timeoutMs <= 0 || spent >= static_cast<std::uint32_t>(timeoutMs) || m_stopRequested)
            break;
        m_svc.pump.ProcessEvents();
        if (!PortOpen() || m_stopRequested)
            break; // closed or stopped while we let the window run
        // One byte per round keeps the loop from reading past the expected length and lets events
        // run between bytes.
        const ByteString got = m_svc.port.Read(1);
        t.reply.insert(t.reply.end(), got.begin(), got.end());
        // Loss is checked only after an empty read, so bytes that still arrive are taken first.
        if (got.empty() && CheckDeviceLost())
            break;
    }
    t.elapsedSeconds = static_cast<double>(m_svc.clock.TickMs() - start) / 1000.0;
}

Transaction Engine::sendcmd(const CommandBytes& command, const SendOptions& options,
                            const LogSink& sink) {
    Transaction t;
    if (command.empty() || m_shutDown) {
        t.outcome = Outcome::Refused; // nothing to look up, or the window is closing
        return t;
    }

    const TransactionScope running(m_transactionDepth);
    if (PortOpen()) {
        // What came since the last transaction is shown before it is dropped.
        t.unrequested = TakeWaitingInput(options, sink);
        m_svc.port.Discard();
    }

    const OpcodeEntry entry = LookupOpcode(command);
    t.expectedLength = entry.replyLength;
    // Decided before the action: an exit or a "Load" during the wait must not make the
    // script's own command part of the recording.
    const bool record = options.log && m_script && m_script->Recording();
    const PcResult pc = RunPcAction(entry, command, t);

    CommandBytes sent = command;
    if (pc != PcResult::Send) {
        t.outcome = pc == PcResult::Simulated ? Outcome::Simulated : Outcome::NotExecuted;
        t.reply.clear();
        if (PortOpen())
            m_reply.clear();
    } else if (!PortOpen()) {
        // Nobody is asked. The shared reply keeps an earlier answer unless the PC made
        // one up; the transaction holds only what belongs to this command.
        t.outcome = Outcome::NoDisplay;
        if (t.HasReply())
            m_reply = t.reply;
    } else {
        const Byte mask = m_controlKeyMask ? m_controlKeyMask() : Byte{0};
        sent[0] = static_cast<Byte>(sent[0] | mask);
        m_svc.port.Write(sent);
        t.moduleAsked = true;
        t.reply.clear();
        const bool lostBefore = m_linkLost;
        WaitForReply(entry, options, sent.size(), t);
        // A port that closed during the wait: the device vanished under it, or the window
        // closed the link; either way nobody is left to answer.
        if (PortOpen())
            t.outcome = OutcomeOfReply(t.reply);
        else
            t.outcome = m_linkLost && !lostBefore ? Outcome::DeviceLost : Outcome::NoDisplay;
        m_reply = t.reply;
    }
    m_lastElapsed = t.elapsedSeconds;

    if (record)
        m_script->Record(sent);
    if (options.log && sink)
        LogTransaction(entry, sent, t, options, sink);
    if (m_observer)
        m_observer(t);

    m_svc.pump.ProcessEvents();
    return t;
}

// Asks the simulator without touching the port, the shared reply, the log or the observer.
// Commands whose action is not Simulate get an empty reply.
Transaction Engine::SimulateDetached(const CommandBytes& command) {
    Transaction t;
    if (command.empty() || !m_simulator)
        return t;
    if (LookupOpcode(command).action != PcAction::Simulate)
        return t;
    if (std::optional<ByteString> madeUp = m_simulator->Simulate(command))
        t.reply = std::move(*madeUp);
    t.outcome = Outcome::NoDisplay;
    return t;
}

void Engine::LogTransaction(const OpcodeEntry& entry, std::span<const Byte> sent,
                            const Transaction& t, const SendOptions& options, const LogSink& sink) {
    const std::string hex = LoggedHex(sent);
    std::string line;
    line.reserve(entry.name.size() + hex.size() + 32);
    line += entry.name;
    const std::size_t nameEnd = line.size();
    line += ' ';
    line += ElapsedText(t.elapsedSeconds);
    line += " [";
    const std::size_t bytesBegin = line.size();
    line += hex;
    const std::size_t bytesEnd = line.size();
    line += ']';
    if (options.showOutcome) {
        line += ' ';
        line += Decoderesp(t);
    }
    m_loggingLine = bytesEnd <= 0xFFFF;
    m_loggingSize = line.size();
    m_loggingFields =
        LineFields{static_cast<std::uint16_t>(nameEnd), static_cast<std::uint16_t>(bytesBegin),
                   static_cast<std::uint16_t>(bytesEnd)};
    sink(line);
    m_loggingLine = false;
}

// Keeps the last formatted text, as the same time often repeats. The empty test covers the first
// call, when no text exists yet. The returned reference changes with the next different value.
const std::string& Engine::ElapsedText(double seconds) {
    if (seconds != m_elapsedShown || m_elapsedText.empty()) {
        m_elapsedText = m_svc.numbers.Fixed(seconds, 3);
        m_elapsedShown = seconds;
    }
    return m_elapsedText;
}

// Rounds half away from zero by scaling to an integer: 1234.5 with 2 decimals becomes 123450, then
// 1,234 and 50, giving 1,234.50. The scaled value has to fit in an unsigned long long.
std::string PlainNumberFormat::Fixed(double value, int decimals) {
    const bool negative = value < 0;
    if (negative)
        value = -value;
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const auto scaled = static_cast<unsigned long long>(value * scale + 0.5L);
    const auto unit = static_cast<unsigned long long>(scale);
    std::string whole = std::to_string(scaled / unit);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes wherever a multiple of three digits remains; i != 0 keeps 123 from starting
        // with one.
        if (i != 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    std::string text = negative ? "-" + grouped : grouped;
    if (decimals > 0) {
        std::string frac = std::to_string(scaled % unit);
        text += '.';
        // Leading zeros are lost in the integer remainder and put back here: 0.012 with 3 decimals
        // leaves 12, padded to 012.
        text += std::string(static_cast<std::size_t>(decimals) - frac.size(), '0') + frac;
    }
    return text;
}

} // namespace q7
