#pragma once
// The serial port on QSerialPort: exclusive open, any integer speed, 8N1 without flow
// control, the two read modes with their time-outs, and detection of a device that
// vanishes under the open port.

#include "link/Services.h"

#include <QObject>
#include <QSerialPort>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace q7 {

class QtSerialPort : public QObject, public SerialPort {
    Q_OBJECT
  public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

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
    // Told through the port's own readyRead, so only while the event loop runs.
    void SetInputNotifier(std::function<void()> notify) override {
        m_inputNotifier = std::move(notify);
    }
    std::optional<ModemLines> ReadModemLines() override;

    // Called once when a loss is noticed outside a read (while the window is idle),
    // so the owner can close the link right away instead of at the next command.
    // It is queued to the event loop, never called from inside a port operation.
    void SetLossNotifier(std::function<void()> notify) { m_lossNotifier = std::move(notify); }

    // The speed last written, in bits per second (0 while closed).
    int Baud() const { return m_baud; }

    // Input the port holds for later reads stops growing here.
    static constexpr std::size_t kMaxHeldInput = std::size_t{1} << 20;
    // Received bytes the port holds, not yet read.
    std::size_t HeldInput() const { return static_cast<std::size_t>(m_port.bytesAvailable()); }
    // Receives one line when the held input reaches its cap (and again after it
    // drained and filled up once more), for the log.
    void SetNoticeLog(std::function<void(std::string_view)> notice) {
        m_notice = std::move(notice);
    }

  private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // Waits until input is there, the deadline passes or the device is gone; pulls
    // what the system holds into the port's buffer. False when nothing new came.
    bool WaitForInput(SteadyTime deadline);
    void NoteHeldInput();
    void NoticeInput();
    // Moves up to maxCount bytes to `out`: those the port holds, then with `fromSystem`
    // those the system holds.
    void TakeBuffered(ByteString& out, std::size_t maxCount, bool fromSystem = true);
    ByteString ReadNormal(std::size_t count);
    ByteString ReadQuick(std::size_t count);
    // Time the line needs for `bytes` at the current speed, plus a second.
    std::chrono::milliseconds SendAllowance(long long bytes) const;
    // Hands what the port still buffers to the system, giving up after the allowance
    // for `bytes`. False when the device went away meanwhile.
    bool HandOverQueued(long long bytes);
    // Checks the descriptor for a hang-up without waiting.
    void ProbeLoss();
    void MarkLost();
    // Lets go of the device itself; callers still see an open port until Close.
    void ReleaseDevice();
    bool Usable() const;
    void OnError(QSerialPort::SerialPortError error);
    int Descriptor() const;
    void ResetLineErrorBaseline();

    QSerialPort m_port;
    bool m_open = false; // open as far as callers are concerned, even after a loss
    bool m_lost = false;
    bool m_lossReported = false;
    int m_readErrors = 0; // failed reads since the last byte
    ReadMode m_mode = ReadMode::Normal;
    int m_baud = 0;
    std::string m_openNote;
    std::function<void()> m_lossNotifier;
    std::function<void(std::string_view)> m_notice;
    bool m_heldNoted = false;
    std::function<void()> m_inputNotifier;
    bool m_inputNoticePending = false;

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
