/*
 * Holds one port of each kind and forwards the SerialPort calls through m_active, which points at
 * one of the two members. Open moves that pointer, and it does so before the new port is tried, so
 * after a failed open the calls go to the port that failed. The notifier and watch setters bypass
 * the pointer and reach both members, so they take effect whichever kind is opened.
 */
#pragma once
// The port the window, the runner and the settings open: by the name's scheme a local
// serial device, an rfc2217:// or a tcp:// port (PortName.h). Every operation goes to
// the one opened last.

#include "platform/LocalSerialPort.h"
#include "platform/NetworkSerialPort.h"

namespace q7 {

class AnySerialPort : public SerialPort {
  public:
    Status Open(const std::string& name) override;
    bool IsOpen() const override { return m_active->IsOpen(); }
    void Close() override { m_active->Close(); }

    bool ReadSettings() override { return m_active->ReadSettings(); }
    bool WriteSettings(int baud) override { return m_active->WriteSettings(baud); }
    std::string FixedSpeedReason() const override { return m_active->FixedSpeedReason(); }

    void SetReadMode(ReadMode mode) override { m_active->SetReadMode(mode); }
    ReadMode GetReadMode() const override { return m_active->GetReadMode(); }

    int Write(std::span<const Byte> bytes) override { return m_active->Write(bytes); }
    ByteString Read(int maxCount) override { return m_active->Read(maxCount); }
    void Discard() override { m_active->Discard(); }
    void Flush() override { m_active->Flush(); }

    void SetDtr(bool on) override { m_active->SetDtr(on); }
    void SetRts(bool on) override { m_active->SetRts(on); }
    unsigned ReadAndClearLineErrors() override { return m_active->ReadAndClearLineErrors(); }
    bool TakeDeviceLost() override { return m_active->TakeDeviceLost(); }
    std::string OpenNote() const override { return m_active->OpenNote(); }

    ByteString TakeWaiting(std::size_t maxCount) override {
        return m_active->TakeWaiting(maxCount);
    }
    // The first port gets a copy and the last one the original; moving any earlier would leave the
    // second port with an emptied function.
    void SetInputNotifier(std::function<void()> notify) override {
        m_local.SetInputNotifier(notify);
        m_network.SetInputNotifier(std::move(notify));
    }
    std::optional<ModemLines> ReadModemLines() override { return m_active->ReadModemLines(); }

    // Where both kinds watch for idle input and losses (LocalSerialPort::SetDescriptorWatch).
    void SetDescriptorWatch(DescriptorWatch* watch) {
        m_local.SetDescriptorWatch(watch);
        m_network.SetDescriptorWatch(watch);
    }
    void SetLossNotifier(const std::function<void()>& notify) {
        m_local.SetLossNotifier(notify);
        m_network.SetLossNotifier(notify);
    }

    // Direct access to each kind, whether or not it is the active one.
    LocalSerialPort& Local() { return m_local; }
    NetworkSerialPort& Network() { return m_network; }

  private:
    LocalSerialPort m_local;
    NetworkSerialPort m_network;
    // Starts at the local port so that calls made before the first Open have a target. It points
    // into this same object.
    SerialPort* m_active = &m_local;
};

} // namespace q7
