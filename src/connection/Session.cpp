/*
 * Wires the engine, script buffer, ROM image, panel and simulator together and runs the link,
 * script and card operations over them. Open and Reconnect both go through OpenLink and then
 * QueryStatus; Open also stores the request, the ROM loader and the extended flag, which the short
 * Reconnect replays. Sends, script runs and card transfers are thin calls that add the engine and
 * the session's log sink. m_opened decides whether Close acts, while the state of the port is
 * asked of the engine, since an open session may have no port.
 */
#include "connection/Session.h"

#include "card/CardSimulation.h"
#include "card/FatFileRead.h"
#include "card/FatFileWrite.h"
#include "connection/IdentifyDevice.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"

#include <vector>

namespace q7 {

// The display state is built from m_panel, m_rom and the engine's link and settings, so these
// members have to stay declared before m_simulator: members are built in declaration order,
// whatever order is written here.
Session::Session(Services services, ToneGenerator& tone, SessionOptions options)
    : m_engine(services), m_host(m_engine, tone),
      m_simulator(DisplayState{m_panel, m_rom, m_engine.Link(), m_engine.Settings()}, m_host) {
    if (options.attachSimulator)
        m_engine.AttachSimulator(&m_simulator);
    m_engine.AttachScript(&m_script);
    // The card-backed simulations read the module's sectors unlogged and unrecorded; a
    // refused or short sector is told as a message box would tell it.
    m_host.sectorReader = MakeCardSectorReader(m_engine);
    // Both callbacks capture this, which stays valid because a session can be neither copied nor
    // moved.
    m_simulator.cardSimulation = MakeCardSimulation(
        m_panel, m_engine.Link(),
        [this](std::string_view message) { m_engine.GetPrompts().Message(message); },
        [this] { return m_engine.StopRequested(); });
}

Session::~Session() {
    // m_engine is declared first and so destroyed last, after the simulator and the script buffer.
    // Detaching them here keeps the engine from holding pointers to destroyed members.
    m_engine.AttachSimulator(nullptr);
    m_engine.AttachScript(nullptr);
    m_engine.SetTransactionObserver({});
}

void Session::SetLog(LogSink sink) {
    // Copy first, move second: the other way round m_log would be set from a moved-from sink.
    m_log = sink;
    m_engine.SetDefaultLog(std::move(sink));
}

SessionOpen Session::Open(const OpenRequest& request, const std::function<bool()>& loadRom,
                          bool extended,
                          const std::function<void(int attempt, int attempts)>& progress) {
    SessionOpen result;
    result.open = OpenLink(m_engine, m_panel, m_rom, request, loadRom, m_log, progress);
    // Returns before the members below change, so after a refusal they still describe the last
    // link that did open.
    if (!result.open.opened)
        return result;
    m_opened = true;
    m_portEntry = request.portEntry;
    // The `refused` callback is left out of the stored copy, so a later Reconnect cannot call into
    // something the caller has since destroyed.
    m_request = {request.portEntry, request.speedEntry};
    m_loadRom = loadRom;
    m_extended = extended;
    m_canComeBack = request.portEntry != kNoDisplay && PortCanComeBack(request.portEntry);
    result.status = QueryStatus(m_engine, m_panel, extended, DeviceCapabilities{}, m_log);
    result.portOpen = m_engine.PortOpen();
    return result;
}

void Session::Close() {
    if (!m_opened)
        return;
    CloseLink(m_engine, m_portEntry, m_log);
    m_opened = false;
}

SessionReconnect Session::Reconnect(int waitSeconds) {
    // Hands over m_request itself, which the long overload recognises by its address.
    return Reconnect(m_request, m_loadRom, waitSeconds, m_extended);
}

SessionReconnect Session::Reconnect(const OpenRequest& request,
                                    const std::function<bool()>& loadRom, int waitSeconds,
                                    bool extended, const DeviceCapabilities& previous) {
    SessionReconnect result;
    std::string lastRefusal;
    OpenRequest quiet{request.portEntry, request.speedEntry};
    // Holds lastRefusal by reference, so it must not outlive this call. A repeat is dropped when
    // it directly follows the same text: A, A, B, A is logged as A, B, A.
    quiet.refused = [this, &lastRefusal](const std::string& message) {
        // A port that is still missing says so once, not every quarter of a second.
        if (message == lastRefusal)
            return;
        lastRefusal = message;
        if (m_log)
            m_log(message);
    };
    const auto attempt = [&] {
        // Cleared at the start of each try, so a result never mixes two attempts.
        result.open = {};
        result.open.open = OpenLink(m_engine, m_panel, m_rom, quiet, loadRom, m_log);
        // A module that was not identified closed the port again: it may still be
        // starting, so the wait goes on.
        return result.open.open.opened && m_engine.PortOpen();
    };
    result.wait = WaitForLinkReturn(m_engine, request.portEntry, waitSeconds, attempt, m_log);
    // When the wait fails, m_opened and the stored request are left as they were.
    if (!result.wait.back)
        return result;
    m_engine.ClearLinkLost();
    m_opened = true;
    m_portEntry = request.portEntry;
    // With m_request itself as the argument there is nothing new to store; another request becomes
    // the one the short overload repeats.
    if (&request != &m_request) {
        m_request = {request.portEntry, request.speedEntry};
        m_loadRom = loadRom;
        m_extended = extended;
    }
    result.open.status = QueryStatus(m_engine, m_panel, extended, previous, m_log);
    result.open.portOpen = m_engine.PortOpen();
    return result;
}

bool Session::LoadRom(const std::string& path) {
    // No font lists to refill here; the window refills its own from the image.
    std::vector<std::string> fontEntries;
    return LoadRomForLink(m_engine, m_rom, path, fontEntries, m_log);
}

Transaction Session::Send(const CommandBytes& command, const SendOptions& options) {
    return m_engine.sendcmd(command, options, m_log);
}

Result<Session::ScriptEnd> Session::RunScript(const std::string& path) {
    if (const Status loaded = LoadScriptFile(m_script, path); !loaded)
        return Fail(loaded.Message());
    return {RunLoadedScript()};
}

Session::ScriptEnd Session::RunScript(const ByteString& script, const std::string& name) {
    LoadScriptBytes(m_script, script, name);
    return RunLoadedScript();
}

Session::ScriptEnd Session::RunLoadedScript() {
    ScriptRunner runner(m_engine, m_script, m_log);
    runner.Run();
    return ScriptEnd{runner.Aborted()};
}

TransferEnd Session::WriteSectors(const std::string& path, std::int64_t startSector) {
    // The q7:: is needed: inside the class the plain name finds this member, which hides the free
    // function.
    return q7::WriteSectors(m_engine, path, startSector, m_log);
}

TransferEnd Session::ReadSectors(const std::optional<std::string>& path, std::int64_t start,
                                 std::int64_t count, bool keepPartial) {
    return q7::ReadSectors(m_engine, path, start, count, keepPartial, m_log);
}

Status Session::WriteFatFile(const std::string& pcPath, Byte handshake, const std::string& cardName,
                             ProgressSink& progress, bool resetProgress, bool logAll) {
    return q7::WriteFatFile(m_engine, pcPath, handshake, cardName, progress, resetProgress, logAll,
                            m_log);
}

Status Session::ReadFatFile(const std::string& pcPath, int blockSize, const std::string& cardName,
                            ProgressSink& progress, bool resetProgress, bool logAll,
                            bool doubleAck) {
    return q7::ReadFatFile(m_engine, pcPath, blockSize, cardName, progress, resetProgress, logAll,
                           doubleAck, m_log);
}

} // namespace q7
