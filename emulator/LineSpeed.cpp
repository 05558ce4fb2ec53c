/*
 * Sets and reads a terminal's speed, as plain numbers through termios2 on Linux and through the
 * termios calls elsewhere; each setter starts from the current settings so that only the speed
 * changes.
 */
#include "LineSpeed.h"

#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace q7emu {

bool SetLineSpeed(int fd, unsigned baud) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    // The input code sits IBSHIFT bits above the output one; bits left in either would mix with
    // BOTHER.
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    // With BOTHER set the kernel takes these numbers as they are, 129032 included.
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &settings) == 0;
}

unsigned LineSpeed(int fd) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return settings.c_ospeed;
}

} // namespace q7emu
#else
#include <termios.h>

namespace q7emu {

// Elsewhere only the rates the system names; others keep the current speed.
bool SetLineSpeed(int fd, unsigned baud) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    // Changes only the local copy, so a rate refused here leaves the terminal untouched.
    if (cfsetspeed(&settings, static_cast<speed_t>(baud)) != 0)
        return false;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

unsigned LineSpeed(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return 0;
    return static_cast<unsigned>(cfgetospeed(&settings));
}

} // namespace q7emu
#endif
