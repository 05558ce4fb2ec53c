// q7trellon-emu: a display module on a pseudo-terminal.

#include "CardStore.h"
#include "EmulatorOptions.h"
#include "LinePacer.h"
#include "LineSpeed.h"
#include "ModuleModel.h"
#include "ModuleScreen.h"
#include "PanelInput.h"
#include "PanelWindow.h"
#include "TcpHost.h"
#include "link/OpcodeTable.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using q7::Byte;
using q7::ByteString;
using q7emu::EmulatorOptions;
using q7emu::ModuleModel;

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_dumpScreen = 0;

void OnStop(int) {
    g_stop = 1;
}
void OnScreen(int) {
    g_dumpScreen = 1;
}

using Ns = q7emu::LinePacer::Ns;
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

void Fail(const std::string& what) {
    std::fprintf(stderr, "q7trellon-emu: %s\n", what.c_str());
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The master side, and one slave descriptor of our own: while it stays open the tool may
// close and reopen the port without hanging the terminal up.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    ~Pty() {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }

    bool Open(std::string& error) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            error = SystemError("cannot open a pseudo-terminal");
            return false;
        }
        char name[256] = {};
        if (ptsname_r(master, name, sizeof name) != 0) {
            error = SystemError("cannot name the pseudo-terminal");
            return false;
        }
        path = name;
        slave = open(name, O_RDWR | O_NOCTTY);
        if (slave < 0) {
            error = SystemError("cannot open " + path);
            return false;
        }
        // Raw 8N1 at 9600 before anyone else opens it, so nothing is echoed or translated.
        termios settings{};
        if (tcgetattr(slave, &settings) == 0) {
            cfmakeraw(&settings);
            settings.c_cflag |= CLOCAL | CREAD;
            cfsetspeed(&settings, B9600);
            tcsetattr(slave, TCSANOW, &settings);
        }
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        return true;
    }
};

// --link: a symlink that is replaced when stale and removed at exit, never a real file.
class Link {
  public:
    bool Make(const std::string& linkPath, const std::string& target, std::string& error) {
        struct stat st {};
        if (lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = linkPath + " exists and is not a symlink; not replacing it";
                return false;
            }
            unlink(linkPath.c_str());
        }
        if (symlink(target.c_str(), linkPath.c_str()) != 0) {
            error = SystemError("cannot make the symlink " + linkPath);
            return false;
        }
        m_path = linkPath;
        m_target = target;
        return true;
    }
    ~Link() {
        if (m_path.empty())
            return;
        // Only our own link: another emulator may have taken the name meanwhile.
        char target[4096] = {};
        const ssize_t n = readlink(m_path.c_str(), target, sizeof target - 1);
        if (n >= 0 && m_target == std::string(target, static_cast<std::size_t>(n)))
            unlink(m_path.c_str());
    }

  private:
    std::string m_path;
    std::string m_target;
};

class Trace {
  public:
    bool Open(const std::string& path, std::string& error) {
        if (path.empty())
            return true;
        m_file = std::fopen(path.c_str(), "w");
        if (!m_file) {
            error = SystemError("cannot write the trace " + path);
            return false;
        }
        return true;
    }
    ~Trace() {
        if (m_file)
            std::fclose(m_file);
    }
    void Line(const std::string& text) {
        if (!m_file)
            return;
        std::fputs(text.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }

  private:
    std::FILE* m_file = nullptr;
};

// The folder of the running executable, where the bundled ROM images are.
std::string ToolFolder(const char* argv0) {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string(argv0);
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

void SaveScreen(const q7emu::ModuleScreen& screen, const std::string& path) {
    std::string error;
    if (!screen.WriteScreen(path, error))
        Fail("cannot write the screen " + path + ": " + error);
}

// Where a reply goes: back to the host whose command it answers.
enum class Channel { Terminal, Tcp };

struct Outgoing {
    Ns due = 0;
    ByteString bytes;
    std::size_t sent = 0;
    Channel channel = Channel::Terminal;
};

// How long after a speed change the acknowledgement waits.
constexpr Ns kSpeedChangeAckDelayMs = 30;

// A reply, in the pieces a trickling fault cuts it into, each due pauseMs after the last.
void Queue(std::deque<Outgoing>& out, Ns due, q7emu::Framed& unit, Channel channel) {
    std::size_t from = 0;
    for (const std::size_t at : unit.pauses) {
        const std::size_t to = std::min(at, unit.reply.size());
        if (to > from)
            out.push_back(Outgoing{due,
                                   ByteString(unit.reply.begin() + static_cast<long>(from),
                                              unit.reply.begin() + static_cast<long>(to)),
                                   0, channel});
        from = std::max(from, to);
        due += unit.pauseMs * kNsPerMs;
    }
    if (from < unit.reply.size())
        out.push_back(Outgoing{
            due, ByteString(unit.reply.begin() + static_cast<long>(from), unit.reply.end()), 0,
            channel});
}

int Run(const EmulatorOptions& options, const std::string& toolFolder) {
    std::string error;
    Trace trace;
    if (!trace.Open(options.tracePath, error)) {
        Fail(error);
        return 1;
    }
    Pty pty;
    if (!pty.Open(error)) {
        Fail(error);
        return 1;
    }
    Link link;
    if (!options.linkPath.empty() && !link.Make(options.linkPath, pty.path, error)) {
        Fail(error);
        return 1;
    }

    ModuleModel model(*options.profile, options.faults, options.modes);
    if (options.status)
        model.SetStatus(*options.status);
    model.SetCardState(options.card);
    model.SetRegisters(options.registers);
    if (!options.cardDir.empty()) {
        auto store = q7emu::FolderCard::Open(options.cardDir, error);
        if (!store) {
            Fail(error);
            return 1;
        }
        model.SetCardStore(std::move(store));
    }
    const std::string romPath = !options.romPath.empty()
                                    ? options.romPath
                                    : q7emu::BundledRomPath(toolFolder, *options.profile);
    q7emu::ModuleScreen screen(*options.profile, romPath);
    if (!screen.RomProblem().empty())
        Fail("texts are not drawn: " + screen.RomProblem());
    screen.SetCard({[&model](std::uint32_t sector) { return model.CardRead(sector); },
                    [&model](std::uint32_t sector, const q7emu::ModuleScreen::Sector& data) {
                        return model.CardWrite(sector, data);
                    },
                    options.card.present ? options.card.sectors : 0});
    screen.SetStopCheck(StopPending);
    model.SetCommandHook([&screen](std::span<const Byte> command, ByteString& reply) {
        screen.Handle(command, reply);
    });

    // The signals are only let through while waiting, so none is lost between a check
    // of the flags and the wait.
    sigset_t blocked, waiting;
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

    q7emu::TcpHost host;
    if (options.listenPort != 0) {
        if (!host.Listen(options.listenAddress, options.listenPort, error)) {
            Fail(error);
            return 1;
        }
        std::fprintf(stderr,
                     "q7trellon-emu: also serving the module on %s (raw TCP, no "
                     "authentication)\n",
                     host.Where().c_str());
    }
    q7emu::PanelInput input;
    std::unique_ptr<q7emu::PanelView> view;
    q7emu::PanelStatus status;
    if (options.show) {
        view = q7emu::OpenPanelWindow(screen, input, options.zoom, error);
        if (!view) {
            Fail(error);
            return 1;
        }
        model.SetPanelInput(&input);
        const q7emu::CardState& card = model.GetCardState();
        status.card = !card.present
                          ? "no card"
                          : "card: " + std::to_string(card.sectors) + " sectors" +
                                (card.writeProtected ? ", write-protected" : "") +
                                (options.cardDir.empty() ? "" : ", in " + options.cardDir);
    }

    std::printf("%s\n", pty.path.c_str());
    std::fflush(stdout);

    std::deque<Outgoing> out;
    std::vector<Byte> buffer(65536);
    bool hungUp = false;
    // A touch or joystick command waiting for the window's input, and where its reply goes.
    struct Held {
        Channel channel = Channel::Terminal;
        Ns deadline = -1; // -1: no limit
    };
    std::optional<Held> held;
    // With --pace each direction passes bytes only as fast as the line would carry them:
    // the PC's bytes stay in the terminal (so its writes and drains take line time) until
    // their time has come, and replies are written as they would arrive.
    q7emu::LinePacer sending, receiving;
    Ns lastInput = NowNs();

    // Frames what a host sent and queues the replies to it.
    const auto take = [&](std::span<const Byte> bytes, Channel channel) {
        for (auto& unit : model.Receive(bytes)) {
            trace.Line(unit.trace);
            if (!unit.command.empty() && !unit.unknown)
                status.lastCommand = std::string(q7::LookupOpcode(unit.command).name);
            Ns settleMs = 0;
            if (unit.newBaud) {
                // A module switches right away and answers at the new speed, once the PC
                // has had time to follow (it waits 10 ms, resets its side and discards
                // before it listens).
                tcdrain(pty.master);
                if (!q7emu::SetLineSpeed(pty.master, *unit.newBaud))
                    Fail(SystemError("cannot set the speed " + std::to_string(*unit.newBaud)));
                trace.Line("speed " + std::to_string(*unit.newBaud));
                settleMs = kSpeedChangeAckDelayMs;
            }
            if (unit.held) {
                held = Held{channel, unit.holdMs < 0 ? Ns{-1} : NowNs() + unit.holdMs * kNsPerMs};
                continue;
            }
            if (unit.reply.empty())
                continue;
            Queue(out, NowNs() + (options.replyDelayMs + unit.delayMs + settleMs) * kNsPerMs, unit,
                  channel);
        }
        if (held && !input.Waiting())
            held.reset(); // a later command ended the wait
    };

    while (!g_stop) {
        if (g_dumpScreen) {
            g_dumpScreen = 0;
            if (!options.screenPath.empty())
                SaveScreen(screen, options.screenPath);
        }
        const unsigned baud = options.pace ? q7emu::LineSpeed(pty.master) : 0;
        Ns now = NowNs();
        Ns wakeAt = -1; // none: wait for input or a signal
        const auto wakeBy = [&wakeAt](Ns at) {
            if (wakeAt < 0 || at < wakeAt)
                wakeAt = at;
        };
        if (held) {
            const bool timedOut = held->deadline >= 0 && now >= held->deadline;
            if (auto reply = model.HeldReply(timedOut)) {
                q7emu::Framed unit;
                unit.reply = std::move(*reply);
                Queue(out, now + options.replyDelayMs * kNsPerMs, unit, held->channel);
                held.reset();
            } else if (held->deadline >= 0) {
                wakeBy(held->deadline);
            }
        }
        if (view)
            wakeBy(now + 15 * kNsPerMs); // the window's events, at about 60 rounds a second
        bool wantWrite = false;
        bool wantTcpWrite = false;
        if (!out.empty()) {
            if (out.front().due > now)
                wakeBy(out.front().due);
            else if (out.front().channel == Channel::Tcp)
                wantTcpWrite = true;
            else if (baud != 0 && sending.Allowed(now, baud) == 0)
                wakeBy(sending.NextAt());
            else
                wantWrite = true;
        }
        if (out.empty() || out.front().due > now)
            sending.Idle(); // nothing on its way: the next reply starts a new schedule
        // Input that waits for its time is not polled for, or the poll would spin. What
        // waits is the terminal's own count, so a stretch ends when the PC stops sending.
        bool wantRead = !hungUp;
        std::size_t readAllowed = buffer.size();
        if (baud != 0 && !hungUp) {
            int waitingBytes = 0;
            if (ioctl(pty.master, FIONREAD, &waitingBytes) != 0 || waitingBytes <= 0) {
                receiving.Idle(); // nothing on its way
            } else {
                // A new stretch starts now: its first byte is in one byte time from now.
                readAllowed = std::min(readAllowed, receiving.Allowed(now, baud));
                if (readAllowed == 0) {
                    wantRead = false;
                    wakeBy(receiving.NextAt());
                }
            }
        }
        if (hungUp)
            wakeBy(now + 50 * kNsPerMs); // nobody on the slave side: look again shortly
        const Ns quietNs = static_cast<Ns>(options.partialTimeoutMs) * kNsPerMs;
        if (quietNs > 0 && model.Waiting() && out.empty()) {
            if (now - lastInput >= quietNs) {
                // A client that left a command half-sent (or gave up a transfer) must not
                // leave the module deaf for the next one.
                const std::size_t dropped = model.DropPartial();
                trace.Line("reset after a quiet line, " + std::to_string(dropped) +
                           " bytes dropped");
            } else {
                wakeBy(lastInput + quietNs);
            }
        }
        pollfd fds[3] = {
            {pty.master, static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)),
             0},
            {host.ListenFd(), POLLIN, 0},
            {host.ClientFd(), static_cast<short>(POLLIN | (wantTcpWrite ? POLLOUT : 0)), 0},
        };
        pollfd& fd = fds[0];
        const Ns waitNs = wakeAt < 0 ? 0 : std::max<Ns>(0, wakeAt - now);
        timespec wait{static_cast<time_t>(waitNs / 1000000000),
                      static_cast<long>(waitNs % 1000000000)};
        // A descriptor of -1 is left out by poll.
        const int ready = ppoll(fds, 3, wakeAt < 0 ? nullptr : &wait, &waiting);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            Fail(SystemError("waiting on the pseudo-terminal"));
            return 1;
        }
        hungUp = false;
        now = NowNs();
        if ((fd.revents & POLLIN) && baud != 0 && !receiving.Busy()) {
            // The first byte of a stretch has only just started; its time is counted at
            // the top of the loop.
        } else if (fd.revents & POLLIN) {
            const ssize_t n = read(pty.master, buffer.data(), readAllowed);
            if (n > 0) {
                lastInput = now;
                if (baud != 0)
                    receiving.Passed(static_cast<std::size_t>(n));
                take(std::span<const Byte>(buffer.data(), static_cast<std::size_t>(n)),
                     Channel::Terminal);
            } else if (n < 0 && errno == EIO) {
                hungUp = true;
            }
        } else if (fd.revents & (POLLHUP | POLLERR)) {
            hungUp = true;
        }
        if (fds[1].revents & POLLIN) {
            std::string note;
            host.Accept(note);
            if (!note.empty())
                trace.Line(note);
            status.host = host.Connected() ? "TCP host " + host.Peer() : "";
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            const long n = host.Read(buffer);
            if (n > 0) {
                lastInput = now;
                take(std::span<const Byte>(buffer.data(), static_cast<std::size_t>(n)),
                     Channel::Tcp);
            } else if (n == 0) {
                // The host left: what it half-sent and what was still going to it go too.
                trace.Line("TCP host left, " + std::to_string(model.DropPartial()) +
                           " bytes dropped");
                std::erase_if(out, [](const Outgoing& o) { return o.channel == Channel::Tcp; });
                if (held && held->channel == Channel::Tcp) {
                    input.Cancel();
                    held.reset();
                }
                status.host.clear();
            }
        }
        while (!out.empty() && out.front().due <= (now = NowNs())) {
            Outgoing& next = out.front();
            std::size_t count = next.bytes.size() - next.sent;
            if (next.channel == Channel::Tcp) {
                const long n = host.Write(std::span<const Byte>(next.bytes).subspan(next.sent));
                if (n < 0) {
                    out.pop_front(); // the host is gone
                    continue;
                }
                next.sent += static_cast<std::size_t>(n);
                if (next.sent < next.bytes.size())
                    break;
                out.pop_front();
                continue;
            }
            if (baud != 0)
                count = std::min(count, sending.Allowed(now, baud));
            if (count == 0)
                break;
            const ssize_t n = write(pty.master, next.bytes.data() + next.sent, count);
            if (n < 0) {
                if (errno != EAGAIN && errno != EINTR)
                    Fail(SystemError("writing a reply"));
                break;
            }
            if (baud != 0)
                sending.Passed(static_cast<std::size_t>(n));
            next.sent += static_cast<std::size_t>(n);
            if (next.sent < next.bytes.size())
                break;
            out.pop_front();
        }
        if (view) {
            status.baud = q7emu::LineSpeed(pty.master);
            if (!view->Pump(status))
                break; // the window was closed: the module is switched off
        }
    }
    if (!options.screenPath.empty())
        SaveScreen(screen, options.screenPath);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = q7emu::ParseOptions(args);
    if (!parsed.options) {
        Fail(parsed.error);
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(q7emu::UsageText().c_str(), stdout);
        return 0;
    }
    return Run(*parsed.options, ToolFolder(argv[0]));
}
