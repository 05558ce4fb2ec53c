#pragma once
// ser2net as a child process in front of a pseudo-terminal: one RFC 2217 accepter and
// one raw TCP accepter on free loopback ports, from a configuration written for the
// run. Stopped (or killed) at the end.

#include "LoopbackPort.h"

#include <QProcess>

#include <string>

namespace q7e2e {

// The ser2net binary, or "" when it is not installed (Q7_SER2NET overrides).
std::string Ser2netPath();

class Ser2net {
  public:
    // devicePath: the line to serve; baud: the speed the raw accepter holds it at. The
    // accepters listen on rfc2217Port and tcpPort (0: free ones, FreeLoopbackPort), so
    // that a bridge can be restarted where the tool looks for it.
    Ser2net(const std::string& devicePath, int baud = 9600, int rfc2217Port = 0, int tcpPort = 0);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Empty when ser2net could not be started; Error() says why.
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::string Rfc2217Name() const;
    std::string TcpName() const;
    int Rfc2217Port() const { return m_rfc2217Port; }
    int TcpPort() const { return m_tcpPort; }

    void Stop();
    // SIGKILL: every connection drops at once, as when the bridge's machine goes away.
    void Kill();

  private:
    QProcess m_process;
    std::string m_configPath;
    int m_rfc2217Port = 0;
    int m_tcpPort = 0;
    std::string m_error;
};

} // namespace q7e2e
