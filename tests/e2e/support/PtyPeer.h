#pragma once
// The far end of a pseudo-terminal, held in the test process: what the module would
// see of the tool's port. Its line settings are read from the master side, so they are
// the kernel's own record of what the port driver set.

#include "link/Bytes.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace q7e2e {

struct TtySettings {
    unsigned inSpeed = 0; // bits per second
    unsigned outSpeed = 0;
    int dataBits = 0;
    bool parity = false;
    bool twoStopBits = false;
    bool hardwareFlow = false;
    bool softwareFlow = false; // XON/XOFF in either direction
    bool raw = false;          // no canonical mode, echo or signals
};

// Settings of the terminal behind fd (either side of a pseudo-terminal, or a device).
// Speeds beyond the classic table come from the kernel's extended settings.
bool ReadTtySettings(int fd, TtySettings& settings);

// A second, passive descriptor on a terminal that the port under test has open: it
// reads nothing, it only tells how many received bytes wait in the terminal's input,
// so that a test waits for bytes to arrive instead of sleeping a fixed time. Open it
// before the port opens the device exclusively.
class TtyWatch {
  public:
    explicit TtyWatch(const std::string& path);
    ~TtyWatch();
    TtyWatch(const TtyWatch&) = delete;
    TtyWatch& operator=(const TtyWatch&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // Bytes received and not yet read by anyone.
    std::size_t Pending() const;
    // True once at least `count` bytes wait, false when `within` passed first.
    bool WaitForPending(std::size_t count, std::chrono::milliseconds within) const;
    void Close();

  private:
    int m_fd = -1;
};

class PtyPeer {
  public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }

    void Write(const q7::ByteString& bytes);
    // Reads until maxCount bytes have come or `within` has passed.
    q7::ByteString ReadFor(std::chrono::milliseconds within, std::size_t maxCount);
    // Closes the master: the port driver sees its device vanish.
    void Hangup();
    TtySettings Settings() const;

  private:
    int m_master = -1;
    std::string m_slavePath;
};

} // namespace q7e2e
