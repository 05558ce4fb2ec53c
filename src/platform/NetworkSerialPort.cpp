#include "platform/NetworkSerialPort.h"

#include "platform/NormalRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace q7 {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A host that does not answer the connection at all.
constexpr milliseconds kConnectTimeout{5000};
// How long the server has to accept COM-PORT-OPTION and to confirm a rate.
constexpr milliseconds kNegotiationTimeout{2000};
// Normal mode: 300 ms of silence between two bytes ends a read.
// What arrives while nobody reads is kept up to this much, as a device's buffer would.
constexpr std::size_t kMaxBuffered = 1u << 20;
// One drain of the socket takes at most this much, or this long: a serial line behind a
// bridge never delivers that without a pause.
constexpr std::size_t kDrainBytes = 1u << 20;
constexpr milliseconds kDrainTime{200};
// At the open, a peer that starts sending at once is given this long to show whether it
// ever pauses.
constexpr milliseconds kOpenQuietWait{50};
constexpr milliseconds kOpenGapWait{5};

// poll() on one descriptor until `deadline`; the returned events, 0 on a time-out.
short PollUntil(int fd, short events, Steady::time_point deadline) {
    const auto left = std::max(Steady::duration::zero(), deadline - Steady::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    pollfd pfd{fd, events, 0};
    const int n = ::ppoll(&pfd, 1, &ts, nullptr);
    return n > 0 ? pfd.revents : 0;
}

// Connects to one resolved address within the deadline; the socket or -1 with errno.
int ConnectTo(const addrinfo& ai, Steady::time_point deadline) {
    const int fd =
        ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        const short revents = PollUntil(fd, POLLOUT, deadline);
        int error = 0;
        socklen_t length = sizeof error;
        if (revents == 0)
            error = ETIMEDOUT;
        else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0) {
            ::close(fd);
            errno = error;
            return -1;
        }
    }
    // Commands are a few bytes each: send them at once, not gathered.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

NetworkSerialPort::NetworkSerialPort() : m_self(std::make_shared<NetworkSerialPort*>(this)) {}

NetworkSerialPort::~NetworkSerialPort() {
    ReleaseSocket();
}

Status NetworkSerialPort::Open(const std::string& name) {
    if (m_open)
        Close();
    const Result<NetworkAddress> address = ParseNetworkAddress(name);
    if (!address) {
        return Fail(address.Message(), EINVAL);
    }
    m_scheme = address->scheme;
    const bool v6 = address->host.find(':') != std::string::npos;
    m_where =
        (v6 ? "[" + address->host + "]" : address->host) + ":" + std::to_string(address->port);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address->port);
    if (const int rc = ::getaddrinfo(address->host.c_str(), service.c_str(), &hints, &found);
        rc != 0) {
        return Fail("cannot find the host " + address->host + ": " + ::gai_strerror(rc),
                    EHOSTUNREACH);
    }
    const auto deadline = Steady::now() + kConnectTimeout;
    int error = ECONNREFUSED;
    for (const addrinfo* ai = found; ai != nullptr && m_fd < 0; ai = ai->ai_next) {
        m_fd = ConnectTo(*ai, deadline);
        if (m_fd < 0)
            error = errno;
    }
    ::freeaddrinfo(found);
    if (m_fd < 0) {
        return Fail("cannot connect to " + m_where + ": " + std::strerror(error), error);
    }

    m_open = true;
    m_lost = false;
    m_lossReported = false;
    m_mode = ReadMode::Normal;
    m_baud = 0;
    m_input.clear();
    m_overflow = 0;
    m_protocol = ComPortProtocol{};

    if (m_scheme == PortScheme::Rfc2217) {
        const auto until = Steady::now() + kNegotiationTimeout;
        bool sent = SendRaw(ComPortProtocol::Greeting(), until);
        while (sent && Usable() && !m_protocol.ComPortAccepted() && Steady::now() < until)
            Pump(until);
        if (!m_protocol.ComPortAccepted().value_or(false)) {
            std::string why = !Usable() ? m_where + " closed the connection"
                              : m_protocol.ComPortAccepted()
                                  ? m_where +
                                        " refused the serial port options (RFC 2217); for "
                                        "a raw bridge use tcp://" +
                                        m_where
                                  : m_where +
                                        " did not answer the offer of the serial port "
                                        "options (RFC 2217); for a raw bridge use tcp://" +
                                        m_where;
            Close();
            return Fail(std::move(why), EPROTONOSUPPORT);
        }
        // Only the errors and the modem lines are worth a notification: the carrier for a
        // device that went away, all four for the status bar.
        const Byte lineMask[] = {kLineStateBreak | kLineStateFraming | kLineStateParity |
                                 kLineStateOverrun};
        const Byte modemMask[] = {kModemStateCarrier | kModemStateRing | kModemStateDsr |
                                  kModemStateCts | kModemStateCarrierDelta};
        ByteString setup = ComPortProtocol::Command(ComPortCommand::SetLineStateMask, lineMask);
        const ByteString modem =
            ComPortProtocol::Command(ComPortCommand::SetModemStateMask, modemMask);
        setup.insert(setup.end(), modem.begin(), modem.end());
        SendRaw(setup, Steady::now() + kNegotiationTimeout);
    }
    if (!Usable()) {
        Close();
        return Fail(m_where + " closed the connection", ECONNRESET);
    }
    // A port server sends nothing unasked, or a short banner; one that floods the
    // connection is not a serial line and would starve every read.
    if (FloodsAtOpen()) {
        Close();
        return Fail(m_where + " sends without a pause, faster than a serial line: not a serial "
                              "port server",
                    EPROTO);
    }
    m_input.clear(); // a banner is not the module's
    m_overflow = 0;
    if (m_watch != nullptr)
        m_watching = m_watch->Watch(m_fd, [this] { OnReadable(); });
    return Success();
}

void NetworkSerialPort::Close() {
    ReleaseSocket();
    m_open = false;
    m_lost = false;
    m_lossReported = false;
    m_mode = ReadMode::Normal;
    m_baud = 0;
    m_input.clear();
}

void NetworkSerialPort::DropWatch() {
    m_watching.reset();
}

void NetworkSerialPort::ReleaseSocket() {
    m_foundEmpty = false;
    DropWatch();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool NetworkSerialPort::ReadSettings() {
    return Usable();
}

bool NetworkSerialPort::WriteSettings(int baud) {
    m_foundEmpty = false;
    if (!Usable() || baud <= 0)
        return false;
    if (m_scheme == PortScheme::Tcp) {
        m_baud = baud;
        return true;
    }
    const unsigned reportsBefore = m_protocol.BaudReports();
    const Byte eight[] = {8};
    const Byte noParity[] = {1};
    const Byte oneStop[] = {1};
    ByteString settings = ComPortProtocol::SetBaudRate(static_cast<std::uint32_t>(baud));
    for (const ByteString& part : {ComPortProtocol::Command(ComPortCommand::SetDataSize, eight),
                                   ComPortProtocol::Command(ComPortCommand::SetParity, noParity),
                                   ComPortProtocol::Command(ComPortCommand::SetStopSize, oneStop),
                                   ComPortProtocol::Control(ComPortControl::NoFlowControl),
                                   ComPortProtocol::Control(ComPortControl::DtrOn),
                                   ComPortProtocol::Control(ComPortControl::RtsOn)})
        settings.insert(settings.end(), part.begin(), part.end());
    const auto until = Steady::now() + kNegotiationTimeout;
    if (!SendRaw(settings, until))
        return false;
    // The server reports the rate it set: the one asked for, or the one it kept.
    while (Usable() && m_protocol.BaudReports() == reportsBefore && Steady::now() < until)
        Pump(until);
    if (m_protocol.BaudReports() == reportsBefore ||
        m_protocol.ReportedBaud() != static_cast<std::uint32_t>(baud))
        return false;
    m_baud = baud;
    return true;
}

std::string NetworkSerialPort::FixedSpeedReason() const {
    if (m_scheme != PortScheme::Tcp || !m_open)
        return {};
    return "tcp://" + m_where +
           " is a raw bridge whose line runs at its own speed (an rfc2217:// port can change "
           "it)";
}

void NetworkSerialPort::MarkLost() {
    if (!m_open || m_lost)
        return;
    m_lost = true;
    DropWatch(); // a closed socket stays readable: it must not fire for ever
    if (m_lossNotifier && m_watch != nullptr) {
        m_watch->Later([self = std::weak_ptr<NetworkSerialPort*>(m_self)] {
            const std::shared_ptr<NetworkSerialPort*> alive = self.lock();
            if (!alive)
                return;
            NetworkSerialPort& port = **alive;
            if (port.m_open && port.m_lost && !port.m_lossReported && port.m_lossNotifier)
                port.m_lossNotifier();
        });
    }
}

std::size_t NetworkSerialPort::Pump(Steady::time_point deadline) {
    if (!Usable())
        return 0;
    const short revents = PollUntil(m_fd, POLLIN, deadline);
    if (revents == 0)
        return 0;
    Byte chunk[16384];
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        MarkLost(); // the far end closed, or the connection broke
        return 0;
    }
    if (n < 0)
        return 0;
    // Acknowledge at once: a server that gathers small writes (Nagle) holds its next
    // reply until then, and a delayed acknowledgement would cost it tens of ms.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    ByteString answer;
    if (m_scheme == PortScheme::Rfc2217)
        m_protocol.Receive(std::span<const Byte>(chunk, static_cast<std::size_t>(n)), m_input,
                           answer);
    else
        m_input.insert(m_input.end(), chunk, chunk + n);
    if (m_input.size() > kMaxBuffered) {
        m_input.erase(m_input.begin(),
                      m_input.begin() + static_cast<long>(m_input.size() - kMaxBuffered));
        m_overflow |= LineErrorRxOverflow;
    }
    if (!answer.empty())
        SendRaw(answer, Steady::now() + kNegotiationTimeout);
    if (m_protocol.CarrierLost())
        MarkLost();
    return static_cast<std::size_t>(n);
}

bool NetworkSerialPort::FloodsAtOpen() {
    const auto start = Steady::now();
    auto deadline = start + kOpenQuietWait;
    std::size_t taken = 0;
    for (;;) {
        if (PollUntil(m_fd, POLLIN, deadline) == 0)
            return false;
        // A peer that closed is left for the first command to find, as at any time.
        Byte peek = 0;
        if (::recv(m_fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
            return false;
        const std::size_t n = Pump(Steady::now());
        if (n == 0)
            return false;
        taken += n;
        // More than any serial line delivers in that time (4 Mbaud gives 80 KB); a
        // line that streams at its own speed is no flood and is left to the reads.
        if (taken >= kDrainBytes)
            return true;
        if (Steady::now() - start >= kDrainTime)
            return false;
        deadline = Steady::now() + kOpenGapWait;
    }
}

bool NetworkSerialPort::Drain(Steady::time_point firstDeadline) {
    const auto start = Steady::now();
    std::size_t taken = Pump(firstDeadline);
    if (taken == 0)
        return true;
    while (const std::size_t n = Pump(Steady::now())) {
        taken += n;
        if (taken >= kDrainBytes || Steady::now() - start >= kDrainTime) {
            m_overflow |= LineErrorRxOverflow;
            return false;
        }
    }
    return true;
}

bool NetworkSerialPort::SendRaw(std::span<const Byte> bytes, Steady::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size() && Usable()) {
        const ssize_t n =
            ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            MarkLost();
            return false;
        }
        if (Steady::now() >= deadline)
            return false;
        if (PollUntil(m_fd, POLLOUT, deadline) & (POLLHUP | POLLERR)) {
            MarkLost();
            return false;
        }
    }
    return sent == bytes.size();
}

std::chrono::milliseconds NetworkSerialPort::SendAllowance(long long bytes) const {
    // Ten bits a byte on the line behind the bridge, plus a second.
    return milliseconds(1000) + milliseconds(bytes * 10000 / std::max(m_baud, 1));
}

int NetworkSerialPort::Write(std::span<const Byte> bytes) {
    m_foundEmpty = false;
    if (!Usable() || bytes.empty())
        return 0;
    const auto deadline = Steady::now() + SendAllowance(static_cast<long long>(bytes.size()));
    if (m_scheme == PortScheme::Tcp)
        return SendRaw(bytes, deadline) ? static_cast<int>(bytes.size()) : 0;
    ByteString encoded;
    ComPortProtocol::AppendData(encoded, bytes);
    return SendRaw(encoded, deadline) ? static_cast<int>(bytes.size()) : 0;
}

void NetworkSerialPort::TakeBuffered(ByteString& out, std::size_t maxCount) {
    if (out.size() >= maxCount || m_input.empty())
        return;
    const std::size_t take = std::min(maxCount - out.size(), m_input.size());
    out.insert(out.end(), m_input.begin(), m_input.begin() + static_cast<long>(take));
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<long>(take));
}

ByteString NetworkSerialPort::ReadNormal(std::size_t count) {
    return ReadNormalMode(
        count, [this](ByteString& out, std::size_t max) { TakeBuffered(out, max); },
        [this](std::chrono::steady_clock::time_point deadline) { Pump(deadline); },
        [this] { return Usable(); });
}

ByteString NetworkSerialPort::ReadQuick(std::size_t count) {
    ByteString out;
    // What the socket already holds counts as received.
    Drain(Steady::now());
    TakeBuffered(out, count);
    if (out.empty() && Usable()) {
        const auto until = Steady::now() + milliseconds(1);
        while (m_input.empty() && Usable() && Steady::now() < until)
            Pump(until);
        TakeBuffered(out, count);
    }
    return out;
}

ByteString NetworkSerialPort::Read(int maxCount) {
    m_foundEmpty = false;
    if (!Usable() || maxCount <= 0)
        return {};
    const auto count = static_cast<std::size_t>(maxCount);
    return m_mode == ReadMode::Quick ? ReadQuick(count) : ReadNormal(count);
}

void NetworkSerialPort::Discard() {
    if (!Usable())
        return;
    // As the local port: right after a look that found nothing, looking again would only
    // cost a call.
    if (m_foundEmpty) {
        m_foundEmpty = false;
        if (m_input.empty() && Steady::now() - m_foundEmptyAt < kEmptyLookValid)
            return;
    }
    Drain(Steady::now());
    const bool stale = !m_input.empty();
    m_input.clear();
    // Stale input here means more of it may wait at the server: have it dropped there too.
    // Only then: the server takes tens of milliseconds over a purge, and sendcmd discards
    // before every command.
    if (stale && m_scheme == PortScheme::Rfc2217) {
        const Byte receive[] = {static_cast<Byte>(ComPortPurge::ServerReceive)};
        SendRaw(ComPortProtocol::Command(ComPortCommand::PurgeData, receive),
                Steady::now() + kNegotiationTimeout);
    }
}

void NetworkSerialPort::Flush() {
    m_foundEmpty = false;
    if (!Usable())
        return;
    // Writes already handed everything to the socket; wait until it has sent it too.
    // Not until the peer acknowledged it: a peer that delays its acknowledgements
    // would add tens of milliseconds to every flush.
    std::optional<Steady::time_point> deadline;
    for (;;) {
        int unsent = 0;
        if (!Usable() || ::ioctl(m_fd, SIOCOUTQNSD, &unsent) != 0 || unsent <= 0)
            return;
        if (!deadline)
            deadline = Steady::now() + SendAllowance(unsent);
        if (Steady::now() >= *deadline)
            return;
        std::this_thread::sleep_for(milliseconds(1));
    }
}

void NetworkSerialPort::SetDtr(bool on) {
    m_foundEmpty = false;
    if (!Usable() || m_scheme != PortScheme::Rfc2217)
        return;
    SendRaw(ComPortProtocol::Control(on ? ComPortControl::DtrOn : ComPortControl::DtrOff),
            Steady::now() + kNegotiationTimeout);
}

void NetworkSerialPort::SetRts(bool on) {
    m_foundEmpty = false;
    if (!Usable() || m_scheme != PortScheme::Rfc2217)
        return;
    SendRaw(ComPortProtocol::Control(on ? ComPortControl::RtsOn : ComPortControl::RtsOff),
            Steady::now() + kNegotiationTimeout);
}

unsigned NetworkSerialPort::ReadAndClearLineErrors() {
    if (!Usable())
        return 0;
    Drain(Steady::now());
    const unsigned errors = m_protocol.TakeLineErrors() | m_overflow;
    m_overflow = 0;
    return errors;
}

bool NetworkSerialPort::TakeDeviceLost() {
    if (!m_open)
        return false;
    if (!m_lost)
        Drain(Steady::now());
    if (!m_lost || m_lossReported)
        return false;
    m_lossReported = true;
    ReleaseSocket();
    return true;
}

void NetworkSerialPort::OnReadable() {
    m_foundEmpty = false;
    // Idle input (a late reply, a notification, the far end closing): taken into the
    // buffer now, so a dropped connection is noticed without waiting for a command.
    if (Usable())
        Pump(Steady::now());
    // Line data nobody has read: the owner decides whether it is idle. One notice
    // stands for every arrival until it has run.
    if (Usable() && !m_input.empty())
        m_inputNotice.Post(m_watch, [this] { return Usable(); });
}

ByteString NetworkSerialPort::TakeWaiting(std::size_t maxCount) {
    ByteString out;
    m_foundEmpty = false;
    if (!Usable() || maxCount == 0)
        return out;
    Drain(Steady::now());
    if (Usable() && m_input.empty()) {
        m_foundEmpty = true;
        m_foundEmptyAt = Steady::now();
    }
    TakeBuffered(out, maxCount);
    return out;
}

std::optional<ModemLines> NetworkSerialPort::ReadModemLines() {
    if (!Usable() || m_scheme != PortScheme::Rfc2217)
        return std::nullopt;
    const std::optional<Byte> state = m_protocol.ModemState();
    if (!state)
        return std::nullopt;
    return ModemLines{(*state & kModemStateCts) != 0, (*state & kModemStateDsr) != 0,
                      (*state & kModemStateCarrier) != 0, (*state & kModemStateRing) != 0};
}

} // namespace q7
