#include "platform/LocalSerialPort.h"

#include "platform/NormalRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace q7 {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A run of failed reads with no byte in between means the far end is gone even when
// the descriptor shows no hang-up.
constexpr int kReadErrorsForLoss = 20;
// What one read takes in while idle.
constexpr std::size_t kIdleChunk = 16 * 1024;
// The speed a line is set to at the open, before the link chooses its own.
constexpr int kOpenBaud = 9600;

// What poll() says about the descriptor, waiting at most until `deadline`.
struct PollResult {
    bool readable = false;
    bool writable = false;
    bool gone = false; // hung up, in error or no longer a descriptor
};

PollResult PollUntil(int fd, short events, Steady::time_point deadline) {
    PollResult result;
    if (fd < 0) {
        result.gone = true;
        return result;
    }
    const auto left = std::max(Steady::duration::zero(), deadline - Steady::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    pollfd pfd{};
    pfd.fd = fd;
    pfd.events = events;
    const int n = ::ppoll(&pfd, 1, &ts, nullptr);
    if (n <= 0)
        return result; // time-out, or a signal: the caller's loop decides
    result.readable = (pfd.revents & POLLIN) != 0;
    result.writable = (pfd.revents & POLLOUT) != 0;
    result.gone = (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return result;
}

// The driver's running error counts, kept to see which of them grew.
template <typename Counts> void TakeCounts(Counts& to, const serial_icounter_struct& from) {
    to.frame = from.frame;
    to.overrun = from.overrun;
    to.parity = from.parity;
    to.brk = from.brk;
    to.bufOverrun = from.buf_overrun;
}

// Many USB serial adapters hand received bytes on only every 16 ms, which caps every
// exchange of short blocks and acknowledgements; their drivers drop that delay with the
// low-latency flag. Returns the log text when the flag was set; ports that have no such
// setting (pseudo-terminals, most built-in UARTs) give nothing.
std::string SetLowLatency(int fd, const std::string& location) {
    serial_struct serial{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return {};
    if ((serial.flags & ASYNC_LOW_LATENCY) != 0)
        return {};
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &serial) != 0)
        return {};
    return "Low latency set on " + location + ": received bytes are passed on at once";
}

} // namespace

std::string SerialLocation(const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return name;
    return "/dev/" + name;
}

std::string HeldInputFullText(std::size_t bytes) {
    return "Receive buffer full at " + std::to_string(bytes / 1024) +
           " KiB: the device sends faster than it is read; further input waits";
}

std::string OpenErrorText(int error, const std::string& location) {
    std::string text = std::strerror(error);
    if (error == EACCES || error == EPERM) {
        std::string owner = "dialout";
        struct stat st {};
        if (::stat(location.c_str(), &st) == 0) {
            if (const struct group* g = ::getgrgid(st.st_gid);
                g != nullptr && g->gr_name != nullptr)
                owner = g->gr_name;
        }
        text += " (you may need to join the group \"" + owner + "\" that owns " + location +
                ", then log in again)";
    }
    return text;
}

LocalSerialPort::LocalSerialPort() : m_self(std::make_shared<LocalSerialPort*>(this)) {}

LocalSerialPort::~LocalSerialPort() {
    Close();
}

Status LocalSerialPort::Open(const std::string& name) {
    if (m_open)
        Close();
    m_openNote.clear();
    const std::string location = SerialLocation(name);

    // Ask the system first, so a missing device or a denied access comes back with its
    // own error number.
    struct stat st {};
    if (::stat(location.c_str(), &st) != 0) {
        const int error = errno;
        return Fail(OpenErrorText(error, location), error);
    }
    if (::access(location.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        return Fail(OpenErrorText(error, location), error);
    }
    // Not blocking: a line without carrier must not hold the open, and every wait of
    // this port has its own deadline.
    const int fd = ::open(location.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return Fail(OpenErrorText(error, location), error);
    }
    const auto refuse = [&](int error) {
        m_saved.Forget();
        ::close(fd);
        return Fail(OpenErrorText(error, location), error);
    };
    // One user at a time. The terminal's exclusive mode keeps out every other open but
    // one with administrator rights; the lock keeps out every program that asks for it,
    // this tool itself included, whoever runs it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    if (const int error = m_saved.Take(fd); error != 0)
        return refuse(error); // not a terminal
    if (const int error = ApplyRawLine(fd, kOpenBaud); error != 0)
        return refuse(error);
    ::ioctl(fd, TIOCEXCL);

    m_fd = fd;
    m_open = true;
    m_lost = false;
    m_lossReported = false;
    m_readErrors = 0;
    m_mode = ReadMode::Normal;
    m_baud = kOpenBaud;
    m_heldNoted = false;
    DropHeld();
    ResetLineErrorBaseline();
    m_openNote = SetLowLatency(m_fd, location);
    if (m_watch != nullptr) {
        m_watching = m_watch->Watch(m_fd, [this] { OnReadable(); });
        m_watchOn = true;
    }
    return Success();
}

void LocalSerialPort::Close() {
    ReleaseDevice();
    m_open = false;
    m_lost = false;
    m_lossReported = false;
    m_readErrors = 0;
    m_baud = 0;
    m_mode = ReadMode::Normal;
    DropHeld();
}

void LocalSerialPort::ReleaseDevice() {
    m_foundEmpty = false;
    m_watching.reset(); // before the descriptor goes: its number may come back at once
    m_watchOn = false;
    if (m_fd >= 0) {
        if (!m_lost) {
            m_saved.Restore(m_fd);
            ::ioctl(m_fd, TIOCNXCL);
        }
        ::close(m_fd);
        m_fd = -1;
    }
    m_saved.Forget();
}

bool LocalSerialPort::ReadSettings() {
    return Usable() && LineSettingsReadable(m_fd);
}

bool LocalSerialPort::WriteSettings(int baud) {
    m_foundEmpty = false;
    if (!Usable() || baud <= 0)
        return false;
    const bool ok = ApplyRawLine(m_fd, baud) == 0;
    // Modem lines are held on; a pseudo-terminal has none, which is not an error.
    SetDtr(true);
    SetRts(true);
    if (ok)
        m_baud = baud;
    return ok;
}

void LocalSerialPort::NoteHeldInput() {
    const std::size_t held = HeldInput();
    if (!m_heldNoted && held >= kMaxHeldInput) {
        m_heldNoted = true;
        if (m_notice)
            m_notice(HeldInputFullText(kMaxHeldInput));
    } else if (m_heldNoted && held < kMaxHeldInput / 2) {
        m_heldNoted = false; // said again the next time it fills up
    }
}

void LocalSerialPort::DropHeld() {
    m_held.clear();
    m_heldAt = 0;
}

void LocalSerialPort::ResumeWatch() {
    if (m_watching && !m_watchOn && Usable() && HeldInput() < kMaxHeldInput) {
        m_watching->SetEnabled(true);
        m_watchOn = true;
    }
}

std::size_t LocalSerialPort::ReadSystem(Byte* to, std::size_t count) {
    const ssize_t n = ::read(m_fd, to, count);
    m_lastReadEmpty = n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    if (n > 0) {
        m_readErrors = 0;
        return static_cast<std::size_t>(n);
    }
    // Zero is nothing there: the line reads without a minimum count. A hang-up shows in
    // poll, which the next wait looks at.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        if (++m_readErrors >= kReadErrorsForLoss)
            MarkLost();
    }
    return 0;
}

void LocalSerialPort::OnReadable() {
    m_foundEmpty = false;
    if (!Usable())
        return;
    if (m_heldAt > 0) {
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<long>(m_heldAt));
        m_heldAt = 0;
    }
    std::size_t took = 0;
    Byte chunk[kIdleChunk];
    while (Usable() && m_held.size() < kMaxHeldInput) {
        const std::size_t room = std::min(kMaxHeldInput - m_held.size(), sizeof chunk);
        const std::size_t n = ReadSystem(chunk, room);
        m_held.insert(m_held.end(), chunk, chunk + n);
        took += n;
        if (n < room)
            break;
    }
    if (took == 0) {
        // Woken with nothing to read: a device that went away.
        ProbeLoss();
        return;
    }
    NoteHeldInput();
    NoticeInput();
    // Beyond the cap a device that keeps sending waits in the system (a pipe's writer
    // blocks, a line's driver counts what it had to drop).
    if (m_held.size() >= kMaxHeldInput && m_watching && m_watchOn) {
        m_watching->SetEnabled(false);
        m_watchOn = false;
    }
}

void LocalSerialPort::NoticeInput() {
    // The watch also fires inside a transaction's event passes: the owner decides when
    // it is idle. Many arrivals before the owner got round to it are one notice.
    m_inputNotice.Post(m_watch, [this] { return Usable(); });
}

ByteString LocalSerialPort::TakeWaiting(std::size_t maxCount) {
    ByteString out;
    m_foundEmpty = false;
    if (!Usable() || maxCount == 0)
        return out;
    TakeBuffered(out, maxCount, false);
    // Then what the system holds, a chunk at a time: the descriptor is non-blocking, so
    // an empty line ends the loop at once.
    Byte chunk[4096];
    while (out.size() < maxCount && Usable()) {
        const std::size_t n = ReadSystem(chunk, std::min(sizeof chunk, maxCount - out.size()));
        if (n == 0) {
            // Nothing more now; a hang-up is left to the next wait to notice.
            if (m_lastReadEmpty && out.empty() && HeldInput() == 0) {
                m_foundEmpty = true;
                m_foundEmptyAt = Steady::now();
            }
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

std::optional<ModemLines> LocalSerialPort::ReadModemLines() {
    if (!Usable())
        return std::nullopt;
    // A pseudo-terminal has no modem lines and refuses the request.
    int bits = 0;
    if (::ioctl(m_fd, TIOCMGET, &bits) != 0)
        return std::nullopt;
    return ModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0,
                      (bits & TIOCM_RNG) != 0};
}

void LocalSerialPort::TakeHeld(ByteString& out, std::size_t maxCount) {
    const std::size_t want = std::min(maxCount - out.size(), HeldInput());
    if (want == 0)
        return;
    const auto from = m_held.begin() + static_cast<long>(m_heldAt);
    out.insert(out.end(), from, from + static_cast<long>(want));
    m_heldAt += want;
    if (m_heldAt == m_held.size())
        DropHeld();
    NoteHeldInput();
    ResumeWatch();
}

void LocalSerialPort::TakeBuffered(ByteString& out, std::size_t maxCount, bool fromSystem) {
    if (out.size() >= maxCount || m_fd < 0)
        return;
    // What was taken in while idle came first.
    if (HeldInput() > 0) {
        TakeHeld(out, maxCount);
        if (out.size() >= maxCount || HeldInput() > 0)
            return;
    }
    if (!fromSystem)
        return;
    // Then straight from the descriptor, no more than was asked for: the rest stays with
    // the system, and one read costs one call.
    const std::size_t at = out.size();
    out.resize(maxCount);
    out.resize(at + ReadSystem(out.data() + at, maxCount - at));
}

bool LocalSerialPort::WaitForInput(SteadyTime deadline) {
    if (!Usable())
        return false;
    if (HeldInput() > 0)
        return true;
    // Only waits: the read that follows takes what came.
    const PollResult state = PollUntil(m_fd, POLLIN, deadline);
    if (state.gone || m_lost) {
        MarkLost();
        ReleaseDevice();
    }
    return state.readable && m_fd >= 0;
}

ByteString LocalSerialPort::ReadNormal(std::size_t count) {
    // Before the first wait only what the port holds: right after a command its reply
    // is seldom there yet, and the wait's poll tells without a read that finds nothing.
    bool waited = false;
    return ReadNormalMode(
        count,
        [this, &waited](ByteString& out, std::size_t max) { TakeBuffered(out, max, waited); },
        [this, &waited](std::chrono::steady_clock::time_point deadline) {
            WaitForInput(deadline);
            waited = true;
        },
        [this] { return Usable(); });
}

ByteString LocalSerialPort::ReadQuick(std::size_t count) {
    ByteString out;
    // What the system already holds counts as received: taken without waiting.
    TakeBuffered(out, count);
    if (out.empty() && Usable()) {
        WaitForInput(Steady::now() + milliseconds(1));
        TakeBuffered(out, count);
    }
    return out;
}

ByteString LocalSerialPort::Read(int maxCount) {
    m_foundEmpty = false;
    if (!Usable() || maxCount <= 0)
        return {};
    const auto count = static_cast<std::size_t>(maxCount);
    return m_mode == ReadMode::Quick ? ReadQuick(count) : ReadNormal(count);
}

std::chrono::milliseconds LocalSerialPort::SendAllowance(long long bytes) const {
    // Ten bits a byte on the line: start, eight data bits, stop.
    return milliseconds(1000) + milliseconds(bytes * 10000 / std::max(m_baud, 1));
}

int LocalSerialPort::Write(std::span<const Byte> bytes) {
    m_foundEmpty = false;
    if (!Usable() || bytes.empty())
        return 0;
    // A command in one call as a rule; what the system does not take at once waits for
    // room, as a blocking write would, up to the time the line needs for it.
    const auto deadline = Steady::now() + SendAllowance(static_cast<long long>(bytes.size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ProbeLoss();
            break;
        }
        if (Steady::now() >= deadline)
            break;
        const PollResult state = PollUntil(m_fd, POLLOUT, deadline);
        if (state.gone) {
            MarkLost();
            ReleaseDevice();
            break;
        }
    }
    return static_cast<int>(done);
}

void LocalSerialPort::Discard() {
    if (!Usable())
        return;
    // The engine looks at waiting input right before it discards: when that look found
    // the line empty a moment ago, looking again would only cost a call. Later than that,
    // or after anything else, it looks as usual.
    if (m_foundEmpty) {
        m_foundEmpty = false;
        if (HeldInput() == 0 && Steady::now() - m_foundEmptyAt < kEmptyLookValid)
            return;
    }
    // The usual case, nothing waiting, costs one non-blocking read instead of a flush
    // of both directions.
    if (HeldInput() == 0) {
        Byte stale[256];
        // Zero: nothing there (the line reads without a minimum count); a hang-up shows
        // as an error instead, and the next wait notices it.
        const ssize_t n = ::read(m_fd, stale, sizeof stale);
        if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return;
    }
    DropHeld();
    ::tcflush(m_fd, TCIOFLUSH);
    m_heldNoted = false;
    ResumeWatch();
}

void LocalSerialPort::Flush() {
    m_foundEmpty = false;
    if (!Usable())
        return;
    // Writes hand everything to the driver; wait, bounded, until it has sent its queue on
    // the wire. The deadline is set once from the first count, so a line that never
    // drains still ends the wait.
    const int baud = std::max(m_baud, 1);
    std::optional<SteadyTime> drainDeadline;
    for (;;) {
        if (!Usable())
            return;
        int queued = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return;
        if (!drainDeadline)
            drainDeadline = Steady::now() + SendAllowance(queued);
        if (Steady::now() >= *drainDeadline)
            return;
        const long long waitMs = std::clamp<long long>(queued * 10000LL / baud, 1, 50);
        std::this_thread::sleep_for(milliseconds(waitMs));
    }
}

void LocalSerialPort::SetDtr(bool on) {
    if (!Usable())
        return;
    const int line = TIOCM_DTR;
    ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

void LocalSerialPort::SetRts(bool on) {
    if (!Usable())
        return;
    const int line = TIOCM_RTS;
    ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

void LocalSerialPort::ResetLineErrorBaseline() {
    m_errorBaseline = {};
    serial_icounter_struct counts{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counts) == 0)
        TakeCounts(m_errorBaseline, counts);
}

unsigned LocalSerialPort::ReadAndClearLineErrors() {
    if (!Usable())
        return 0;
    unsigned errors = 0;
    // The driver keeps running counts; an error is a count that grew since last time.
    // Devices without counters (a pseudo-terminal) report none.
    serial_icounter_struct counts{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counts) == 0) {
        if (counts.buf_overrun != m_errorBaseline.bufOverrun)
            errors |= LineErrorRxOverflow;
        if (counts.overrun != m_errorBaseline.overrun)
            errors |= LineErrorOverrun;
        if (counts.parity != m_errorBaseline.parity)
            errors |= LineErrorParity;
        if (counts.frame != m_errorBaseline.frame)
            errors |= LineErrorFraming;
        if (counts.brk != m_errorBaseline.brk)
            errors |= LineErrorBreak;
        TakeCounts(m_errorBaseline, counts);
    }
    return errors;
}

void LocalSerialPort::ProbeLoss() {
    if (!Usable())
        return;
    if (PollUntil(m_fd, POLLIN, Steady::now()).gone) {
        MarkLost();
        ReleaseDevice();
    }
}

void LocalSerialPort::MarkLost() {
    if (!m_open || m_lost)
        return;
    m_lost = true;
    // A hung-up descriptor stays readable: the watch must not fire for ever.
    if (m_watching && m_watchOn) {
        m_watching->SetEnabled(false);
        m_watchOn = false;
    }
    if (m_lossNotifier && m_watch != nullptr) {
        m_watch->Later([self = std::weak_ptr<LocalSerialPort*>(m_self)] {
            const std::shared_ptr<LocalSerialPort*> alive = self.lock();
            if (!alive)
                return;
            LocalSerialPort& port = **alive;
            if (port.m_open && port.m_lost && !port.m_lossReported && port.m_lossNotifier)
                port.m_lossNotifier();
        });
    }
}

bool LocalSerialPort::TakeDeviceLost() {
    if (!m_open)
        return false;
    if (!m_lost)
        ProbeLoss();
    if (!m_lost || m_lossReported)
        return false;
    m_lossReported = true;
    ReleaseDevice();
    return true;
}

} // namespace q7
