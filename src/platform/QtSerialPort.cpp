#include "platform/QtSerialPort.h"

#include "platform/NormalRead.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <linux/serial.h>
#endif

namespace q7 {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A run of failed reads with no byte in between means the far end is gone even when
// the descriptor shows no hang-up (a read that returns 0 leaves a stale errno behind).
constexpr int kReadErrorsForLoss = 20;
// Normal mode: 300 ms of silence between two bytes ends a read.

std::string SystemText(int error) {
    return std::strerror(error);
}

#if defined(Q_OS_UNIX)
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
#endif

#if defined(Q_OS_LINUX)
// The driver's running error counts, kept to see which of them grew.
template <typename Counts> void TakeCounts(Counts& to, const serial_icounter_struct& from) {
    to.frame = from.frame;
    to.overrun = from.overrun;
    to.parity = from.parity;
    to.brk = from.brk;
    to.bufOverrun = from.buf_overrun;
}
#endif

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
    std::string text = SystemText(error);
#if defined(Q_OS_UNIX)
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
#else
    (void)location;
#endif
    return text;
}

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::OnError);
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPort::NoteHeldInput);
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPort::NoticeInput);
    // The event loop moves input into the port's buffer whenever it runs; beyond the
    // cap it stops, and a device that keeps sending waits in the system (a pipe's
    // writer blocks, a line's driver counts what it had to drop).
    m_port.setReadBufferSize(static_cast<qint64>(kMaxHeldInput));
}

QtSerialPort::~QtSerialPort() {
    if (m_port.isOpen())
        m_port.close();
}

int QtSerialPort::Descriptor() const {
#if defined(Q_OS_UNIX)
    return m_port.isOpen() ? static_cast<int>(m_port.handle()) : -1;
#else
    return -1;
#endif
}

namespace {

// Many USB serial adapters hand received bytes on only every 16 ms, which caps every
// exchange of short blocks and acknowledgements; their drivers drop that delay with the
// low-latency flag. Returns the log text when the flag was set; ports that have no such
// setting (pseudo-terminals, most built-in UARTs) give nothing.
std::string SetLowLatency([[maybe_unused]] int fd, [[maybe_unused]] const std::string& location) {
#if defined(Q_OS_LINUX)
    serial_struct serial{};
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return {};
    if ((serial.flags & ASYNC_LOW_LATENCY) != 0)
        return {};
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &serial) != 0)
        return {};
    return "Low latency set on " + location + ": received bytes are passed on at once";
#else
    return {};
#endif
}

} // namespace

Status QtSerialPort::Open(const std::string& name) {
    if (m_open)
        Close();
    m_openNote.clear();
    const std::string location = SerialLocation(name);

#if defined(Q_OS_UNIX)
    // Ask the system first, so a missing device or a denied access comes back with
    // its own error number rather than a toolkit category.
    struct stat st {};
    if (::stat(location.c_str(), &st) != 0) {
        const int error = errno;
        return Fail(OpenErrorText(error, location), error);
    }
    if (::access(location.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        return Fail(OpenErrorText(error, location), error);
    }
#endif

    m_port.setPortName(QString::fromStdString(location));
    errno = 0;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const int systemError = errno;
        const QString qtText = m_port.errorString();
        int error = 0;
        if (systemError != 0 && qtText == QString::fromLocal8Bit(std::strerror(systemError))) {
            error = systemError;
        } else {
            switch (m_port.error()) {
            case QSerialPort::DeviceNotFoundError:
                error = ENOENT;
                break;
            case QSerialPort::PermissionError:
                // Access was granted above, so this is the lock of another user.
                error = EBUSY;
                break;
            default:
                error = systemError != 0 ? systemError : EIO;
                break;
            }
        }
        m_port.clearError();
        return Fail(OpenErrorText(error, location), error);
    }

    m_open = true;
    m_lost = false;
    m_lossReported = false;
    m_readErrors = 0;
    m_mode = ReadMode::Normal;
    m_baud = static_cast<int>(m_port.baudRate());
    m_heldNoted = false;
    ResetLineErrorBaseline();
    m_port.clearError();
    m_openNote = SetLowLatency(Descriptor(), location);
    return Success();
}

void QtSerialPort::Close() {
    ReleaseDevice();
    m_open = false;
    m_lost = false;
    m_lossReported = false;
    m_readErrors = 0;
    m_baud = 0;
    m_mode = ReadMode::Normal;
}

void QtSerialPort::ReleaseDevice() {
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool QtSerialPort::Usable() const {
    return m_open && !m_lost && m_port.isOpen();
}

bool QtSerialPort::ReadSettings() {
    if (!Usable())
        return false;
#if defined(Q_OS_UNIX)
    termios tio{};
    return ::tcgetattr(Descriptor(), &tio) == 0;
#else
    return true;
#endif
}

bool QtSerialPort::WriteSettings(int baud) {
    if (!Usable() || baud <= 0)
        return false;
    const bool ok = m_port.setBaudRate(baud) && m_port.setDataBits(QSerialPort::Data8) &&
                    m_port.setParity(QSerialPort::NoParity) &&
                    m_port.setStopBits(QSerialPort::OneStop) &&
                    m_port.setFlowControl(QSerialPort::NoFlowControl);
#if defined(Q_OS_UNIX)
    if (ok) {
        // Binary and transparent: no software flow control, no parity marking, no
        // stripping or mapping of bytes.
        termios tio{};
        const int fd = Descriptor();
        if (::tcgetattr(fd, &tio) == 0) {
            tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | ISTRIP |
                                                  IGNCR | ICRNL | INLCR | BRKINT);
            tio.c_cflag |= CLOCAL | CREAD;
            tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
    }
#endif
    // Modem lines are held on; a pseudo-terminal has none, which is not an error.
    SetDtr(true);
    SetRts(true);
    m_port.clearError();
    if (ok)
        m_baud = baud;
    return ok;
}

void QtSerialPort::NoteHeldInput() {
    const qint64 held = m_port.bytesAvailable();
    if (!m_heldNoted && held >= static_cast<qint64>(kMaxHeldInput)) {
        m_heldNoted = true;
        if (m_notice)
            m_notice(HeldInputFullText(kMaxHeldInput));
    } else if (m_heldNoted && held < static_cast<qint64>(kMaxHeldInput / 2)) {
        m_heldNoted = false; // said again the next time it fills up
    }
}

void QtSerialPort::NoticeInput() {
    // readyRead also fires inside a transaction's event passes: the owner decides when
    // it is idle. Many arrivals before the owner got round to it are one notice.
    if (!m_inputNotifier || m_inputNoticePending)
        return;
    m_inputNoticePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_inputNoticePending = false;
            if (Usable() && m_inputNotifier)
                m_inputNotifier();
        },
        Qt::QueuedConnection);
}

ByteString QtSerialPort::TakeWaiting(std::size_t maxCount) {
    ByteString out;
    if (!Usable() || maxCount == 0)
        return out;
    TakeBuffered(out, maxCount, false);
#if defined(Q_OS_UNIX)
    // Then what the system holds, a chunk at a time: the descriptor is non-blocking, so
    // an empty line ends the loop at once.
    Byte chunk[4096];
    while (out.size() < maxCount) {
        const std::size_t want = std::min(sizeof chunk, maxCount - out.size());
        const ssize_t n = ::read(Descriptor(), chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // nothing more now; a hang-up is left to the next wait to notice
        out.insert(out.end(), chunk, chunk + n);
        m_readErrors = 0;
    }
#endif
    return out;
}

std::optional<ModemLines> QtSerialPort::ReadModemLines() {
    if (!Usable())
        return std::nullopt;
#if defined(Q_OS_UNIX)
    // A pseudo-terminal has no modem lines and refuses the request.
    int bits = 0;
    if (::ioctl(Descriptor(), TIOCMGET, &bits) != 0)
        return std::nullopt;
    return ModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0,
                      (bits & TIOCM_RNG) != 0};
#else
    return std::nullopt;
#endif
}

void QtSerialPort::TakeBuffered(ByteString& out, std::size_t maxCount, bool fromSystem) {
    if (out.size() >= maxCount || !m_port.isOpen())
        return;
    // What the event loop moved into the port's buffer came first.
    const qint64 available = m_port.bytesAvailable();
    if (available > 0) {
        const std::size_t want =
            std::min(maxCount - out.size(), static_cast<std::size_t>(available));
        const std::size_t at = out.size();
        out.resize(at + want);
        const qint64 got =
            m_port.read(reinterpret_cast<char*>(out.data() + at), static_cast<qint64>(want));
        out.resize(at + static_cast<std::size_t>(std::max<qint64>(got, 0)));
        if (got > 0)
            m_readErrors = 0;
        if (out.size() >= maxCount || m_port.bytesAvailable() > 0)
            return;
    }
    if (!fromSystem)
        return;
#if defined(Q_OS_UNIX)
    // Then straight from the descriptor (it is non-blocking), no more than was asked
    // for: the rest stays with the system, and one read costs one call.
    const std::size_t at = out.size();
    out.resize(maxCount);
    const ssize_t got = ::read(Descriptor(), out.data() + at, maxCount - at);
    out.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got > 0)
        m_readErrors = 0;
#endif
}

bool QtSerialPort::WaitForInput(SteadyTime deadline) {
    if (!Usable())
        return false;
    if (m_port.bytesAvailable() > 0)
        return true;
#if defined(Q_OS_UNIX)
    // Only waits: the read that follows takes what came.
    const PollResult state = PollUntil(Descriptor(), POLLIN, deadline);
    if (state.gone || m_lost) {
        MarkLost();
        ReleaseDevice();
    }
    return state.readable && m_port.isOpen();
#else
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Steady::now()).count();
    m_port.waitForReadyRead(static_cast<int>(std::max<long long>(left, 0)));
    return m_port.bytesAvailable() > 0;
#endif
}

ByteString QtSerialPort::ReadNormal(std::size_t count) {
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

ByteString QtSerialPort::ReadQuick(std::size_t count) {
    ByteString out;
    // What the system already holds counts as received: taken without waiting.
    TakeBuffered(out, count);
    if (out.empty() && Usable()) {
        WaitForInput(Steady::now() + milliseconds(1));
        TakeBuffered(out, count);
    }
    return out;
}

ByteString QtSerialPort::Read(int maxCount) {
    if (!Usable() || maxCount <= 0)
        return {};
    const auto count = static_cast<std::size_t>(maxCount);
    return m_mode == ReadMode::Quick ? ReadQuick(count) : ReadNormal(count);
}

std::chrono::milliseconds QtSerialPort::SendAllowance(long long bytes) const {
    // Ten bits a byte on the line: start, eight data bits, stop.
    return milliseconds(1000) + milliseconds(bytes * 10000 / std::max(m_baud, 1));
}

bool QtSerialPort::HandOverQueued(long long bytes) {
    const auto deadline = Steady::now() + SendAllowance(bytes);
    while (Usable() && m_port.bytesToWrite() > 0 && Steady::now() < deadline) {
#if defined(Q_OS_UNIX)
        const PollResult state = PollUntil(Descriptor(), POLLOUT, deadline);
        if (state.gone) {
            MarkLost();
            ReleaseDevice();
            return false;
        }
        if (state.writable)
            m_port.flush();
#else
        m_port.waitForBytesWritten(10);
#endif
    }
    return true;
}

int QtSerialPort::Write(std::span<const Byte> bytes) {
    if (!Usable() || bytes.empty())
        return 0;
#if defined(Q_OS_UNIX)
    // Nothing queued in the port: straight to the descriptor, a command in one call
    // as a rule. What the system does not take at once waits for room below.
    if (m_port.bytesToWrite() == 0) {
        const int fd = Descriptor();
        const auto deadline = Steady::now() + SendAllowance(static_cast<long long>(bytes.size()));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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
            const PollResult state = PollUntil(fd, POLLOUT, deadline);
            if (state.gone) {
                MarkLost();
                ReleaseDevice();
                break;
            }
        }
        return static_cast<int>(done);
    }
#endif
    const qint64 queued = m_port.write(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qint64>(bytes.size()));
    if (queued < 0) {
        ProbeLoss();
        return 0;
    }
    // Hand everything over to the system before returning, as a blocking write would.
    HandOverQueued(static_cast<long long>(bytes.size()));
    const qint64 left = m_port.isOpen() ? m_port.bytesToWrite() : queued;
    return static_cast<int>(std::max<qint64>(queued - left, 0));
}

void QtSerialPort::Discard() {
    if (!Usable())
        return;
#if defined(Q_OS_UNIX)
    // The usual case, nothing waiting and nothing queued, costs one non-blocking read
    // instead of a flush of both directions.
    if (m_port.bytesAvailable() == 0 && m_port.bytesToWrite() == 0) {
        Byte stale[256];
        // Zero: nothing there (the port reads without a minimum count); a hang-up
        // shows as an error instead, and the next wait notices it.
        const ssize_t n = ::read(Descriptor(), stale, sizeof stale);
        if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return;
    }
#endif
    m_port.clear(QSerialPort::AllDirections);
    m_port.clearError();
}

void QtSerialPort::Flush() {
    if (!Usable())
        return;
    if (!HandOverQueued(static_cast<long long>(m_port.bytesToWrite())))
        return;
#if defined(Q_OS_UNIX)
    // Then wait, bounded, until the driver has sent its queue on the wire. The deadline
    // is set once from the first count, so a line that never drains (flow control held
    // off) still ends the wait.
    const int baud = std::max(m_baud, 1);
    std::optional<SteadyTime> drainDeadline;
    for (;;) {
        if (!Usable())
            return;
        int queued = 0;
        if (::ioctl(Descriptor(), TIOCOUTQ, &queued) != 0 || queued <= 0)
            return;
        if (!drainDeadline)
            drainDeadline = Steady::now() + SendAllowance(queued);
        if (Steady::now() >= *drainDeadline)
            return;
        const long long waitMs = std::clamp<long long>(queued * 10000LL / baud, 1, 50);
        std::this_thread::sleep_for(milliseconds(waitMs));
    }
#endif
}

void QtSerialPort::SetDtr(bool on) {
    if (!Usable())
        return;
    m_port.setDataTerminalReady(on);
    m_port.clearError();
}

void QtSerialPort::SetRts(bool on) {
    if (!Usable())
        return;
    m_port.setRequestToSend(on);
    m_port.clearError();
}

void QtSerialPort::ResetLineErrorBaseline() {
    m_errorBaseline = {};
#if defined(Q_OS_LINUX)
    serial_icounter_struct counts{};
    if (::ioctl(Descriptor(), TIOCGICOUNT, &counts) == 0) {
        TakeCounts(m_errorBaseline, counts);
    }
#endif
}

unsigned QtSerialPort::ReadAndClearLineErrors() {
    if (!Usable())
        return 0;
    unsigned errors = 0;
#if defined(Q_OS_LINUX)
    // The driver keeps running counts; an error is a count that grew since last time.
    // Devices without counters (a pseudo-terminal) report none.
    serial_icounter_struct counts{};
    if (::ioctl(Descriptor(), TIOCGICOUNT, &counts) == 0) {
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
#endif
    return errors;
}

void QtSerialPort::ProbeLoss() {
    if (!Usable())
        return;
#if defined(Q_OS_UNIX)
    if (PollUntil(Descriptor(), POLLIN, Steady::now()).gone) {
        MarkLost();
        ReleaseDevice();
    }
#endif
}

void QtSerialPort::MarkLost() {
    if (!m_open || m_lost)
        return;
    m_lost = true;
    if (m_lossNotifier) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_open && m_lost && !m_lossReported && m_lossNotifier)
                    m_lossNotifier();
            },
            Qt::QueuedConnection);
    }
}

bool QtSerialPort::TakeDeviceLost() {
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

void QtSerialPort::OnError(QSerialPort::SerialPortError error) {
    if (!m_open || m_lost)
        return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        ++m_readErrors;
        bool gone = m_readErrors >= kReadErrorsForLoss;
#if defined(Q_OS_UNIX)
        if (!gone)
            gone = PollUntil(Descriptor(), POLLIN, Steady::now()).gone;
#endif
        if (gone) {
            MarkLost();
            // Not closed here: this runs inside the port's own notification. The
            // device is let go after it returns.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_lost)
                        ReleaseDevice();
                },
                Qt::QueuedConnection);
        }
    }
}

} // namespace q7
