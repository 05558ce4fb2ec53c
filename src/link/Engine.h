#pragma once
// The transaction hub: one port and the one shared reply. Every command of the tool
// goes through sendcmd, which returns what happened as a Transaction. The simulator
// and the script layer are attached through their hooks; the engine knows neither.

#include "link/Bytes.h"
#include "link/LinkState.h"
#include "link/LogModel.h"
#include "link/ScriptHook.h"
#include "link/Services.h"
#include "link/SimSettings.h"
#include "link/SimulatorHook.h"
#include "link/Transaction.h"
#include "protocol/OpcodeTable.h"

#include <functional>
#include <string>

namespace q7 {

struct Services {
    SerialPort& port;
    EventPump& pump;
    Clock& clock;
    Prompts& prompts;
    NumberFormat& numbers;
};

class Engine {
  public:
    explicit Engine(Services services) : m_svc(services) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One transaction: the PC-side action of the command's row, then (with a port open
    // and nothing done on the PC) the bytes out and the wait for the reply, the log line
    // and the recording.
    Transaction sendcmd(const CommandBytes& command, const SendOptions& options,
                        const LogSink& sink);
    Transaction sendcmd(const CommandBytes& command, const LogSink& sink) {
        return sendcmd(command, SendOptions{}, sink);
    }
    // Only the command's PC-side simulation, as with the port detached: nothing is sent,
    // logged or recorded (a command stored on the card, drawn from its sectors).
    Transaction SimulateDetached(const CommandBytes& command);

    bool PortOpen() const { return m_svc.port.IsOpen(); }
    // Closes the port; afterwards the link has no port.
    void ClosePort() { m_svc.port.Close(); }
    // Checks the port for a vanished device; on a loss closes the port and logs one
    // line. Long exchange loops call it between reads and stop when it returns true.
    bool CheckDeviceLost();
    // True once a device loss has closed the port (until the next ClearLinkLost).
    bool LinkLost() const { return m_linkLost; }
    void ClearLinkLost() { m_linkLost = false; }

    // Ends every wait in progress at once, as if its time had run out: the reply wait,
    // a script delay. With `forGood` (the window is closing) every later command is
    // refused without being sent or logged.
    void StopWaits(bool forGood = false);
    // Called when the operation that was stopped has unwound; later waits run again.
    void ResumeWaits() { m_stopRequested = m_shutDown; }
    bool StopRequested() const { return m_stopRequested; }
    bool ShutDown() const { return m_shutDown; }

    // Reads what has come while no transaction runs (the window idle between commands)
    // and logs it to the default log as a line of its own. Does nothing inside a
    // transaction, without a port or without a default log. Returns the bytes taken.
    std::size_t LogWaitingInput();
    bool InTransaction() const { return m_transactionDepth > 0; }
    // Who hears of input that came while nobody read it (the port's notice, queued to
    // the event loop); empty: nobody.
    void SetIdleInputNotifier(std::function<void()> notify) {
        m_svc.port.SetInputNotifier(std::move(notify));
    }
    // The port's modem line states now; empty without a port or when it reports none.
    std::optional<ModemLines> ReadModemLines() {
        return PortOpen() ? m_svc.port.ReadModemLines() : std::nullopt;
    }

    // Waits ms milliseconds with the window live (painted, Pause and close act); ends
    // early only when the waits are stopped.
    void WaitWithEvents(int ms);

    // The injected services other than the port: the port is reached only through
    // sendcmd, OpenComm and LineExchange.
    Prompts& GetPrompts() { return m_svc.prompts; }
    Clock& GetClock() { return m_svc.clock; }
    NumberFormat& Numbers() { return m_svc.numbers; }
    void ProcessEvents() { m_svc.pump.ProcessEvents(); }

    LinkState& Link() { return m_link; }
    const LinkState& Link() const { return m_link; }
    SimSettings& Settings() { return m_settings; }
    const SimSettings& Settings() const { return m_settings; }
    // The last transaction's reply. Without a port it keeps an earlier reply: read the
    // returned Transaction instead, which never holds another command's answer.
    const ByteString& LastReply() const { return m_reply; }
    // Elapsed seconds of the last transaction (0 when nothing was sent).
    double LastElapsed() const { return m_lastElapsed; }

    void AttachSimulator(SimulatorHook* simulator) { m_simulator = simulator; }
    void AttachScript(ScriptHook* script) { m_script = script; }
    // Where lines go that no transaction asked for (a vanished device).
    void SetDefaultLog(LogSink sink) { m_defaultLog = std::move(sink); }
    const LogSink& DefaultLog() const { return m_defaultLog; }
    // Told of every transaction that ran (not of refused ones), after its log line.
    void SetTransactionObserver(std::function<void(const Transaction&)> observer) {
        m_observer = std::move(observer);
    }
    // While a transaction's line is being handed to its sink: where its parts lie, for a
    // sink that keeps them (the window's log). Null at any other time, or when `text`
    // is not that line.
    const LineFields* FieldsOfLineBeingLogged(std::string_view text) const {
        return m_loggingLine && text.size() == m_loggingSize ? &m_loggingFields : nullptr;
    }
    // 0x80 while Ctrl is held at the moment of sending.
    void SetControlKeyMask(std::function<Byte()> mask) { m_controlKeyMask = std::move(mask); }

  private:
    // The port itself only for the raw exchanges and the open sequence.
    friend class LineExchange;
    friend Status OpenComm(Engine& engine, const std::string& portName, int baud,
                           const std::function<void(int attempt, int attempts)>& progress);
    Services& Svc() { return m_svc; }
    SerialPort& Port() { return m_svc.port; }

    enum class PcResult { Send, NotExecuted, Simulated };
    PcResult RunPcAction(const OpcodeEntry& entry, std::span<const Byte> command,
                         Transaction& transaction);
    void WaitForReply(const OpcodeEntry& entry, const SendOptions& options, std::size_t sentBytes,
                      Transaction& transaction);
    void LogTransaction(const OpcodeEntry& entry, std::span<const Byte> sent,
                        const Transaction& transaction, const SendOptions& options,
                        const LogSink& sink);
    // Takes what waits before a command (bounded) and logs it, to the transaction's
    // sink when it logs, else to the default log.
    ByteString TakeWaitingInput(const SendOptions& options, const LogSink& sink);
    // The elapsed time in the locale's form; most lines repeat the last value (always
    // 0.000 without a port), so the last text is kept.
    const std::string& ElapsedText(double seconds);

    Services m_svc;
    LinkState m_link;
    SimSettings m_settings;
    ByteString m_reply;
    double m_lastElapsed = 0.0;
    SimulatorHook* m_simulator = nullptr;
    ScriptHook* m_script = nullptr;
    LogSink m_defaultLog;
    std::function<Byte()> m_controlKeyMask;
    std::function<void(const Transaction&)> m_observer;
    bool m_linkLost = false;
    int m_transactionDepth = 0; // sendcmd nests (the card-backed simulation)
    bool m_stopRequested = false;
    bool m_shutDown = false;

    bool m_loggingLine = false;
    std::size_t m_loggingSize = 0;
    LineFields m_loggingFields;

    double m_elapsedShown = -1.0;
    std::string m_elapsedText;
};

// The log text of a device that vanished under an open port.
std::string DeviceLostText(const std::string& portName);

// Input taken in one read while no transaction was waiting for it, at most this much
// at once.
inline constexpr std::size_t kWaitingInputBytes = 64 * 1024;

// The log line of bytes that came outside a transaction: "Received outside a command:
// 3 bytes [06 41 42]", the hex cut as a command's is; "or more" when `capped` (the read
// stopped at kWaitingInputBytes).
std::string WaitingInputText(std::span<const Byte> bytes, bool capped);

// How long `bytes` take on the line at `baud` (10 bits a byte: start, 8 data, stop),
// rounded up to whole milliseconds.
int LineTimeMs(std::size_t bytes, int baud);

} // namespace q7
