// The decoders of what comes back from a module and of the edit lines: the version
// reply (query lines and the identification on open), the card status byte, the touch,
// read-pixel and pointer reply lines, and getvals / getstrings with the builders that
// parse their edit lines with them. The first byte picks the decoder.
#include "FuzzRoms.h"
#include "FuzzTarget.h"
#include "commands/Getvals.h"
#include "commands/GraphicsCommands.h"
#include "commands/PeripheralCommands.h"
#include "commands/ReplyLines.h"
#include "connection/CardStatus.h"
#include "connection/IdentifyDevice.h"
#include "q7test/Fakes.h"
#include "script/ScriptCommands.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q7fuzz::InputReader in(data, size);
    const q7::Byte which = in.Next();
    const auto rest = in.Rest();
    const q7::ByteString bytes(rest.begin(), rest.end());
    const std::string text(rest.begin(), rest.end());
    switch (which % 8) {
    case 0:
        (void)q7::VersionQueryLines(bytes);
        break;
    case 1: {
        // Opening a port: the version reply arrives in the pieces the input gives it.
        q7test::FakeWorld w;
        (void)w.port.Open("/dev/ttyFAKE");
        w.port.respond = [&bytes](const q7::ByteString&) { return bytes; };
        int romLoads = 0;
        (void)q7::IdentifyOnPort(w.engine, w.log.Sink(), [&romLoads] { ++romLoads; });
        break;
    }
    case 2:
        for (q7::Byte b : bytes)
            (void)q7::DecodeCardStatus(b);
        break;
    case 3:
        (void)q7::TouchReplyLine(bytes);
        (void)q7::ReadPixelReplyLine(bytes);
        (void)q7::PointerCoordinatesLine(bytes);
        break;
    case 4:
        (void)q7::getvals(text);
        break;
    case 5:
        (void)q7::getstrings(text);
        break;
    case 6:
        for (int cls : {0, 1, 2})
            (void)q7::BuildAddChar({which >> 3 & 3, which >> 5, text}, cls);
        break;
    default:
        (void)q7::BuildTune(text);
        break;
    }
    return 0;
}
