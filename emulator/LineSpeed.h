#pragma once
// Sets any integer speed on a terminal (129032 and 282353 included), not only the
// rates with a B constant. Kept apart because the kernel's termios2 header clashes
// with <termios.h>.

namespace q7emu {

// False with errno set when the terminal refuses.
bool SetLineSpeed(int fd, unsigned baud);
// The output speed the terminal's settings hold (whoever set them last); 0 when unknown.
unsigned LineSpeed(int fd);

} // namespace q7emu
