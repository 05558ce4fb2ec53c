/*
 * Connects to a Unix socket or a loopback TCP port and exchanges lines of text over it. Ask sends
 * a request and then takes the next line from m_in, which ReadLine refills from the socket, so
 * replies are matched to requests by order alone. When no connection was made, m_fd stays -1,
 * sends return false and reads return an empty string.
 */
#include "ControlClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace q7e2e {

ControlClient::ControlClient(const std::string& where) {
    const auto colon = where.rfind(':');
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    const bool tcp = where.rfind("127.0.0.1:", 0) == 0;
    // The emulator may still be making its socket: try for a while.
    for (int attempt = 0; attempt < 200 && m_fd < 0; ++attempt) {
        // Each attempt takes a fresh socket, as one whose connect failed is not reliably reusable.
        // The pauses of 200 failed attempts add up to 5 seconds.
        const int fd = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int rc = -1;
        if (tcp) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port =
                htons(static_cast<std::uint16_t>(std::stoi(where.substr(colon + 1))));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
            rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        if (rc == 0) {
            m_fd = fd;
        } else {
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
}

ControlClient::~ControlClient() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ControlClient::SendRaw(const std::string& bytes) {
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return m_fd >= 0;
}

std::string ControlClient::ReadLine(int timeoutMs) {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0) {
        // The buffer is searched before the clock, so a line already received is returned even
        // when no time is left. From "a\nb" the call returns a and keeps b for the next one.
        if (const auto end = m_in.find('\n'); end != std::string::npos) {
            std::string line = m_in.substr(0, end);
            m_in.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0)
            return {};
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        m_in.append(buffer, static_cast<std::size_t>(n));
    }
    return {};
}

std::string ControlClient::Ask(const std::string& request, int timeoutMs) {
    if (!SendRaw(request + "\n"))
        return {};
    return ReadLine(timeoutMs);
}

} // namespace q7e2e
