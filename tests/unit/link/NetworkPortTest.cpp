// Network port names and the client side of the serial port options protocol.

#include "link/ComPortProtocol.h"
#include "link/PortName.h"
#include "link/Services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using q7::Byte;
using q7::ByteString;
using q7::ComPortProtocol;
using q7::PortScheme;
namespace tn = q7::telnet;

// For a Local name only the scheme is checked; its host and port are placeholders.
struct NameCase {
    const char* name;
    PortScheme scheme;
    const char* host; // nullptr: the name is refused
    int port;
};

class PortNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortNames, SchemeHostAndPort) {
    const NameCase& c = GetParam();
    EXPECT_EQ(q7::SchemeOf(c.name), c.scheme);
    // Local names are not network addresses, so they are not handed to the parser.
    if (c.scheme == PortScheme::Local)
        return;
    const auto parsed = q7::ParseNetworkAddress(c.name);
    if (c.host == nullptr) {
        ASSERT_FALSE(parsed.Ok());
        // The message has to show the user the expected form, not just say that the name is bad.
        EXPECT_NE(parsed.Message().find("HOST:PORT"), std::string::npos) << parsed.Message();
        return;
    }
    ASSERT_TRUE(parsed.Ok()) << parsed.Message();
    EXPECT_EQ(parsed->scheme, c.scheme);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
}

// The rows fix these rules: the scheme ignores case, the port is a whole number from 1 to 65535
// and may not be left out, and an IPv6 host needs brackets, which are stripped from the result.
// Without brackets, "::1:7000" does not show where the host ends. A user name or a path is refused
// rather than ignored.
INSTANTIATE_TEST_SUITE_P(
    Forms, PortNames,
    ::testing::Values(NameCase{"/dev/ttyUSB0", PortScheme::Local, nullptr, 0},
                      NameCase{"ttyS0", PortScheme::Local, nullptr, 0},
                      NameCase{"rfc2217://bench-3.lab:4001", PortScheme::Rfc2217, "bench-3.lab",
                               4001},
                      NameCase{"RFC2217://10.0.0.7:2217", PortScheme::Rfc2217, "10.0.0.7", 2217},
                      NameCase{"tcp://localhost:7000", PortScheme::Tcp, "localhost", 7000},
                      NameCase{"tcp://[::1]:7000", PortScheme::Tcp, "::1", 7000},
                      NameCase{"tcp://host", PortScheme::Tcp, nullptr, 0},
                      NameCase{"tcp://:7000", PortScheme::Tcp, nullptr, 0},
                      NameCase{"tcp://host:0", PortScheme::Tcp, nullptr, 0},
                      NameCase{"tcp://host:65536", PortScheme::Tcp, nullptr, 0},
                      NameCase{"tcp://host:70x", PortScheme::Tcp, nullptr, 0},
                      NameCase{"rfc2217://user@host:4001", PortScheme::Rfc2217, nullptr, 0},
                      NameCase{"rfc2217://host:4001/dev", PortScheme::Rfc2217, nullptr, 0},
                      NameCase{"tcp://::1:7000", PortScheme::Tcp, nullptr, 0},
                      NameCase{"tcp://[::1]7000", PortScheme::Tcp, nullptr, 0}));

// Takes ints so that plain numbers and the telnet constants can share one list. Each is cut to a
// byte, so values must stay within 0 to 255.
ByteString Bytes(std::initializer_list<int> values) {
    ByteString out;
    for (const int v : values)
        out.push_back(static_cast<Byte>(v));
    return out;
}

TEST(ComPortProtocol, DataDoublesTheCommandByteBothWays) {
    ByteString line;
    ComPortProtocol::AppendData(line, Bytes({0x55, 0xFF, 0x00, 0xFF, 0xFF}));
    // Three of the five bytes are 0xFF, so eight go out.
    EXPECT_EQ(line, Bytes({0x55, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

    // Received in pieces cut anywhere, the data comes out as it was sent.
    ComPortProtocol protocol;
    ByteString data, answer;
    // One byte per call splits each doubled 0xFF across two calls, so the protocol must remember
    // the first half. Receive appends to data, which is how the pieces add up.
    for (const Byte b : line)
        protocol.Receive(std::span<const Byte>(&b, 1), data, answer);
    EXPECT_EQ(data, Bytes({0x55, 0xFF, 0x00, 0xFF, 0xFF}));
    EXPECT_TRUE(answer.empty());
}

TEST(ComPortProtocol, CommandsCarryTheirValueBigEndianAndEscaped) {
    // 129032 is 0x0001F808, sent as four bytes with the highest first.
    EXPECT_EQ(ComPortProtocol::SetBaudRate(129032),
              Bytes({tn::kIac, tn::kSb, 44, 1, 0x00, 0x01, 0xF8, 0x08, tn::kIac, tn::kSe}));
    // A rate with 0xFF in it must not end the command early.
    EXPECT_EQ(ComPortProtocol::SetBaudRate(0x0001FF00),
              Bytes({tn::kIac, tn::kSb, 44, 1, 0x00, 0x01, 0xFF, 0xFF, 0x00, tn::kIac, tn::kSe}));
    // A control value is a single byte, unlike the four of a rate.
    EXPECT_EQ(ComPortProtocol::Control(q7::ComPortControl::DtrOff),
              Bytes({tn::kIac, tn::kSb, 44, 5, 9, tn::kIac, tn::kSe}));
}

TEST(ComPortProtocol, NegotiationAnswersOnlyWhatChanges) {
    ComPortProtocol protocol;
    ByteString data, answer;
    // Agreeing to what the greeting offered needs no answer; echo is declined, an
    // unknown option refused, and withdrawn binary mode acknowledged once.
    protocol.Receive(Bytes({tn::kIac, tn::kDo,   44, tn::kIac, tn::kDo, 0,  tn::kIac, tn::kWill, 0,
                            tn::kIac, tn::kWill, 1,  tn::kIac, tn::kDo, 24, tn::kIac, tn::kWont, 0,
                            tn::kIac, tn::kWont, 0}),
                     data, answer);
    EXPECT_EQ(protocol.ComPortAccepted(), true);
    // Seven requests get three answers. Both sides answering every agreement could go on without
    // end, so only a refusal or a real change is answered; the second kWont for option 0 changes
    // nothing and stays silent.
    EXPECT_EQ(answer,
              Bytes({tn::kIac, tn::kDont, 1, tn::kIac, tn::kWont, 24, tn::kIac, tn::kDont, 0}));
    EXPECT_TRUE(data.empty());

    // A fresh object, because the first one has already seen its option accepted.
    ComPortProtocol refused;
    answer.clear();
    refused.Receive(Bytes({tn::kIac, tn::kDont, 44}), data, answer);
    EXPECT_EQ(refused.ComPortAccepted(), false);
}

TEST(ComPortProtocol, ServerReportsBecomeRatesErrorsAndALostCarrier) {
    ComPortProtocol protocol;
    ByteString data, answer;
    // Rate 115200 reported, data between the reports, then an overrun and a framing error.
    protocol.Receive(Bytes({tn::kIac, tn::kSb, 44, 101, 0x00, 0x01, 0xC2, 0x00, tn::kIac, tn::kSe,
                            0x06, tn::kIac, tn::kSb, 44, 106, 0x0A, tn::kIac, tn::kSe}),
                     data, answer);
    EXPECT_EQ(protocol.ReportedBaud(), 115200u);
    EXPECT_EQ(protocol.BaudReports(), 1u);
    EXPECT_EQ(data, Bytes({0x06}));
    EXPECT_EQ(protocol.TakeLineErrors(), unsigned{q7::LineErrorOverrun | q7::LineErrorFraming});
    EXPECT_EQ(protocol.TakeLineErrors(), 0u);

    // No carrier at all is a line without one; a carrier that falls is a device gone.
    // The last modem state is kept for the status bar; none until the first report.
    EXPECT_FALSE(protocol.ModemState().has_value());
    protocol.Receive(Bytes({tn::kIac, tn::kSb, 44, 107, 0x00, tn::kIac, tn::kSe}), data, answer);
    EXPECT_FALSE(protocol.CarrierLost());
    EXPECT_EQ(protocol.ModemState(), Byte{0x00});
    protocol.Receive(Bytes({tn::kIac, tn::kSb, 44, 107, 0xB0, tn::kIac, tn::kSe}), data, answer);
    EXPECT_EQ(protocol.ModemState(), Byte{0xB0}); // DCD, DSR and CTS
    protocol.Receive(Bytes({tn::kIac, tn::kSb, 44, 107, 0x08, tn::kIac, tn::kSe}), data, answer);
    EXPECT_TRUE(protocol.CarrierLost());

    // A short rate report and an endless subnegotiation are dropped, not read past.
    ComPortProtocol other;
    other.Receive(Bytes({tn::kIac, tn::kSb, 44, 101, 0x01, tn::kIac, tn::kSe}), data, answer);
    EXPECT_FALSE(other.ReportedBaud().has_value());
    ByteString endless = Bytes({tn::kIac, tn::kSb, 44, 101});
    endless.resize(1000, 0x00);
    endless.insert(endless.end(), {tn::kIac, tn::kSe, 0x42});
    data.clear();
    other.Receive(endless, data, answer);
    EXPECT_FALSE(other.ReportedBaud().has_value());
    EXPECT_EQ(data, Bytes({0x42}));
}

// Command 100 with no text is a question, and the reply goes out as command 0 with the name. With
// text in it, the same command would be the server's own signature.
TEST(ComPortProtocol, AnEmptySignatureAsksForOurs) {
    ComPortProtocol protocol;
    ByteString data, answer;
    protocol.Receive(Bytes({tn::kIac, tn::kSb, 44, 100, tn::kIac, tn::kSe}), data, answer);
    const std::string text = "Q7 Trellon";
    ByteString expected = Bytes({tn::kIac, tn::kSb, 44, 0});
    expected.insert(expected.end(), text.begin(), text.end());
    expected.insert(expected.end(), {tn::kIac, tn::kSe});
    EXPECT_EQ(answer, expected);
}

} // namespace
