// Only the kernel's header here: <termios.h> defines the same names differently.
#include "platform/LineSettings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <iterator>

namespace q7 {

namespace {

struct StandardRate {
    int baud;
    unsigned code;
};

// Rates the classic table has keep their code, so that any program reading the line
// with the classic calls sees the speed; every other rate goes by its number.
constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

unsigned CodeOf(int baud) {
    for (const StandardRate& rate : kStandardRates) {
        if (rate.baud == baud)
            return rate.code;
    }
    return BOTHER;
}

} // namespace

struct SavedLineSettings::Data {
    termios2 tio{};
};

SavedLineSettings::SavedLineSettings() : m_data(std::make_unique<Data>()) {}
SavedLineSettings::~SavedLineSettings() = default;

int SavedLineSettings::Take(int fd) {
    m_valid = false;
    if (::ioctl(fd, TCGETS2, &m_data->tio) != 0)
        return errno;
    m_valid = true;
    return 0;
}

void SavedLineSettings::Restore(int fd) {
    if (m_valid)
        ::ioctl(fd, TCSETS2, &m_data->tio);
    m_valid = false;
}

bool LineSettingsReadable(int fd) {
    termios2 tio{};
    return ::ioctl(fd, TCGETS2, &tio) == 0;
}

int ApplyRawLine(int fd, int baud) {
    if (baud <= 0)
        return EINVAL;
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD |
                                          (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // The input speed follows the output speed (a zero input code).
    const unsigned code = CodeOf(baud);
    tio.c_cflag |= code;
    tio.c_ospeed = static_cast<speed_t>(baud);
    tio.c_ispeed = static_cast<speed_t>(baud);
    // Reads return at once with what is there; the port waits with poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    return 0;
}

} // namespace q7
