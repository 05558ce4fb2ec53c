#pragma once
// The client side of the network serial port protocol: Telnet option negotiation with
// the COM-PORT-OPTION (44) commands of RFC 2217 on top. Pure byte handling, no I/O:
// the port hands in what the socket received and sends what comes out.
//
// Data bytes travel as they are, except 0xFF, which is doubled. Commands are
// IAC SB 44 <command> <value> IAC SE; the server answers each with <command> + 100.

#include "link/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace q7 {

namespace telnet {
inline constexpr Byte kIac = 255;
inline constexpr Byte kDont = 254;
inline constexpr Byte kDo = 253;
inline constexpr Byte kWont = 252;
inline constexpr Byte kWill = 251;
inline constexpr Byte kSb = 250;
inline constexpr Byte kSe = 240;
inline constexpr Byte kBinary = 0;
inline constexpr Byte kSuppressGoAhead = 3;
inline constexpr Byte kComPort = 44;
} // namespace telnet

// The client's COM-PORT-OPTION commands; the server's answers are these + 100.
enum class ComPortCommand : Byte {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};

// Values of SET-CONTROL.
enum class ComPortControl : Byte {
    NoFlowControl = 1,
    DtrOn = 8,
    DtrOff = 9,
    RtsOn = 11,
    RtsOff = 12,
};

// Values of PURGE-DATA.
enum class ComPortPurge : Byte { ServerReceive = 1, ServerTransmit = 2, Both = 3 };

// Bits of NOTIFY-LINESTATE and NOTIFY-MODEMSTATE.
inline constexpr Byte kLineStateBreak = 0x10;
inline constexpr Byte kLineStateFraming = 0x08;
inline constexpr Byte kLineStateParity = 0x04;
inline constexpr Byte kLineStateOverrun = 0x02;
inline constexpr Byte kModemStateCarrier = 0x80;
inline constexpr Byte kModemStateRing = 0x40;
inline constexpr Byte kModemStateDsr = 0x20;
inline constexpr Byte kModemStateCts = 0x10;
inline constexpr Byte kModemStateCarrierDelta = 0x08;

class ComPortProtocol {
  public:
    // What the client offers when the connection is up: to speak COM-PORT-OPTION, and
    // an 8-bit clean line in both directions.
    static ByteString Greeting();
    // Appends data for the line, 0xFF doubled.
    static void AppendData(ByteString& out, std::span<const Byte> data);
    // One command with its value (0xFF in it doubled).
    static ByteString Command(ComPortCommand command, std::span<const Byte> value);
    static ByteString SetBaudRate(std::uint32_t baud); // 0 asks for the current rate
    static ByteString Control(ComPortControl value);

    // Takes bytes from the server: line data is appended to `data`, answers the client
    // owes (option negotiation, a signature asked for) to `answer`.
    void Receive(std::span<const Byte> bytes, ByteString& data, ByteString& answer);

    // Empty until the server answered the offer of COM-PORT-OPTION.
    std::optional<bool> ComPortAccepted() const { return m_comPortAccepted; }
    // The last rate the server reported, and how many reports came in all (so a caller
    // can wait for the answer to its own request).
    std::optional<std::uint32_t> ReportedBaud() const { return m_reportedBaud; }
    unsigned BaudReports() const { return m_baudReports; }
    // Line errors the server reported since the last call (LineError bits); clears them.
    unsigned TakeLineErrors();
    // True once the server reported the carrier gone after it had been there.
    bool CarrierLost() const { return m_carrierLost; }
    // The modem state byte of the server's last NOTIFY-MODEMSTATE; empty until one came.
    std::optional<Byte> ModemState() const { return m_modemState; }

  private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void Negotiate(Byte verb, Byte option, ByteString& answer);
    void Subnegotiation(ByteString& answer);

    // Subnegotiations longer than this are not ours to read; they are dropped.
    static constexpr std::size_t kMaxSubBytes = 256;

    State m_state = State::Data;
    Byte m_verb = 0;
    ByteString m_sub;
    bool m_subTooLong = false;
    // Options we agreed to: ours (WILL sent and not withdrawn) and the server's (DO sent).
    bool m_ourBinary = true, m_ourSga = true, m_ourComPort = true;
    bool m_hisBinary = true, m_hisSga = true;
    std::optional<bool> m_comPortAccepted;
    std::optional<std::uint32_t> m_reportedBaud;
    unsigned m_baudReports = 0;
    unsigned m_lineErrors = 0;
    bool m_carrierSeen = false;
    bool m_carrierLost = false;
    std::optional<Byte> m_modemState;
};

} // namespace q7
