#pragma once
// A serial port shared over the network: "rfc2217://HOST:PORT" speaks the Telnet
// COM-PORT-OPTION protocol, so speed, framing, DTR/RTS and purges reach the far line;
// "tcp://HOST:PORT" carries raw bytes to a bridge that runs at a fixed speed. Both keep
// the local port's read modes and time-outs. The tool connects only where the name
// points; neither protocol authenticates or encrypts.

#include "link/ComPortProtocol.h"
#include "link/DescriptorWatch.h"
#include "link/PortName.h"
#include "link/Services.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace q7 {

class NetworkSerialPort : public SerialPort {
  public:
    NetworkSerialPort();
    ~NetworkSerialPort() override;
    NetworkSerialPort(const NetworkSerialPort&) = delete;
    NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

    // Connects (at most kConnectMs) and, for rfc2217, waits for the server to accept
    // COM-PORT-OPTION. Returns 0 or an errno-style number with its text.
    Status Open(const std::string& name) override;
    bool IsOpen() const override { return m_open; }
    void Close() override;

    bool ReadSettings() override;
    // rfc2217: sends the rate and 8N1 without flow control, DTR and RTS on, and waits
    // for the server to report the rate back; false when it reports another or none.
    // tcp: only notes the rate the bridge is taken to run at.
    bool WriteSettings(int baud) override;
    std::string FixedSpeedReason() const override;

    void SetReadMode(ReadMode mode) override { m_mode = mode; }
    ReadMode GetReadMode() const override { return m_mode; }

    // Returns once every byte is in the socket's hands.
    int Write(std::span<const Byte> bytes) override;
    ByteString Read(int maxCount) override;
    // Drops what came in; when there was some, rfc2217 also asks the server to drop what
    // it still holds from the device. (Nothing of ours waits to be sent: writes hand
    // everything over.)
    void Discard() override;
    // Returns when the socket has sent everything written (bounded by the line time).
    void Flush() override;

    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    unsigned ReadAndClearLineErrors() override;
    bool TakeDeviceLost() override;

    ByteString TakeWaiting(std::size_t maxCount) override;
    void SetInputNotifier(std::function<void()> notify) override {
        m_inputNotice.Set(std::move(notify));
    }
    // rfc2217: the lines of the server's last modem-state notification (none until the
    // server sent one); tcp: none.
    std::optional<ModemLines> ReadModemLines() override;

    // As LocalSerialPort: idle input and a connection that drops while idle are seen
    // through the watch (none: only reads look at the socket), taking effect at the next
    // Open; the loss notifier is called once, from the event loop.
    void SetDescriptorWatch(DescriptorWatch* watch) { m_watch = watch; }
    void SetLossNotifier(std::function<void()> notify) { m_lossNotifier = std::move(notify); }

    bool IsRfc2217() const { return m_scheme == PortScheme::Rfc2217; }
    int Baud() const { return m_baud; }

  private:
    using Steady = std::chrono::steady_clock;

    // Reads what the socket has, waiting for it until `deadline` at most; feeds the
    // protocol and answers it. The bytes taken from the socket; 0 when nothing came (or
    // the connection dropped).
    std::size_t Pump(Steady::time_point deadline);
    // Takes in everything the socket holds, waiting for the first of it until
    // `firstDeadline`, but no more than kDrainBytes or kDrainTime at once: a peer that
    // never pauses cannot hold the caller. False when it was cut short (the rest counts
    // as an overrun).
    bool Drain(Steady::time_point firstDeadline);
    // Whether the peer sends kDrainBytes without a pause right after the open (given
    // kOpenQuietWait to start, at most kDrainTime in all); what it sent is taken in. A
    // peer that closed is not noticed here.
    bool FloodsAtOpen();
    // Sends every byte or gives up at the deadline; false when the connection dropped.
    bool SendRaw(std::span<const Byte> bytes, Steady::time_point deadline);
    void TakeBuffered(ByteString& out, std::size_t maxCount);
    ByteString ReadNormal(std::size_t count);
    ByteString ReadQuick(std::size_t count);
    std::chrono::milliseconds SendAllowance(long long bytes) const;
    bool Usable() const { return m_open && !m_lost && m_fd >= 0; }
    void MarkLost();
    void ReleaseSocket();
    void DropWatch();
    void OnReadable();

    int m_fd = -1;
    DescriptorWatch* m_watch = nullptr;
    std::unique_ptr<DescriptorWatch::Watching> m_watching;
    // Lets a queued loss notice see whether the port still exists.
    std::shared_ptr<NetworkSerialPort*> m_self;
    PortScheme m_scheme = PortScheme::Tcp;
    std::string m_where; // HOST:PORT, for messages
    ComPortProtocol m_protocol;
    ByteString m_input; // line data received and not yet read
    unsigned m_overflow = 0;
    bool m_open = false;
    bool m_lost = false;
    bool m_lossReported = false;
    ReadMode m_mode = ReadMode::Normal;
    int m_baud = 0;
    std::function<void()> m_lossNotifier;
    bool m_foundEmpty = false; // the last operation was a look that found nothing waiting
    Steady::time_point m_foundEmptyAt{};
    QueuedNotice m_inputNotice;
};

} // namespace q7
