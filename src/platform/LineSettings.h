#pragma once
// The terminal settings of a local serial line: raw 8N1 without flow control at any
// integer speed. Kept in a file of their own because the kernel's extended terminal
// header (needed for speeds outside the standard table) clashes with <termios.h>.

#include <memory>

namespace q7 {

// Binary and transparent at `baud` bits per second: eight data bits, no parity, one stop
// bit, no flow control of either kind, no mapping or stripping of bytes, reads that
// return at once with what is there. 0 or the system's error number.
int ApplyRawLine(int fd, int baud);

// Whether the driver hands out its settings (false for anything that is no terminal).
bool LineSettingsReadable(int fd);

// The settings a line had before it was opened, put back when it is closed.
class SavedLineSettings {
  public:
    SavedLineSettings();
    ~SavedLineSettings();
    SavedLineSettings(const SavedLineSettings&) = delete;
    SavedLineSettings& operator=(const SavedLineSettings&) = delete;

    // 0 or the system's error number.
    int Take(int fd);
    void Restore(int fd);
    void Forget() { m_valid = false; }

  private:
    struct Data;
    std::unique_ptr<Data> m_data;
    bool m_valid = false;
};

} // namespace q7
