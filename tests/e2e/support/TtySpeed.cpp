// Kept apart: the kernel's extended terminal header clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace q7e2e {

bool ReadExtendedSpeeds(int fd, unsigned& inSpeed, unsigned& outSpeed) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    inSpeed = tio.c_ispeed;
    outSpeed = tio.c_ospeed;
    return true;
}

} // namespace q7e2e
