/*
 * Carries request lines in and reply lines out over non-blocking sockets, for a caller that runs
 * its own poll loop. The caller polls the descriptors, hands a ready listener to Accept, takes
 * whole lines from Read and answers with Reply; Flush sends what was left over once the client can
 * be written to. The buffers m_in and m_out belong to the current client and are emptied by Drop,
 * so nothing passes from one client to the next.
 */
#include "ControlSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace q7emu {
namespace {

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

// No valid JSON starts with a NUL byte, so no valid request equals this marker. The NUL is built
// apart because a literal starting with one would convert to an empty string.
const std::string ControlSocket::kTooLong = std::string(1, '\0') + "too long";

ControlSocket::~ControlSocket() {
    Drop();
    if (m_tcp >= 0)
        ::close(m_tcp);
    if (m_unix >= 0)
        ::close(m_unix);
    // Only our own socket: another emulator may have taken the name meanwhile.
    struct stat st {};
    if (!m_path.empty() && ::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_ino == m_inode)
        ::unlink(m_path.c_str());
}

q7::Status ControlSocket::ListenUnix(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a terminating zero, which the zeroed address supplies: a
    // 108-byte sun_path takes 107 characters.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return q7::Fail("--control: the socket path must have 1 to " +
                        std::to_string(sizeof address.sun_path - 1) + " characters");
    std::memcpy(address.sun_path, path.data(), path.size());
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return q7::Fail(SystemError("cannot make the control socket"));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            ::close(fd);
            return q7::Fail(path + " exists and is not a socket; not replacing it");
        }
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A connection that succeeds proves someone still listens. A socket file left by a dead
        // process refuses it, and the file is then removed, as bind fails on an existing name.
        const bool live = probe >= 0 && ::connect(probe, raw, sizeof address) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live) {
            ::close(fd);
            return q7::Fail(path + " is in use by another emulator");
        }
        ::unlink(path.c_str());
    }
    // Owner only from the start: the socket drives the module.
    const mode_t oldMask = ::umask(0077);
    const int bound = ::bind(fd, raw, sizeof address);
    ::umask(oldMask);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        // The message is made before close, which could change errno.
        const std::string message = SystemError("cannot listen on " + path);
        ::close(fd);
        return q7::Fail(message);
    }
    if (::lstat(path.c_str(), &st) == 0)
        m_inode = st.st_ino;
    // Set only once listening has worked, so the destructor never removes a path this object did
    // not bind.
    m_unix = fd;
    m_path = path;
    return q7::Success();
}

q7::Status ControlSocket::ListenTcp(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return q7::Fail(SystemError("cannot make the control port"));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        const std::string message =
            SystemError("cannot listen on 127.0.0.1:" + std::to_string(port));
        ::close(fd);
        return q7::Fail(message);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Port 0 is replaced by the one the system picked, so the text is built from getsockname's
    // answer.
    m_tcpWhere = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    m_tcp = fd;
    return q7::Success();
}

void ControlSocket::Accept(int listenFd) {
    // If both listeners were ready in one poll, the first accepted wins and the other client stays
    // in the queue.
    if (m_client >= 0 || listenFd < 0)
        return;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return; // it gave up before we took it
    m_client = fd;
}

void ControlSocket::Drop() {
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
    m_in.clear();
    m_out.clear();
    m_skipping = false;
}

std::vector<std::string> ControlSocket::Read() {
    std::vector<std::string> lines;
    if (m_client < 0)
        return lines;
    char buffer[65536];
    const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
    // 0 is an orderly end. EAGAIN and EINTR only mean there is nothing now, and the client stays.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        Drop(); // the client left; what it half-sent goes with it
        return lines;
    }
    if (n < 0)
        return lines;
    std::size_t from = 0;
    const auto size = static_cast<std::size_t>(n);
    while (from < size) {
        const char* end = static_cast<const char*>(std::memchr(buffer + from, '\n', size - from));
        const std::size_t to = end ? static_cast<std::size_t>(end - buffer) : size;
        if (!m_skipping) {
            // A line may arrive in pieces: "a\nb" gives "a" and keeps "b", and a later "c\n"
            // completes "bc".
            m_in.append(buffer + from, to - from);
            if (m_in.size() > kMaxRequestBytes) {
                m_in.clear();
                m_skipping = true;
            }
        }
        if (!end)
            break;
        if (m_skipping)
            lines.push_back(kTooLong);
        else if (!m_in.empty() && m_in != "\r")
            lines.push_back(std::move(m_in));
        m_in.clear();
        m_skipping = false;
        from = to + 1;
    }
    return lines;
}

void ControlSocket::Reply(const std::string& line) {
    if (m_client < 0)
        return;
    m_out += line;
    m_out += '\n';
    Flush();
}

// Sends until the queue is empty or the socket is full; the rest stays queued and WantsWrite
// remains true. MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE. Other
// errors drop the client, so callers must not assume it is still there afterwards.
void ControlSocket::Flush() {
    while (m_client >= 0 && !m_out.empty()) {
        const ssize_t n = ::send(m_client, m_out.data(), m_out.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            Drop();
            return;
        }
        m_out.erase(0, static_cast<std::size_t>(n));
    }
}

void ControlSocket::Drain(int timeoutMs) {
    // Counts rounds of at most 10 ms each: 25 allows three. It ends early when the queue empties
    // or the client is dropped.
    for (int waited = 0; WantsWrite() && waited < timeoutMs; waited += 10) {
        pollfd fd{m_client, POLLOUT, 0};
        ::poll(&fd, 1, 10);
        Flush();
    }
}

} // namespace q7emu
