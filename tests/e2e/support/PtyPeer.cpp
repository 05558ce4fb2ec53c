/*
 * Gives tests the far end of a pseudo-terminal and a way to look at a terminal's state. PtyPeer
 * opens the master side and publishes the slave's path for the port under test; Write and ReadFor
 * then play the module, and Hangup ends the line. TtyWatch polls the count of waiting input bytes
 * on a descriptor of its own. Both keep -1 as the mark of a closed descriptor, and their methods
 * check it before doing input or output.
 */
#include "PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace q7e2e {

bool ReadExtendedSpeeds(int fd, unsigned& inSpeed, unsigned& outSpeed); // TtySpeed.cpp

bool ReadTtySettings(int fd, TtySettings& s) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    s.dataBits = (tio.c_cflag & CSIZE) == CS8   ? 8
                 : (tio.c_cflag & CSIZE) == CS7 ? 7
                 : (tio.c_cflag & CSIZE) == CS6 ? 6
                                                : 5;
    s.parity = (tio.c_cflag & PARENB) != 0;
    s.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    s.hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    s.softwareFlow = (tio.c_iflag & (IXON | IXOFF)) != 0;
    // One of the three flags left on is enough to make this false.
    s.raw = (tio.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    // Read last, so on failure the fields above are already filled although the result is false.
    if (!ReadExtendedSpeeds(fd, s.inSpeed, s.outSpeed))
        return false;
    return true;
}

TtyWatch::TtyWatch(const std::string& path) {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

TtyWatch::~TtyWatch() {
    Close();
}

void TtyWatch::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::size_t TtyWatch::Pending() const {
    int count = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

bool TtyWatch::WaitForPending(std::size_t count, std::chrono::milliseconds within) const {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + within;
    for (;;) {
        // Checked before the deadline, so a `within` of zero still looks once.
        if (Pending() >= count)
            return true;
        if (Steady::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

PtyPeer::PtyPeer() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        ::close(fd);
        return;
    }
    char name[256] = {};
    if (::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // Set only after every step has succeeded, so Ok() also means that the slave is unlocked and
    // its path known.
    m_master = fd;
    m_slavePath = name;
}

PtyPeer::~PtyPeer() {
    Hangup();
}

void PtyPeer::Write(const q7::ByteString& bytes) {
    std::size_t done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        // A write may take only part: of 10 bytes with 4 accepted, the next round sends 6 from
        // offset 4.
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // The master doesn't block, so a full buffer gives EAGAIN; poll then waits for room
        // instead of spinning.
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
    }
}

q7::ByteString PtyPeer::ReadFor(std::chrono::milliseconds within, std::size_t maxCount) {
    using Steady = std::chrono::steady_clock;
    q7::ByteString out;
    const auto deadline = Steady::now() + within;
    while (m_master >= 0 && out.size() < maxCount) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{m_master, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        q7::Byte buffer[4096];
        const std::size_t want = std::min(sizeof buffer, maxCount - out.size());
        // With maxCount 5000 the first read asks for at most 4096 bytes and, if it gets them all,
        // the next for 904.
        const ssize_t n = ::read(m_master, buffer, want);
        if (n > 0)
            out.insert(out.end(), buffer, buffer + n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return out;
}

void PtyPeer::Hangup() {
    if (m_master >= 0) {
        ::close(m_master);
        // Ends later Write and ReadFor calls at their loop condition and makes a second Hangup do
        // nothing.
        m_master = -1;
    }
}

TtySettings PtyPeer::Settings() const {
    TtySettings s;
    // After Hangup this fails at once and the defaults are returned, with speeds and dataBits 0.
    ReadTtySettings(m_master, s);
    return s;
}

} // namespace q7e2e
