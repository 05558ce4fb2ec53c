#include "ModuleServer.h"

#include "CardStore.h"
#include "ControlRequests.h"
#include "ControlSocket.h"
#include "FaultSwitch.h"
#include "LinePacer.h"
#include "LineSpeed.h"
#include "ModuleModel.h"
#include "ModuleScreen.h"
#include "PanelInput.h"
#include "PanelWindow.h"
#include "PseudoTerminal.h"
#include "TcpHost.h"
#include "link/OpcodeTable.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace q7emu {
namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_dumpScreen = 0;

void OnStop(int) {
    g_stop = 1;
}
void OnScreen(int) {
    g_dumpScreen = 1;
}

using Ns = LinePacer::Ns;
constexpr Ns kNsPerMs = 1000000;

Ns NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Ns>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A stop signal that came while it was blocked (during long work on a command).
bool StopPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return g_stop || (sigpending(&pending) == 0 &&
                      (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1));
}

void Note(const std::string& what) {
    std::fprintf(stderr, "q7trellon-emu: %s\n", what.c_str());
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

struct Outgoing {
    Ns due = 0;
    ByteString bytes;
    std::size_t sent = 0;
};

// What waits to go to one host, and how that host keeps up.
struct HostLine {
    std::deque<Outgoing> out;
    std::size_t queued = 0; // bytes in out not yet sent
    Ns lastInput = 0;
    Ns lastProgress = 0; // when it last took a byte, or its queue last started
};

// How long after a speed change the acknowledgement waits.
constexpr Ns kSpeedChangeAckDelayMs = 30;
// A host with this much of its replies not taken is not read from until it takes them
// (the tool waits for each reply, so only a host that does not read gets here), and the
// TCP host is let go when it takes nothing for kStalledHostMs meanwhile.
constexpr std::size_t kMaxQueuedBytes = 1u << 20;
constexpr Ns kStalledHostMs = 2000;

constexpr std::size_t Index(Host host) {
    return static_cast<std::size_t>(host);
}

// A reply, in the pieces a trickling fault cuts it into, each due pauseMs after the last.
void Queue(HostLine& line, Ns now, Ns due, const Framed& unit) {
    if (line.out.empty())
        line.lastProgress = now;
    std::size_t from = 0;
    const auto piece = [&](std::size_t to) {
        line.out.push_back(Outgoing{due,
                                    ByteString(unit.reply.begin() + static_cast<long>(from),
                                               unit.reply.begin() + static_cast<long>(to)),
                                    0});
        line.queued += to - from;
    };
    for (const std::size_t at : unit.pauses) {
        const std::size_t to = std::min(at, unit.reply.size());
        if (to > from)
            piece(to);
        from = std::max(from, to);
        due += unit.pauseMs * kNsPerMs;
    }
    if (from < unit.reply.size())
        piece(unit.reply.size());
}

void SaveScreen(const ModuleScreen& screen, const std::string& path) {
    if (const q7::Status written = screen.WriteScreen(path); !written)
        Note("cannot write the screen " + path + ": " + written.Message());
}

} // namespace

struct ModuleServer::State {
    State(const EmulatorOptions& o, const std::string& romPath)
        : options(o), model(*o.profile, o.faults, o.modes), screen(*o.profile, romPath),
          faults(o.faults, o.faultTexts, o.replyDelayMs) {}

    q7::Status Open();
    struct Round;
    int Serve();
    void AnswerHeld(Round& round);
    void PlanWrites(Round& round);
    void PlanReads(Round& round);
    void ResetQuietHosts(Round& round);
    void Take(std::span<const Byte> bytes, Host from);
    void ReadTerminal(std::size_t allowed, unsigned baud, Ns now);
    void ReadTcp(Ns now);
    void LetTcpHostGo(const std::string& why);
    void ServeControl(const pollfd& unixFd, const pollfd& tcpFd, const pollfd& clientFd);
    void WriteReplies(unsigned baud);
    void CardChanged();
    std::string CardText() const;

    EmulatorOptions options;
    std::string toolFolder; // where the --show module is looked for first
    Trace trace;
    Pty pty;
    Link link;
    ModuleModel model;
    ModuleScreen screen;
    PanelInput input;
    std::unique_ptr<PanelView> view;
    PanelStatus status;
    TcpHost host;
    ControlSocket control;
    FaultSwitch faults;
    LineCounters counters;
    ControlTarget target{model, screen, input, faults, counters, [this] { CardChanged(); }};
    std::array<HostLine, 2> lines;
    std::vector<Byte> buffer = std::vector<Byte>(65536);
    bool hungUp = false;
    bool quit = false;
    // A touch or joystick command waiting for the panel's input, and where its reply goes.
    struct Held {
        Host host = Host::Terminal;
        Ns deadline = -1; // -1: no limit
    };
    std::optional<Held> held;
    // With --pace each direction passes bytes only as fast as the line would carry them:
    // the PC's bytes stay in the terminal (so its writes and drains take line time) until
    // their time has come, and replies are written as they would arrive.
    LinePacer sending, receiving;
    // The signals are only let through while waiting, so none is lost between a check
    // of the flags and the wait.
    sigset_t waiting{};
};

std::string ModuleServer::State::CardText() const {
    const CardState& card = model.GetCardState();
    if (!card.present)
        return "no card";
    return "card: " + std::to_string(card.sectors) + " sectors" +
           (card.writeProtected ? ", write-protected" : "") +
           (options.cardDir.empty() ? "" : ", in " + options.cardDir);
}

void ModuleServer::State::CardChanged() {
    const CardState& card = model.GetCardState();
    screen.SetCard({[this](std::uint32_t sector) { return model.CardRead(sector); },
                    [this](std::uint32_t sector, const ModuleScreen::Sector& data) {
                        return model.CardWrite(sector, data);
                    },
                    card.present ? card.sectors : 0});
    status.card = CardText();
}

q7::Status ModuleServer::State::Open() {
    if (auto opened = trace.Open(options.tracePath); !opened)
        return opened;
    if (auto opened = pty.Open(); !opened)
        return opened;
    if (!options.linkPath.empty())
        if (auto made = link.Make(options.linkPath, pty.path); !made)
            return made;
    if (options.status)
        model.SetStatus(*options.status);
    model.SetCardState(options.card);
    model.SetRegisters(options.registers);
    if (!options.cardDir.empty()) {
        auto store = FolderCard::Open(options.cardDir);
        if (!store)
            return q7::Fail(store.Message());
        model.SetCardStore(std::move(*store));
    }
    if (!screen.RomProblem().empty())
        Note("texts are not drawn: " + screen.RomProblem());
    CardChanged();
    screen.SetStopCheck(StopPending);
    model.SetCommandHook([this](std::span<const Byte> command, ByteString& reply) {
        screen.Handle(command, reply);
    });

    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGUSR1);
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    struct sigaction dump {};
    dump.sa_handler = OnScreen;
    sigaction(SIGUSR1, &dump, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (options.listenPort != 0) {
        if (auto listening = host.Listen(options.listenAddress, options.listenPort); !listening)
            return listening;
        Note("also serving the module on " + host.Where() + " (raw TCP, no authentication)");
    }
    if (!options.controlPath.empty())
        if (auto listening = control.ListenUnix(options.controlPath); !listening)
            return listening;
    if (options.controlPort >= 0) {
        if (auto listening = control.ListenTcp(options.controlPort); !listening)
            return listening;
        Note("control requests on " + control.TcpWhere() + " (no authentication)");
    }
    if (options.show) {
        auto opened = OpenPanelWindow(screen, input, options.zoom, PanelModuleFolders(toolFolder));
        if (!opened)
            return q7::Fail(opened.Message());
        view = std::move(*opened);
    }
    // Someone works the panel: touch commands wait for the window's or the socket's input.
    if (options.show || !options.controlPath.empty() || options.controlPort >= 0)
        model.SetPanelInput(&input);
    return q7::Success();
}

// Frames what a host sent and queues the replies to it.
void ModuleServer::State::Take(std::span<const Byte> bytes, Host from) {
    counters.bytesIn += static_cast<long long>(bytes.size());
    HostLine& line = lines[Index(from)];
    for (auto& unit : model.Receive(bytes, from)) {
        trace.Line(unit.trace);
        // File data and its acknowledgements are no command: the last one stays shown.
        if (!unit.command.empty() && !unit.unknown && !unit.data) {
            ++counters.commands;
            counters.lastCommand = std::string(q7::LookupOpcode(unit.command).name);
            status.lastCommand = counters.lastCommand;
        }
        Ns settleMs = 0;
        if (unit.newBaud) {
            // A module switches right away and answers at the new speed, once the PC
            // has had time to follow (it waits 10 ms, resets its side and discards
            // before it listens).
            tcdrain(pty.master);
            if (!SetLineSpeed(pty.master, *unit.newBaud))
                Note(SystemError("cannot set the speed " + std::to_string(*unit.newBaud)));
            trace.Line("speed " + std::to_string(*unit.newBaud));
            settleMs = kSpeedChangeAckDelayMs;
        }
        if (unit.held) {
            held = Held{from, unit.holdMs < 0 ? Ns{-1} : NowNs() + unit.holdMs * kNsPerMs};
            continue;
        }
        if (unit.reply.empty())
            continue;
        const Ns now = NowNs();
        Queue(line, now, now + (faults.ReplyDelayMs() + unit.delayMs + settleMs) * kNsPerMs, unit);
    }
    if (held && !input.Waiting())
        held.reset(); // a later command ended the wait
}

void ModuleServer::State::ReadTerminal(std::size_t allowed, unsigned baud, Ns now) {
    const ssize_t n = read(pty.master, buffer.data(), allowed);
    if (n > 0) {
        lines[Index(Host::Terminal)].lastInput = now;
        if (baud != 0)
            receiving.Passed(static_cast<std::size_t>(n));
        Take(std::span<const Byte>(buffer.data(), static_cast<std::size_t>(n)), Host::Terminal);
    } else if (n < 0 && errno == EIO) {
        hungUp = true;
    }
}

void ModuleServer::State::LetTcpHostGo(const std::string& why) {
    host.Disconnect();
    // What it half-sent and what was still going to it go too; the terminal's own
    // command and transfer stay.
    trace.Line(why + ", " + std::to_string(model.DropPartial(Host::Tcp)) + " bytes dropped");
    HostLine& line = lines[Index(Host::Tcp)];
    line.out.clear();
    line.queued = 0;
    if (held && held->host == Host::Tcp) {
        input.Cancel();
        held.reset();
    }
    status.host.clear();
}

void ModuleServer::State::ReadTcp(Ns now) {
    const long n = host.Read(buffer);
    if (n > 0) {
        lines[Index(Host::Tcp)].lastInput = now;
        Take(std::span<const Byte>(buffer.data(), static_cast<std::size_t>(n)), Host::Tcp);
    } else if (n == 0) {
        LetTcpHostGo("TCP host left");
    }
}

void ModuleServer::State::ServeControl(const pollfd& unixFd, const pollfd& tcpFd,
                                       const pollfd& clientFd) {
    if (unixFd.revents & POLLIN)
        control.Accept(unixFd.fd);
    else if (tcpFd.revents & POLLIN)
        control.Accept(tcpFd.fd);
    if (clientFd.revents & POLLOUT)
        control.Flush();
    if (!(clientFd.revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    for (const std::string& request : control.Read()) {
        if (request == ControlSocket::kTooLong) {
            control.Reply(R"({"ok":false,"error":"the request is longer than 1 MiB"})");
            continue;
        }
        control.Reply(HandleControlRequest(request, target));
        if (target.quit) {
            quit = true;
            control.Drain(2000);
            return;
        }
    }
}

void ModuleServer::State::WriteReplies(unsigned baud) {
    // The TCP host's replies first: it never waits for the terminal's, nor they for it.
    HostLine& tcp = lines[Index(Host::Tcp)];
    Ns now = NowNs();
    while (!tcp.out.empty() && tcp.out.front().due <= now) {
        Outgoing& next = tcp.out.front();
        const long n = host.Write(std::span<const Byte>(next.bytes).subspan(next.sent));
        if (n < 0) {
            LetTcpHostGo("TCP host gone");
            break;
        }
        if (n > 0) {
            tcp.lastProgress = now;
            counters.bytesOut += n;
        }
        next.sent += static_cast<std::size_t>(n);
        tcp.queued -= static_cast<std::size_t>(n);
        if (next.sent < next.bytes.size())
            break;
        tcp.out.pop_front();
    }
    HostLine& terminal = lines[Index(Host::Terminal)];
    while (!terminal.out.empty() && terminal.out.front().due <= (now = NowNs())) {
        Outgoing& next = terminal.out.front();
        std::size_t count = next.bytes.size() - next.sent;
        if (baud != 0)
            count = std::min(count, sending.Allowed(now, baud));
        if (count == 0)
            break;
        const ssize_t n = write(pty.master, next.bytes.data() + next.sent, count);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                Note(SystemError("writing a reply"));
            break;
        }
        if (baud != 0)
            sending.Passed(static_cast<std::size_t>(n));
        counters.bytesOut += n;
        terminal.lastProgress = now;
        next.sent += static_cast<std::size_t>(n);
        terminal.queued -= static_cast<std::size_t>(n);
        if (next.sent < next.bytes.size())
            break;
        terminal.out.pop_front();
    }
}

// What one round of the loop waits for, and until when.
struct ModuleServer::State::Round {
    unsigned baud = 0; // the paced line's speed; 0 unpaced
    Ns now = 0;
    Ns wakeAt = -1; // none: wait for input or a signal
    bool wantRead = false;
    std::size_t readAllowed = 0;
    bool wantWrite = false;
    bool wantTcpWrite = false;
    bool tcpBacklog = false;
    void WakeBy(Ns at) {
        if (wakeAt < 0 || at < wakeAt)
            wakeAt = at;
    }
};

void ModuleServer::State::AnswerHeld(Round& round) {
    if (!held)
        return;
    const bool timedOut = held->deadline >= 0 && round.now >= held->deadline;
    if (auto reply = model.HeldReply(timedOut)) {
        Framed unit;
        unit.reply = std::move(*reply);
        Queue(lines[Index(held->host)], round.now, round.now + faults.ReplyDelayMs() * kNsPerMs,
              unit);
        held.reset();
    } else if (held->deadline >= 0) {
        round.WakeBy(held->deadline);
    }
}

void ModuleServer::State::PlanWrites(Round& round) {
    HostLine& terminal = lines[Index(Host::Terminal)];
    HostLine& tcp = lines[Index(Host::Tcp)];
    const Ns now = round.now;
    if (!terminal.out.empty()) {
        if (terminal.out.front().due > now)
            round.WakeBy(terminal.out.front().due);
        else if (round.baud != 0 && sending.Allowed(now, round.baud) == 0)
            round.WakeBy(sending.NextAt());
        else
            round.wantWrite = true;
    }
    if (terminal.out.empty() || terminal.out.front().due > now)
        sending.Idle(); // nothing on its way: the next reply starts a new schedule
    if (!tcp.out.empty()) {
        if (tcp.out.front().due > now)
            round.WakeBy(tcp.out.front().due);
        else
            round.wantTcpWrite = true;
    }
}

void ModuleServer::State::PlanReads(Round& round) {
    HostLine& terminal = lines[Index(Host::Terminal)];
    HostLine& tcp = lines[Index(Host::Tcp)];
    const Ns now = round.now;
    // A host that does not take its replies is not read from meanwhile; the TCP host is
    // let go when it takes nothing for a while.
    round.tcpBacklog = tcp.queued > kMaxQueuedBytes;
    if (round.tcpBacklog && host.Connected()) {
        if (now - tcp.lastProgress >= kStalledHostMs * kNsPerMs) {
            const std::string waitingBytes = std::to_string(tcp.queued);
            Note("let the TCP host " + host.Peer() + " go: it takes none of its replies (" +
                 waitingBytes + " bytes waiting)");
            LetTcpHostGo("TCP host let go, " + waitingBytes + " reply bytes not taken");
            round.tcpBacklog = false;
            round.wantTcpWrite = false;
        } else {
            round.WakeBy(tcp.lastProgress + kStalledHostMs * kNsPerMs);
        }
    }
    // Input that waits for its time is not polled for, or the poll would spin. What
    // waits is the terminal's own count, so a stretch ends when the PC stops sending.
    round.wantRead = !hungUp && terminal.queued <= kMaxQueuedBytes;
    round.readAllowed = buffer.size();
    if (round.baud != 0 && round.wantRead) {
        int waitingBytes = 0;
        if (ioctl(pty.master, FIONREAD, &waitingBytes) != 0 || waitingBytes <= 0) {
            receiving.Idle(); // nothing on its way
        } else {
            // A new stretch starts now: its first byte is in one byte time from now.
            round.readAllowed = std::min(round.readAllowed, receiving.Allowed(now, round.baud));
            if (round.readAllowed == 0) {
                round.wantRead = false;
                round.WakeBy(receiving.NextAt());
            }
        }
    }
    if (hungUp)
        round.WakeBy(now + 50 * kNsPerMs); // nobody on the slave side: look again shortly
}

void ModuleServer::State::ResetQuietHosts(Round& round) {
    const Ns quietNs = static_cast<Ns>(options.partialTimeoutMs) * kNsPerMs;
    if (quietNs <= 0)
        return;
    for (const Host h : {Host::Terminal, Host::Tcp}) {
        const HostLine& line = lines[Index(h)];
        if (!model.Waiting(h) || !line.out.empty())
            continue;
        if (round.now - line.lastInput >= quietNs) {
            // A client that left a command half-sent (or gave up a transfer) must not
            // leave the module deaf for the next one.
            const std::size_t dropped = model.DropPartial(h);
            trace.Line(std::string(h == Host::Tcp ? "TCP host: " : "") +
                       "reset after a quiet line, " + std::to_string(dropped) + " bytes dropped");
        } else {
            round.WakeBy(line.lastInput + quietNs);
        }
    }
}

int ModuleServer::State::Serve() {
    lines[Index(Host::Terminal)].lastInput = lines[Index(Host::Tcp)].lastInput = NowNs();
    while (!g_stop && !quit) {
        if (g_dumpScreen) {
            g_dumpScreen = 0;
            if (!options.screenPath.empty())
                SaveScreen(screen, options.screenPath);
        }
        Round round;
        round.baud = options.pace ? LineSpeed(pty.master) : 0;
        round.now = NowNs();
        AnswerHeld(round);
        if (view)
            round.WakeBy(round.now + 15 * kNsPerMs); // the window's events, about 60 a second
        PlanWrites(round);
        PlanReads(round);
        ResetQuietHosts(round);
        enum { kTerminal, kListen, kClient, kControlUnix, kControlTcp, kControlClient, kFds };
        pollfd fds[kFds] = {
            {pty.master,
             static_cast<short>((round.wantRead ? POLLIN : 0) | (round.wantWrite ? POLLOUT : 0)),
             0},
            {host.ListenFd(), POLLIN, 0},
            {host.ClientFd(),
             static_cast<short>((round.tcpBacklog ? 0 : POLLIN) |
                                (round.wantTcpWrite ? POLLOUT : 0)),
             0},
            {control.UnixFd(), POLLIN, 0},
            {control.TcpFd(), POLLIN, 0},
            {control.ClientFd(),
             static_cast<short>((control.Congested() ? 0 : POLLIN) |
                                (control.WantsWrite() ? POLLOUT : 0)),
             0},
        };
        const Ns waitNs = round.wakeAt < 0 ? 0 : std::max<Ns>(0, round.wakeAt - round.now);
        timespec wait{static_cast<time_t>(waitNs / 1000000000),
                      static_cast<long>(waitNs % 1000000000)};
        // A descriptor of -1 is left out by poll.
        const int ready = ppoll(fds, kFds, round.wakeAt < 0 ? nullptr : &wait, &waiting);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Note(SystemError("waiting on the pseudo-terminal"));
            return 1;
        }
        hungUp = false;
        const Ns now = NowNs();
        const short terminalEvents = fds[kTerminal].revents;
        if ((terminalEvents & POLLIN) && round.baud != 0 && !receiving.Busy()) {
            // The first byte of a stretch has only just started; its time is counted at
            // the top of the loop.
        } else if (terminalEvents & POLLIN) {
            ReadTerminal(round.readAllowed, round.baud, now);
        } else if (terminalEvents & (POLLHUP | POLLERR)) {
            hungUp = true;
        }
        if (fds[kListen].revents & POLLIN) {
            std::string note;
            host.Accept(note);
            if (!note.empty())
                trace.Line(note);
            status.host = host.Connected() ? "TCP host " + host.Peer() : "";
        }
        if (fds[kClient].revents & (POLLIN | POLLHUP | POLLERR))
            ReadTcp(now);
        // Between the hosts' bytes, so a transfer in progress goes on around a request.
        ServeControl(fds[kControlUnix], fds[kControlTcp], fds[kControlClient]);
        WriteReplies(round.baud);
        if (view) {
            status.baud = LineSpeed(pty.master);
            if (!view->Pump(status))
                break; // the window was closed: the module is switched off
        }
    }
    return 0;
}

ModuleServer::ModuleServer(std::unique_ptr<State> state) : m_state(std::move(state)) {}

ModuleServer::~ModuleServer() = default;

q7::Result<std::unique_ptr<ModuleServer>> ModuleServer::Start(const EmulatorOptions& options,
                                                              const std::string& toolFolder) {
    const std::string romPath =
        !options.romPath.empty() ? options.romPath : BundledRomPath(toolFolder, *options.profile);
    auto state = std::make_unique<State>(options, romPath);
    state->toolFolder = toolFolder;
    if (const q7::Status opened = state->Open(); !opened)
        return q7::Fail(opened.Message());
    return std::unique_ptr<ModuleServer>(new ModuleServer(std::move(state)));
}

int ModuleServer::Serve() {
    std::printf("%s\n", m_state->pty.path.c_str());
    std::fflush(stdout);
    const int status = m_state->Serve();
    if (!m_state->options.screenPath.empty())
        SaveScreen(m_state->screen, m_state->options.screenPath);
    return status;
}

} // namespace q7emu
