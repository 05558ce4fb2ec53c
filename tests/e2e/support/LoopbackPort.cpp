#include "LoopbackPort.h"

#include <QDir>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

namespace q7e2e {

namespace {

// The kernel's own range for the ports it picks.
void EphemeralRange(int& low, int& high) {
    low = 32768;
    high = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int l = 0;
    int h = 0;
    if (range >> l >> h && l > 0 && l <= h && h <= 65535) {
        low = l;
        high = h;
    }
}

// Bound without SO_REUSEADDR: fails while anything still uses the port, a listener,
// a connection or its TIME_WAIT remains.
bool Bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The kernel's pick: for a machine whose ports are all the kernel's (no room beside its
// range) or a temporary folder without the shared lock file.
int KernelsPick() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

int ListenOnLoopback(int backlog, int& port) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int FreeLoopbackPort() {
    static std::mutex mutex;
    static std::set<int> held;
    // One lock file for every test process; the byte at offset N stands for port N. Its
    // locks belong to this open file and go when the process ends, however it ends.
    static const int lockFile =
        ::open((QDir::tempPath() + "/q7e2e-loopback-ports.lock").toLocal8Bit().constData(),
               O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const std::lock_guard<std::mutex> lock(mutex);

    int low = 0;
    int high = 0;
    EphemeralRange(low, high);
    int first = std::max(1024, low - 16384);
    int end = low;
    if (end - first < 1024) {
        first = high + 1;
        end = 65536;
    }
    if (lockFile < 0 || end - first < 1024)
        return KernelsPick();

    std::mt19937 random(std::random_device{}());
    const int span = end - first;
    const int start = std::uniform_int_distribution<int>(0, span - 1)(random);
    for (int i = 0; i < span; ++i) {
        const int port = first + (start + i) % span;
        if (held.count(port) != 0)
            continue;
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = port;
        range.l_len = 1;
        if (::fcntl(lockFile, F_OFD_SETLK, &range) != 0)
            continue; // another test process holds it
        if (!Bindable(port)) {
            range.l_type = F_UNLCK;
            ::fcntl(lockFile, F_OFD_SETLK, &range);
            continue;
        }
        held.insert(port);
        return port;
    }
    return 0;
}

} // namespace q7e2e
