/*
 * Listens on a TCP address and exchanges bytes with one client at a time through non-blocking
 * sockets. Listen comes first; Accept then fills m_client and m_peer, which stay set until
 * Disconnect, called by Read and Write when the host has left or the socket fails. The listening
 * socket stays open meanwhile, so another host can be taken afterwards.
 */
#include "TcpHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace q7emu {

namespace {

std::string AddressText(const sockaddr_storage& address) {
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host,
                      sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    const bool v6 = address.ss_family == AF_INET6;
    // Brackets set an IPv6 address, which has colons of its own, apart from the port.
    return (v6 ? "[" : "") + std::string(host) + (v6 ? "]:" : ":") + port;
}

} // namespace

TcpHost::~TcpHost() {
    Disconnect();
    if (m_listen >= 0)
        ::close(m_listen);
}

q7::Status TcpHost::Listen(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found); rc != 0) {
        return q7::Fail("cannot listen on " + address + ": " + ::gai_strerror(rc));
    }
    int lastError = EADDRNOTAVAIL;
    // The first address that can be bound wins; lastError keeps the reason of the latest one that
    // could not.
    for (const addrinfo* ai = found; ai != nullptr && m_listen < 0; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                ai->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 2) != 0) {
            lastError = errno;
            ::close(fd);
            continue;
        }
        m_listen = fd;
    }
    ::freeaddrinfo(found);
    if (m_listen < 0) {
        return q7::Fail("cannot listen on " + address + ":" + service + ": " +
                        std::strerror(lastError));
    }
    // With port 0 the number is known only after bind, so the socket is asked.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    m_where = AddressText(bound);
    return q7::Success();
}

void TcpHost::Accept(std::string& note) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // Accepted and closed at once, so the second host does not sit waiting in the queue.
    if (m_client >= 0) {
        note = "TCP host " + AddressText(peer) + " turned away: " + m_peer + " is connected";
        ::close(fd);
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_client = fd;
    m_peer = AddressText(peer);
    note = "TCP host " + m_peer + " connected";
}

// Returns -1 when nothing is waiting and 0 when there is no host. An empty span would also read as
// 0 and drop the connection.
long TcpHost::Read(std::span<q7::Byte> into) {
    if (m_client < 0)
        return 0;
    const ssize_t n = ::recv(m_client, into.data(), into.size(), MSG_DONTWAIT);
    if (n > 0)
        return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return -1;
    Disconnect();
    return 0;
}

// The count may be short of bytes.size(), and 0 means the socket is full for now; the caller keeps
// the rest. MSG_NOSIGNAL makes a departed host an error instead of SIGPIPE.
long TcpHost::Write(std::span<const q7::Byte> bytes) {
    if (m_client < 0)
        return -1;
    const ssize_t n = ::send(m_client, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<long>(n);
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    Disconnect();
    return -1;
}

void TcpHost::Disconnect() {
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
    m_peer.clear();
}

} // namespace q7emu
