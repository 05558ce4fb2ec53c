#pragma once
// --listen: the module served over raw TCP besides its terminal, to one host at a time.
// There is no authentication: whoever reaches the port drives the module, so it
// listens on the loopback unless told otherwise.

#include "link/Bytes.h"
#include "link/Result.h"

#include <span>
#include <string>

namespace q7emu {

class TcpHost {
  public:
    TcpHost() = default;
    ~TcpHost();
    TcpHost(const TcpHost&) = delete;
    TcpHost& operator=(const TcpHost&) = delete;

    // Fails when the address cannot be listened on.
    q7::Status Listen(const std::string& address, int port);
    bool Listening() const { return m_listen >= 0; }
    int ListenFd() const { return m_listen; }
    int ClientFd() const { return m_client; }
    bool Connected() const { return m_client >= 0; }
    const std::string& Peer() const { return m_peer; }
    // HOST:PORT actually listened on (the port the system picked for 0).
    const std::string& Where() const { return m_where; }

    // Takes a waiting connection. A second host is turned away while one is connected;
    // `note` says what happened, for the trace.
    void Accept(std::string& note);
    // Reads what the host sent (0 bytes: it left, and the connection is closed).
    long Read(std::span<q7::Byte> into);
    // Writes what the socket takes now; -1 when the host is gone.
    long Write(std::span<const q7::Byte> bytes);
    void Disconnect();

  private:
    int m_listen = -1;
    int m_client = -1;
    std::string m_peer;
    std::string m_where;
};

} // namespace q7emu
