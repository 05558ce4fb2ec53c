/*
 * Runs one session with the module for a caller that has no window: message boxes become texts it
 * can fetch, and its own poll can cut waits short. The constructor builds the platform services
 * first and the session on top of them; Open must then succeed before the handling of dropped
 * links has anything to act on. Commands, scripts, card transfers and the screen copy start with
 * BeginCall, which drops the messages and the stop flag of the call before, and then turn the
 * session's answer into a Status, a Result or a plain struct. While they wait, the pump calls back
 * into PollInterrupt.
 */
#include "PythonLink.h"

#include "card/FatCommands.h"
#include "card/RawCardCommands.h"
#include "card/ScreenTransfers.h"
#include "card/SectorReader.h"
#include "connection/CardStatus.h"
#include "connection/RomList.h"
#include "link/Progress.h"
#include "platform/AnySerialPort.h"
#include "platform/QtEventPump.h"
#include "platform/QtNumberFormat.h"
#include "platform/StandardFolders.h"
#include "platform/SteadyClock.h"
#include "runner/Runner.h"
#include "runner/RunnerOptions.h"
#include "script/ScriptFile.h"

#include <QCoreApplication>

namespace q7 {

void EnsureApplication() {
    // The Qt services need an application object; a Python process has none of its own.
    if (QCoreApplication::instance())
        return;
    // Qt keeps referring to argc and argv for as long as the application object lives, so they are
    // static and the object is never deleted. The array ends in a null pointer, as the one main
    // receives does.
    static int argc = 1;
    static char name[] = "q7trellon";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    QCoreApplication::setApplicationName("Q7 Trellon");
    (void)app;
}

namespace {

// Message boxes become log lines and are kept for the caller; questions are answered
// yes, as in the runner: nothing ever waits for a person.
class CollectingPrompts : public Prompts {
  public:
    // Must be set before the first Message: calling an empty std::function throws. The PythonLink
    // constructor sets it before it makes the session.
    std::function<void(std::string_view)> message;
    void Message(std::string_view text) override { message(text); }
    bool Question(std::string_view) override { return true; }
    std::optional<std::string> OpenFile(std::string_view, const FileFilters&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFile(std::string_view, const FileFilter&, const std::string&,
                                        bool) override {
        return std::nullopt;
    }
    std::optional<PcColor> ChooseColor(PcColor) override { return std::nullopt; }
    void SetBusy(bool) override {}
};

// The Qt pump, and between its rounds a look at whether the caller wants to stop.
class PollingPump : public EventPump {
  public:
    explicit PollingPump(PythonLink& link) : m_link(link) {}
    // Qt's events go first, so the caller's poll is asked after each round. Until a poll is set
    // PollInterrupt returns at once, so a round pumped while the link is still being built touches
    // neither clock nor session.
    void ProcessEvents() override {
        m_qt.ProcessEvents();
        m_link.PollInterrupt();
    }

  private:
    PythonLink& m_link;
    QtEventPump m_qt;
};

// No speaker for a test process: a note is only its time on the simulated module.
class SilentTone : public ToneGenerator {
  public:
    void Tone(int, int) override {}
};

// Turns "<Ack>" into "Ack", the form WriteCardSector compares with. Text without both brackets
// stays as it is, and the size test keeps front and back away from an empty string.
std::string OutcomeText(const Transaction& t) {
    std::string text = Decoderesp(t);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = text.substr(1, text.size() - 2);
    return text;
}

} // namespace

// The services the session works on. PythonLink declares m_platform ahead of m_session, and
// members are destroyed in reverse order, so the session goes while its services still exist; keep
// that order.
struct PythonLink::Platform {
    explicit Platform(PythonLink& link) : pump(link) {}
    AnySerialPort port;
    PollingPump pump;
    SteadyClock clock;
    CollectingPrompts prompts;
    QtNumberFormat numbers;
    SilentTone tone;
};

PythonLink::PythonLink(std::string toolFolder) : m_toolFolder(std::move(toolFolder)) {
    // File names are joined straight onto the folder: "tools" becomes "tools/". An empty folder
    // stays empty, since a lone slash would point to the root.
    if (!m_toolFolder.empty() && m_toolFolder.back() != '/')
        m_toolFolder += '/';
    EnsureApplication();
    m_platform = std::make_unique<Platform>(*this);
    // The handler holds a pointer to this object, which stays valid because a PythonLink cannot be
    // copied or moved. Each text goes two ways: to m_messages until the next call begins, and to
    // the log, which outlives calls.
    m_platform->prompts.message = [this](std::string_view text) {
        m_messages.emplace_back(text);
        Log("message: " + std::string(text));
    };
    Platform& p = *m_platform;
    m_session =
        std::make_unique<Session>(Services{p.port, p.pump, p.clock, p.prompts, p.numbers}, p.tone);
    // There is no command line here, so the settings are those of a RunnerOptions with its
    // defaults.
    ApplySimulationSwitches(RunnerOptions{}, m_session->Settings());
    m_session->GetEngine().SetControlKeyMask([] { return Byte{0}; });
    m_session->SetLog(Sink());
}

PythonLink::~PythonLink() {
    Close();
}

const SimPanel& PythonLink::Panel() const {
    return m_session->Panel();
}

void PythonLink::Log(std::string_view line) {
    // m_session is still null while the Session constructor runs, and a message from there would
    // already land here. A line the engine recognizes as a transaction's is also set aside for
    // Send, where a later one replaces it.
    if (m_session && m_session->GetEngine().FieldsOfLineBeingLogged(line))
        m_lastTransactionLine.assign(line);
    m_log.emplace_back(line);
}

// A stop lasts until the next call begins: ResumeWaits takes back the StopWaits of PollInterrupt,
// without which the new call would start with its waits still stopped.
void PythonLink::BeginCall() {
    m_messages.clear();
    m_interrupted = false;
    m_session->GetEngine().ResumeWaits();
}

// Once the caller has asked to stop, the poll is not asked again during that call, so one Ctrl-C
// counts once.
void PythonLink::PollInterrupt() {
    if (!m_interruptPoll || m_interrupted)
        return;
    // The poll takes the interpreter's lock: often enough for Ctrl-C to feel immediate.
    const std::uint32_t now = m_platform->clock.TickMs();
    // Unsigned subtraction stays right when the tick counter wraps: with the last poll 10 ms
    // before the wrap and now 5 ms after it, the difference is 15 and the poll is skipped.
    if (now - m_lastPollMs < 20)
        return;
    m_lastPollMs = now;
    if (m_interruptPoll()) {
        // As the window's Stop: a running script stops before its next command, and the
        // wait in progress ends now.
        m_interrupted = true;
        ScriptBuffer& script = m_session->Script();
        // Outside a run the status is left alone, so stopping a plain Send puts no pause request
        // on the script.
        if (script.status == ScriptStatus::Running)
            script.setscrpstat(ScriptStatus::PauseRequested);
        m_session->GetEngine().StopWaits();
    }
}

// The port entry and ROM path are stored before the attempt, so after a failure Info still names
// the port that was tried, with connected false.
Status PythonLink::Open(const LinkOpenRequest& request) {
    if (m_open)
        return Fail("The link is open already");
    BeginCall();
    RunnerOptions options;
    options.rom = request.rom;
    const std::string romList = LocateRomList(m_toolFolder, UserConfigFolder()).read;
    // The session keeps the loader for a reconnect: it must not refer to this frame.
    m_romPath = RunnerRomPath(options, m_toolFolder, romList);
    auto loadRom = [this] { return m_session->LoadRom(m_romPath); };
    m_entry = request.port ? *request.port : std::string(kNoDisplay);
    // Marks where this attempt's log lines begin. If the log held 40 lines and still holds 40
    // afterwards, the attempt logged nothing, and the fallback text is used rather than a line
    // from an earlier call.
    const std::size_t firstLine = m_log.size();
    const SessionOpen opened = m_session->Open({m_entry, request.speed}, loadRom, request.extended);
    auto reason = [&](std::string fallback) {
        // The messages say why; else the last lines of the log do.
        if (!m_messages.empty())
            return Fail(m_messages.back());
        if (m_log.size() > firstLine)
            return Fail(m_log.back());
        return Fail(std::move(fallback));
    };
    if (!opened.open.opened)
        return reason("The link could not be opened on " + m_entry);
    // A session can open without its port, and then only the simulation would answer. That is what
    // a request without a port wants; when a port was named it counts as a failure, and the
    // session is closed again.
    if (request.port && !opened.portOpen) {
        m_session->Close();
        return reason("No module was identified on " + m_entry);
    }
    m_statusLine = opened.open.statusLine;
    m_card = opened.status;
    m_reconnectSeconds = request.reconnectSeconds;
    // Set on success only, so a failed Open can be tried again and Close then has nothing to do.
    m_open = true;
    return Success();
}

// Does not go through BeginCall, so the messages and stop flag of the operation that met the drop
// can still be read afterwards.
std::optional<LinkDrop> PythonLink::WaitForDroppedLink() {
    if (!m_open || m_reconnectSeconds <= 0 || !m_session->GetEngine().LinkLost() ||
        !m_session->CanReconnect())
        return std::nullopt;
    const SessionReconnect r = m_session->Reconnect(m_reconnectSeconds);
    LinkDrop drop;
    drop.back = r.wait.back;
    drop.seconds = r.wait.seconds;
    if (r.wait.back) {
        // The reopened module was asked for its status again, so the values Info reports are
        // replaced; when the wait fails the old ones stay.
        m_statusLine = r.open.open.statusLine;
        m_card = r.open.status;
        drop.message =
            "The link dropped; it came back after " + WaitSecondsText(r.wait.seconds) + " s";
    } else {
        drop.message =
            "The link dropped and was not back within " + std::to_string(m_reconnectSeconds) + " s";
    }
    return drop;
}

// Changes nothing and waits for nothing. With a wait of 0 seconds a lost port gives the text at
// once; with 30 seconds and a port that can come back it gives nothing. A No Display link has no
// port to lose.
std::optional<std::string> PythonLink::LostForGood() const {
    if (!m_open || m_entry == kNoDisplay || !m_session->GetEngine().LinkLost())
        return std::nullopt;
    if (m_reconnectSeconds > 0 && m_session->CanReconnect())
        return std::nullopt; // the operation's own wait deals with it
    return "The link to " + m_entry + " was lost; close it and open it again";
}

void PythonLink::Close() {
    if (!m_open)
        return;
    // Cleared first, so a second Close, the destructor's included, returns at once. BeginCall then
    // lifts an earlier stop before the session closes.
    m_open = false;
    BeginCall();
    m_session->Close();
}

// Mixes two ages of data: port, status line and card flags were stored by Open or a reconnect,
// while the link fields and the panel size are read from the session now.
LinkInfo PythonLink::Info() const {
    const LinkState& link = m_session->Link();
    const SimPanel& panel = m_session->Panel();
    LinkInfo info;
    info.port = m_entry;
    info.baud = link.baud;
    info.connected = m_open && m_session->GetEngine().PortOpen();
    info.deviceType = link.deviceType;
    info.hardwareRevision = link.hardwareRevision;
    info.firmwareRevision = link.firmwareRevision;
    info.width = panel.Width();
    info.height = panel.Height();
    info.deviceClass = link.deviceClass;
    info.cardAnswered = m_card.cardStatusAnswered;
    info.cardUsd = m_card.card.usd;
    info.cardFat = m_card.card.fat;
    info.cardRaw = m_card.card.raw;
    info.cardProtected = m_card.card.protectedFat;
    info.statusLine = m_statusLine;
    return info;
}

LinkTransaction PythonLink::Send(const CommandBytes& command, std::optional<int> timeoutMs) {
    BeginCall();
    // Log fills this while the session sends. Clearing it first is what makes logLine empty for a
    // command that logs nothing, instead of repeating the line of an earlier one.
    m_lastTransactionLine.clear();
    SendOptions options;
    options.timeoutMs = timeoutMs;
    const Transaction t = m_session->Send(command, options);
    LinkTransaction out;
    out.outcome = OutcomeText(t);
    out.reply = t.reply;
    out.seconds = t.elapsedSeconds;
    out.failed = t.Failed();
    out.moduleAsked = t.moduleAsked;
    out.logLine = std::move(m_lastTransactionLine);
    out.unrequested = t.unrequested;
    return out;
}

// The order decides what the caller hears: a load failure first, then its own stop, and only then
// an abort, so a stopped run that also ends as aborted is reported as stopped.
Status PythonLink::ScriptEnded(const Result<Session::ScriptEnd>& ran) {
    if (!ran)
        return Fail(ran.Message());
    if (m_interrupted)
        return Fail("The script was stopped");
    if (ran->aborted)
        return Fail(m_messages.empty() ? "The script was aborted" : m_messages.back());
    return Success();
}

Status PythonLink::RunScriptFile(const std::string& path) {
    BeginCall();
    return ScriptEnded(m_session->RunScript(path));
}

Status PythonLink::RunScriptBytes(const ByteString& script) {
    BeginCall();
    if (script.size() > kScriptMaxBytes)
        return Fail("The script is larger than a script object can be");
    return ScriptEnded(m_session->RunScript(script, "script"));
}

Status PythonLink::WriteCardFile(const std::string& cardName, const std::string& pcPath, int block,
                                 bool append) {
    // The handshake is built with doubleAck fixed at true, so the caller chooses only the block
    // and whether to append.
    BeginCall();
    NoProgress progress;
    return m_session->WriteFatFile(pcPath, BuildWriteHandshake(block, append, true), cardName,
                                   progress, true, false);
}

Status PythonLink::ReadCardFile(const std::string& cardName, const std::string& pcPath, int block) {
    BeginCall();
    NoProgress progress;
    return m_session->ReadFatFile(pcPath, block, cardName, progress, true, false, true);
}

Result<ByteString> PythonLink::ReadCardSector(std::uint32_t sector) {
    BeginCall();
    if (sector > kLastSector)
        return Fail("Sector " + std::to_string(sector) + " is past the card's last address");
    SectorRead read =
        ReadSector(m_session->GetEngine(), sector, SendOptions{.showOutcome = false}, Sink());
    // The caller gets a whole sector or a failure: the bytes of a short one are dropped and only
    // their number is told.
    switch (read.kind) {
    case SectorRead::Kind::Ok:
        return std::move(read.bytes);
    case SectorRead::Kind::Refused:
        return Fail(std::string(kReadSectorNak));
    case SectorRead::Kind::Short:
        return Fail("Sector " + std::to_string(sector) + " stopped short after " +
                    std::to_string(read.bytes.size()) + " bytes");
    case SectorRead::Kind::NoModule:
        break;
    }
    return Fail("No module is attached to read sectors from");
}

Status PythonLink::WriteCardSector(std::uint32_t sector, const ByteString& data) {
    BeginCall();
    if (sector > kLastSector)
        return Fail("Sector " + std::to_string(sector) + " is past the card's last address");
    // The address goes out as two 16-bit halves: sector 0x00012345 gives 1 and 0x2345. Data the
    // builder turns down ends below with its first message, before anything is sent.
    const BuiltCommand built = BuildWriteSector(sector >> 16, sector & 0xFFFF, data);
    if (!built.Sends())
        return Fail(built.messages.empty() ? std::string(kSectorFileTooLong) : built.messages[0]);
    // Send begins a call of its own, so the messages left afterwards are those of this
    // transaction.
    const LinkTransaction t = Send(built.bytes);
    if (!t.moduleAsked)
        return Fail("No module is attached to write sectors to");
    if (t.outcome != "Ack")
        return Fail("Sector " + std::to_string(sector) + " was not written: " + t.outcome);
    return Success();
}

Result<std::vector<std::string>> PythonLink::CardListing(const std::string& pattern) {
    BeginCall();
    const Transaction t = m_session->Send(BuildDirFat(pattern), SendOptions{.showOutcome = false});
    if (!t.moduleAsked)
        return Fail("No module is attached to list the card");
    // A copy that can grow: the first reply may hold only the start of the listing, and
    // ReadRestOfListing appends what is still coming. The last line returned is the status, such
    // as "<Ack>", so even an empty listing gives one line.
    ByteString reply = t.reply;
    ReadRestOfListing(m_session->GetEngine(), reply);
    std::vector<std::string> lines = DirListingLines(reply);
    for (const std::string& line : lines)
        Log(line);
    return lines;
}

Status PythonLink::ScreenFromModule(std::int64_t startSector) {
    BeginCall();
    Engine& engine = m_session->GetEngine();
    if (!engine.PortOpen())
        return Fail("No module is attached to copy its screen from");
    std::string problem;
    const bool done =
        CopyDisplayToScreen(engine, m_session->Panel(), startSector, [&](std::string_view text) {
            // The text is only a view, so it is copied; with several reports the last one becomes
            // the failure. A report makes the call fail even when the copy itself returns true.
            problem.assign(text);
            m_platform->prompts.Message(text);
        });
    if (!done || !problem.empty())
        return Fail(problem.empty() ? "The module's screen was not copied" : problem);
    return Success();
}

} // namespace q7
