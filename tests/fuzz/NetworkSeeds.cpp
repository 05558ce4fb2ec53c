// Seeds of the Telnet side of the network port: what a port server sends, made with
// our own encoder (a server's report is the client's command with 100 added to its code).
#include "SeedCorpus.h"
#include "link/ComPortProtocol.h"

namespace q7fuzz {
namespace {

using q7::Byte;
using q7::ByteString;
using q7::ComPortCommand;
using q7::ComPortProtocol;

// The server's report of a command: IAC SB COM-PORT-OPTION code+100 value IAC SE.
ByteString Report(ComPortCommand command, const ByteString& value) {
    ByteString b = ComPortProtocol::Command(command, value);
    b[3] = static_cast<Byte>(b[3] + 100);
    return b;
}

void Add(ByteString& to, const ByteString& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

Seeds ComPortSeeds() {
    using namespace q7;
    using namespace q7::telnet;
    const ByteString accept{kIac, kDo, kComPort, kIac, kWill, kBinary,
                            kIac, kDo, kBinary,  kIac, kWill, kSuppressGoAhead};
    const ByteString baud = Report(ComPortCommand::SetBaudRate, {0x00, 0x01, 0xC2, 0x00});
    const ByteString lineState = Report(ComPortCommand::NotifyLineState, {kLineStateFraming});
    const ByteString carrier =
        Report(ComPortCommand::NotifyModemState, {kModemStateCarrier | kModemStateCarrierDelta});
    const ByteString dropped = Report(ComPortCommand::NotifyModemState, {kModemStateCarrierDelta});
    ByteString data;
    ComPortProtocol::AppendData(data, ByteString{0x06, 0xFF, 0x00, 0x0D, 0x0A, 0xFF, 0xFF});
    const ByteString signature{kIac, kSb, kComPort, 0, kIac, kSe};
    const ByteString refused{kIac, kWont, kComPort, kIac, kDont, kComPort};

    Seeds seeds;
    for (Byte piece : {Byte{0}, Byte{2}, Byte{6}}) {
        ByteString session{piece};
        for (const ByteString& part :
             {accept, baud, carrier, data, lineState, data, signature, dropped})
            Add(session, part);
        seeds.emplace_back("session-" + std::to_string(piece), session);
    }
    ByteString refusal{0};
    Add(refusal, refused);
    seeds.emplace_back("refused", refusal);
    ByteString longSub{3, kIac, kSb, kComPort, 1};
    longSub.resize(longSub.size() + 400, 0x41);
    Add(longSub, ByteString{kIac, kSe});
    Add(longSub, data);
    seeds.emplace_back("long-subnegotiation", longSub);
    return seeds;
}

} // namespace q7fuzz
