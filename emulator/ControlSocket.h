#pragma once
// Where --control requests come in: a Unix socket (owner only: mode 0700) and, with
// --control-listen, a TCP port on the loopback. One client is served at a time; the
// next waits in the queue until it leaves. Requests and replies are lines.

#include "link/Result.h"

#include <string>
#include <vector>

namespace q7emu {

class ControlSocket {
  public:
    // A request line longer than this is answered with an error and skipped.
    static constexpr std::size_t kMaxRequestBytes = 1u << 20;

    ControlSocket() = default;
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // A stale socket left at path by an emulator that died is replaced; a live one, or
    // any other kind of file, is not.
    q7::Status ListenUnix(const std::string& path);
    // 127.0.0.1 only: whoever reaches the port drives the module. 0 lets the system pick.
    q7::Status ListenTcp(int port);
    const std::string& TcpWhere() const { return m_tcpWhere; }

    // For poll: the listening descriptors while no client is connected, else -1.
    int UnixFd() const { return m_client < 0 ? m_unix : -1; }
    int TcpFd() const { return m_client < 0 ? m_tcp : -1; }
    int ClientFd() const { return m_client; }
    bool WantsWrite() const { return m_client >= 0 && !m_out.empty(); }
    // The client does not read its replies: its requests wait until it does.
    bool Congested() const { return m_out.size() > kMaxQueuedReplyBytes; }
    static constexpr std::size_t kMaxQueuedReplyBytes = 8u << 20;

    // Takes the waiting client of a listening descriptor that poll found ready.
    void Accept(int listenFd);
    // Reads what the client sent; complete request lines come out (a line over the
    // limit as kTooLong). The client is let go when it leaves.
    std::vector<std::string> Read();
    // Queues a reply line and writes what the socket takes now.
    void Reply(const std::string& line);
    void Flush();
    // Waits up to timeoutMs for the queued replies to go out (before the emulator ends).
    void Drain(int timeoutMs);

    static const std::string kTooLong;

  private:
    void Drop();

    int m_unix = -1;
    int m_tcp = -1;
    int m_client = -1;
    std::string m_path; // the socket file to remove at exit
    unsigned long m_inode = 0;
    std::string m_tcpWhere;
    std::string m_in;
    bool m_skipping = false; // inside a line over the limit, up to its line feed
    std::string m_out;
};

} // namespace q7emu
