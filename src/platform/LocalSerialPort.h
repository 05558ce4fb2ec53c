#pragma once
// A serial device of this machine (a UART, a USB adapter, a pseudo-terminal) on its
// descriptor: exclusive open, any integer speed, 8N1 without flow control, the two read
// modes with their time-outs, and detection of a device that vanishes under the open
// port. Standard C++ and POSIX; idle input and losses reach an event loop only through
// the DescriptorWatch it is given.

#include "link/DescriptorWatch.h"
#include "link/Services.h"
#include "platform/LineSettings.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

class LocalSerialPort : public SerialPort {
  public:
    LocalSerialPort();
    ~LocalSerialPort() override;
    LocalSerialPort(const LocalSerialPort&) = delete;
    LocalSerialPort& operator=(const LocalSerialPort&) = delete;

    Status Open(const std::string& name) override;
    bool IsOpen() const override { return m_open; }
    void Close() override;

    bool ReadSettings() override;
    bool WriteSettings(int baud) override;

    void SetReadMode(ReadMode mode) override { m_mode = mode; }
    ReadMode GetReadMode() const override { return m_mode; }

    int Write(std::span<const Byte> bytes) override;
    ByteString Read(int maxCount) override;
    void Discard() override;
    void Flush() override;

    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    unsigned ReadAndClearLineErrors() override;

    bool TakeDeviceLost() override;
    std::string OpenNote() const override { return m_openNote; }

    ByteString TakeWaiting(std::size_t maxCount) override;
    // Told through the watch, so only while its event loop runs.
    void SetInputNotifier(std::function<void()> notify) override {
        m_inputNotice.Set(std::move(notify));
    }
    std::optional<ModemLines> ReadModemLines() override;

    // Where idle input and losses are watched for (none: only reads look at the line).
    // Takes effect at the next Open; the watch must outlive the port.
    void SetDescriptorWatch(DescriptorWatch* watch) { m_watch = watch; }

    // Called once when a loss is noticed outside a read (while the window is idle),
    // so the owner can close the link right away instead of at the next command.
    // It runs from the event loop through the watch, never from inside a port
    // operation; without a watch it never runs.
    void SetLossNotifier(std::function<void()> notify) { m_lossNotifier = std::move(notify); }

    // The speed last written, in bits per second (0 while closed).
    int Baud() const { return m_baud; }

    // Input the port takes in while idle stops growing here; the rest waits in the system.
    static constexpr std::size_t kMaxHeldInput = std::size_t{1} << 20;
    // Received bytes the port holds, not yet read.
    std::size_t HeldInput() const { return m_held.size() - m_heldAt; }
    // Receives one line when the held input reaches its cap (and again after it
    // drained and filled up once more), for the log.
    void SetNoticeLog(std::function<void(std::string_view)> notice) {
        m_notice = std::move(notice);
    }

  private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // Waits until input is there, the deadline passes or the device is gone. False
    // when nothing came.
    bool WaitForInput(SteadyTime deadline);
    // The watch's call: takes what the system holds, up to the cap.
    void OnReadable();
    void NoteHeldInput();
    // Queues one notice of unread input for the owner.
    void NoticeInput();
    // Moves up to maxCount bytes to `out`: those the port holds, then with `fromSystem`
    // those the system holds.
    void TakeBuffered(ByteString& out, std::size_t maxCount, bool fromSystem = true);
    void TakeHeld(ByteString& out, std::size_t maxCount);
    void DropHeld();
    // One read of the descriptor into `to`; the bytes read, 0 for none (a failed read
    // is counted towards a loss).
    std::size_t ReadSystem(Byte* to, std::size_t count);
    ByteString ReadNormal(std::size_t count);
    ByteString ReadQuick(std::size_t count);
    // Time the line needs for `bytes` at the current speed, plus a second.
    std::chrono::milliseconds SendAllowance(long long bytes) const;
    // Checks the descriptor for a hang-up without waiting.
    void ProbeLoss();
    void MarkLost();
    // Lets go of the device itself; callers still see an open port until Close.
    void ReleaseDevice();
    void ResumeWatch();
    bool Usable() const { return m_open && !m_lost && m_fd >= 0; }
    void ResetLineErrorBaseline();

    int m_fd = -1;
    bool m_open = false; // open as far as callers are concerned, even after a loss
    bool m_lost = false;
    bool m_lossReported = false;
    int m_readErrors = 0; // failed reads since the last byte
    ReadMode m_mode = ReadMode::Normal;
    int m_baud = 0;
    std::string m_openNote;
    SavedLineSettings m_saved;
    DescriptorWatch* m_watch = nullptr;
    std::unique_ptr<DescriptorWatch::Watching> m_watching;
    bool m_watchOn = false;
    // Lets a queued loss notice see whether the port still exists.
    std::shared_ptr<LocalSerialPort*> m_self;
    std::function<void()> m_lossNotifier;
    QueuedNotice m_inputNotice;
    std::function<void(std::string_view)> m_notice;
    bool m_lastReadEmpty = false; // the last read found nothing (and no error)
    bool m_foundEmpty = false;    // the last operation was a look that found the line empty
    SteadyTime m_foundEmptyAt{};
    ByteString m_held; // taken in while idle; the unread part starts at m_heldAt
    std::size_t m_heldAt = 0;
    bool m_heldNoted = false;

    struct Counters {
        int frame = 0;
        int overrun = 0;
        int parity = 0;
        int brk = 0;
        int bufOverrun = 0;
    };
    Counters m_errorBaseline;
};

// The system location for a port name: a path is kept, a bare name goes under /dev.
std::string SerialLocation(const std::string& name);

// The text shown for a failed open: the system's text, plus for a permission failure
// a hint naming the group that owns the device.
std::string OpenErrorText(int error, const std::string& location);

// The log line for input held at its cap of `bytes`.
std::string HeldInputFullText(std::size_t bytes);

} // namespace q7
