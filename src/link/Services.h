#pragma once
// The platform services the core reaches the outside world through. Each has a Qt
// implementation in platform/ and a fake in tests/support/.

#include "link/Bytes.h"
#include "link/Color.h"
#include "link/ModemLines.h"
#include "link/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

// Line error bits as the serial service reports them.
enum LineError : unsigned {
    LineErrorRxOverflow = 0x0001,
    LineErrorOverrun = 0x0002,
    LineErrorParity = 0x0004,
    LineErrorFraming = 0x0008,
    LineErrorBreak = 0x0010,
};

enum class ReadMode {
    // A read of n bytes returns when n have come, after 300 ms between two bytes, or
    // after n + 1 ms in all: one byte therefore waits about 2 ms at most.
    Normal,
    // Returns at once with what is there (up to n); with nothing there, waits up to
    // 1 ms for a first byte.
    Quick,
};

// One serial port, open or closed. 8N1, no flow control, DTR and RTS held on.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Opens exclusively. On failure the port stays closed; the failure's code is the
    // system's error number (errno-style) and its message the system's text for it.
    virtual Status Open(const std::string& name) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;

    // Reads the current line settings and writes them back with this speed and
    // 8N1, no flow control, DTR/RTS on. False when reading the settings fails.
    virtual bool ReadSettings() = 0;
    // False when writing the settings fails.
    virtual bool WriteSettings(int baud) = 0;
    // Empty when the speed may change while open; otherwise why it cannot (a bridge
    // that carries the bytes at a speed of its own). Asked before the module is told.
    virtual std::string FixedSpeedReason() const { return {}; }

    virtual void SetReadMode(ReadMode mode) = 0;
    virtual ReadMode GetReadMode() const = 0;

    // Returns the number of bytes handed over (callers do not check it).
    virtual int Write(std::span<const Byte> bytes) = 0;
    // 0 to maxCount bytes under the current read mode.
    virtual ByteString Read(int maxCount) = 0;
    // Drops both buffers and aborts pending transfers.
    virtual void Discard() = 0;
    // Returns when everything written has left the output buffer.
    virtual void Flush() = 0;

    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // Line errors since the last call (LineError bits); clears them.
    virtual unsigned ReadAndClearLineErrors() = 0;

    // True once the device has gone away under an open port (an adapter pulled, the
    // far end of a pseudo-terminal closed). Reported once per loss by TakeDeviceLost.
    virtual bool TakeDeviceLost() = 0;

    // What the last Open changed in the driver that the log should tell (the receive
    // latency turned down); empty when nothing.
    virtual std::string OpenNote() const { return {}; }

    // Input that has already come, up to maxCount bytes, taken without waiting: what
    // arrived while no transaction was reading. A port that cannot tell takes nothing,
    // and the discard before the next command drops it as before.
    virtual ByteString TakeWaiting(std::size_t maxCount) {
        (void)maxCount;
        return {};
    }
    // Called, queued to the event loop and never from inside a port operation, when
    // input arrives that nobody has read yet; one call stands for every arrival since
    // the last one. Ports without an event loop never call it.
    // By value: the ports that notify keep the function.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void SetInputNotifier(std::function<void()> /*notify*/) {}
    // CTS, DSR, DCD and RI as the device reports them now; empty when it reports none
    // (a pseudo-terminal, a raw network bridge) or the port is closed.
    virtual std::optional<ModemLines> ReadModemLines() { return std::nullopt; }
};

// "Let the user interface process pending events."
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void ProcessEvents() = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds, wrapping at 2^32; differences are taken unsigned.
    virtual std::uint32_t TickMs() = 0;
    // Blocks without processing events.
    virtual void SleepMs(int ms) = 0;
    // Seconds since midnight, local time.
    virtual double TimeOfDaySeconds() = 0;
};

struct FileFilter {
    std::string description; // "Q7 Script Object"
    // "*.Q7ScrpObj"; several patterns are separated by ';' ("*.jpg;*.jpeg"), as the
    // filter is shown to the user.
    std::string pattern;
};

// The filters of an open dialog, in the order the user sees them; the first is chosen.
using FileFilters = std::vector<FileFilter>;

// Everything that would be a modal dialog. The core never opens one itself.
class Prompts {
  public:
    virtual ~Prompts() = default;
    virtual void Message(std::string_view text) = 0;
    virtual bool Question(std::string_view text) = 0;
    // The same with No as the default answer (Enter declines): for a question before
    // something that can destroy data.
    virtual bool QuestionDefaultNo(std::string_view text) { return Question(text); }
    // Empty optional when cancelled.
    virtual std::optional<std::string> OpenFile(std::string_view title, const FileFilters& filters,
                                                const std::string& folder) = 0;
    // confirmOverwrite: the dialog asks before an existing file is replaced.
    virtual std::optional<std::string> SaveFile(std::string_view title, const FileFilter& filter,
                                                const std::string& folder,
                                                bool confirmOverwrite) = 0;
    virtual std::optional<PcColor> ChooseColor(PcColor initial) = 0;
    // The busy mouse cursor on or off (nests).
    virtual void SetBusy(bool busy) = 0;
};

// Numbers in the user's locale: decimal and thousands separators.
class NumberFormat {
  public:
    virtual ~NumberFormat() = default;
    // Fixed decimals with thousands grouping, e.g. 1,234.567.
    virtual std::string Fixed(double value, int decimals) = 0;
};

// The "C" locale's form: '.' decimal, ',' thousands. Also the fallback of the fakes.
class PlainNumberFormat : public NumberFormat {
  public:
    std::string Fixed(double value, int decimals) override;
};

} // namespace q7
