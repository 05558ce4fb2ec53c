// The network port's Telnet side on any bytes a server may send, split into pieces as
// reads split them: the line data never grows by more than came in, the answers stay
// small, and data we send through the encoder comes back as it was.
#include "FuzzTarget.h"
#include "link/ComPortProtocol.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets the piece size, so a sequence cut across two reads is tried.
    const std::size_t piece = 1 + data[0] % 16;
    q7::ComPortProtocol protocol;
    q7::ByteString line;
    q7::ByteString answer;
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        const std::size_t before = line.size();
        protocol.Receive({data + at, n}, line, answer);
        if (line.size() - before > n)
            __builtin_trap();
    }
    // Each negotiation or request is answered with a few bytes at most.
    if (answer.size() > 16 * size + 64)
        __builtin_trap();
    (void)protocol.TakeLineErrors();
    if (protocol.BaudReports() > 0 && !protocol.ReportedBaud())
        __builtin_trap();

    q7::ByteString encoded;
    q7::ComPortProtocol::AppendData(encoded, {data, size});
    q7::ComPortProtocol back;
    q7::ByteString decoded;
    q7::ByteString ignored;
    back.Receive(encoded, decoded, ignored);
    if (!std::equal(decoded.begin(), decoded.end(), data, data + size) || decoded.size() != size)
        __builtin_trap();
    return 0;
}
