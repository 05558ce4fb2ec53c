#pragma once
// The tool as one object: the engine and everything wired to it (the simulator and its
// host, the card-backed simulations, the script recorder and interpreter, the ROM
// image, the simulated panel, the settings). The window, the headless runner and the
// test fakes each hold one and compose none of these parts themselves.
//
// A session keeps its link across any number of operations: open once, then sends,
// scripts, transfers and screen captures, then close once. Every operation logs to the
// session's log sink unless it is given one of its own.

#include "card/SectorTransfers.h"
#include "connection/EngineSimHost.h"
#include "connection/LinkReturn.h"
#include "connection/LinkSequences.h"
#include "connection/QueryStatus.h"
#include "link/Engine.h"
#include "link/Progress.h"
#include "link/Result.h"
#include "script/ScriptBuffer.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"
#include "sim/ToneGenerator.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace q7 {

struct SessionOptions {
    // The window and the runner draw every command on the simulated panel. The unit
    // fakes leave the simulator detached, so that a test of the link sees only the
    // link; a test attaches it (or a hook of its own) where it needs one.
    bool attachSimulator = true;
};

// What Open did: identification (OpenLink) and, once a link is up, the status query.
struct SessionOpen {
    OpenResult open;
    StatusResult status;   // the flags after the status query (default when not opened)
    bool portOpen = false; // false: No Display, or a module that was not identified
};

// What a wait for a dropped link did: the wait, and the Open that ended it.
struct SessionReconnect {
    LinkReturn wait;
    SessionOpen open; // meaningful when wait.back
};

class Session {
  public:
    Session(Services services, ToneGenerator& tone, SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Engine& GetEngine() { return m_engine; }
    const Engine& GetEngine() const { return m_engine; }
    SimPanel& Panel() { return m_panel; }
    RomImage& Rom() { return m_rom; }
    ScriptBuffer& Script() { return m_script; }
    CommandSimulator& Simulator() { return m_simulator; }
    SimSettings& Settings() { return m_engine.Settings(); }
    LinkState& Link() { return m_engine.Link(); }
    Prompts& GetPrompts() { return m_engine.GetPrompts(); }

    // Where every operation logs that is not given a sink, and where the engine puts
    // the lines no transaction asked for (a vanished device).
    void SetLog(LogSink sink);
    const LogSink& Log() const { return m_log; }
    // Told of every transaction that ran (not of refused ones), after its log line.
    void SetTransactionObserver(std::function<void(const Transaction&)> observer) {
        m_engine.SetTransactionObserver(std::move(observer));
    }

    // "Open" as the window does it: the ROM of the settings loaded through loadRom, the
    // port opened and the module identified, then the status query. A refusal has been
    // shown through the prompts and logged; the result says how far it got. progress is
    // told of each autobaud attempt.
    SessionOpen Open(const OpenRequest& request, const std::function<bool()>& loadRom,
                     bool extended = false,
                     const std::function<void(int attempt, int attempts)>& progress = {});
    // "Close": the port of a connected module closed, "<entry> Closed" logged, the
    // module forgotten. Harmless when nothing is open.
    void Close();
    // True between a successful Open and Close (a port, or No Display).
    bool IsOpen() const { return m_opened; }
    // The port entry of the last Open ("No Display" or a port name).
    const std::string& PortEntry() const { return m_portEntry; }

    // True when the port of the last Open can come back under its name after a drop
    // (PortCanComeBack, asked at the Open).
    bool CanReconnect() const { return m_canComeBack; }
    // After the link dropped: waits up to waitSeconds for the port of the last Open to
    // come back and opens it as Open did (the same speed and ROM, identification and the
    // status query). The reasons an attempt fails are logged, each once in a row, and
    // never shown. On return the link is up again, or there is no port.
    SessionReconnect Reconnect(int waitSeconds);
    // The same for a link opened outside Open (the window's own "Open").
    // `previous`: the capability flags so far, as the window keeps them (QueryStatus).
    SessionReconnect Reconnect(const OpenRequest& request, const std::function<bool()>& loadRom,
                               int waitSeconds, bool extended = false,
                               const DeviceCapabilities& previous = {});

    // Loads the ROM image at path as opening a link does (LoadRomForLink).
    bool LoadRom(const std::string& path);

    // One command through sendcmd.
    Transaction Send(const CommandBytes& command, const SendOptions& options = {});
    // Loads the script object at path and runs it from its start to its end, an exit
    // or an abort. A file that cannot be loaded is an error (nothing was sent); a run
    // that stopped on a command it could not execute reports `aborted`.
    struct ScriptEnd {
        bool aborted = false;
    };
    Result<ScriptEnd> RunScript(const std::string& path);
    // The same for a script object already in memory; name is what the script view shows.
    ScriptEnd RunScript(const ByteString& script, const std::string& name);

    // The card operations, as the window's buttons and the runner's steps run them.
    TransferEnd WriteSectors(const std::string& path, std::int64_t startSector);
    TransferEnd ReadSectors(const std::optional<std::string>& path, std::int64_t start,
                            std::int64_t count, bool keepPartial);
    Status WriteFatFile(const std::string& pcPath, Byte handshake, const std::string& cardName,
                        ProgressSink& progress, bool resetProgress, bool logAll);
    Status ReadFatFile(const std::string& pcPath, int blockSize, const std::string& cardName,
                       ProgressSink& progress, bool resetProgress, bool logAll, bool doubleAck);

  private:
    ScriptEnd RunLoadedScript();

    Engine m_engine;
    ScriptBuffer m_script;
    RomImage m_rom;
    SimPanel m_panel;
    EngineSimHost m_host;
    CommandSimulator m_simulator;
    LogSink m_log;
    std::string m_portEntry;
    bool m_opened = false;
    // The last Open, for Reconnect.
    OpenRequest m_request;
    std::function<bool()> m_loadRom;
    bool m_extended = false;
    bool m_canComeBack = false;
};

} // namespace q7
