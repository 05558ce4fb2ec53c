#pragma once
// The transaction hub: one port, one Reply, the script buffer and the simulator hook.
// Every command of the tool goes through sendcmd.

#include "link/Bytes.h"
#include "link/LinkState.h"
#include "link/LogModel.h"
#include "link/OpcodeTable.h"
#include "link/Services.h"
#include "link/SimulatorHook.h"
#include "script/ScriptBuffer.h"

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

// The switches of the settings dialog that the engine and the simulator read.
// The defaults are the settings dialog's, so the window and the runner start alike.
struct SimSettings {
    bool simulate = true;          // "Simulate commands on PC, if possible"
    bool simDisplayObject = true;  // "Simulate Display Object by reading uSD (Slow) "
    bool simCopyMcToScreen = true; // "Simulate Copy MC to Screen by reading uSD (Slow)"
    bool simVideo = false;         // "Simulate Display Video by reading uSD (Very slow)"
    long startSector = 100000;     // where "Load from display" saves the screen first
};

enum class ReplyOutcome { NotExecuted, Simulated, NoDisplay, NoResponse, Ack, Nak, Data };

class Engine {
  public:
    explicit Engine(Services services) : m_svc(services) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One transaction. timeoutOverride -1 keeps the table's time-out (only used with
    // an open port). Results: reply, the log line, the script and simulator state.
    void sendcmd(const CommandBytes& command, bool log, bool showOutcome, int timeoutOverride,
                 const LogSink& sink);
    // 1 "<Not executed>", 2 "<Simulated>", 0 derived from the port and reply.
    std::string Decoderesp(int code) const;
    ReplyOutcome Outcome(int code) const;

    bool PortOpen() const { return m_svc.port.IsOpen(); }
    // Closes the port; afterwards the link has no port.
    void ClosePort() { m_svc.port.Close(); }
    // Checks the port for a vanished device; on a loss closes the port and logs one
    // line. Long exchange loops call it between reads and stop when it returns true.
    bool CheckDeviceLost();

    Services& Svc() { return m_svc; }
    SerialPort& Port() { return m_svc.port; }

    LinkState link;
    ByteString reply;
    ScriptBuffer script;
    SimSettings settings;
    SimulatorHook* simulator = nullptr;
    // Where lines go that no transaction asked for (a vanished device).
    LogSink defaultLog;
    // 0x80 while Ctrl is held at the moment of sending.
    std::function<Byte()> controlKeyMask;
    // Elapsed seconds of the last transaction (0 when nothing was sent).
    double lastElapsed = 0.0;

  private:
    int RunPcAction(const OpcodeEntry& entry, std::span<const Byte> command);
    // The elapsed time in the locale's form; most lines repeat the last value (always
    // 0.000 without a port), so the last text is kept.
    const std::string& ElapsedText(double seconds);

    double m_elapsedShown = -1.0;
    std::string m_elapsedText;

    Services m_svc;
};

// The log text of a device that vanished under an open port.
std::string DeviceLostText(const std::string& portName);

} // namespace q7
