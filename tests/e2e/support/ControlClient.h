#pragma once
// A client of the emulator's --control socket: one request line out, one reply line back.

#include <string>

namespace q7e2e {

class ControlClient {
  public:
    // A Unix socket path, or "127.0.0.1:PORT".
    explicit ControlClient(const std::string& where);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    // The reply line without its line feed; empty when none came within timeoutMs.
    std::string Ask(const std::string& request, int timeoutMs = 10000);
    // Sends raw bytes, no line feed added.
    bool SendRaw(const std::string& bytes);
    // The next reply line; empty when none came within timeoutMs.
    std::string ReadLine(int timeoutMs = 10000);

  private:
    int m_fd = -1;
    std::string m_in;
};

} // namespace q7e2e
