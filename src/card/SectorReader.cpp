#include "card/SectorReader.h"

#include "link/LineExchange.h"

#include <algorithm>

namespace q7 {

CommandBytes BuildReadSector(std::uint32_t sector) {
    return {'@', 'R', static_cast<Byte>(sector >> 16), static_cast<Byte>(sector >> 8),
            static_cast<Byte>(sector)};
}

// The length decides as well as the value: a sector whose data happens to begin with 0x15 is not a
// refusal.
bool IsSectorRefusal(const ByteString& reply) {
    return (reply.size() == 1 || reply.size() == 4) && reply[0] == 0x15;
}

SectorRead ReadSector(Engine& engine, std::uint32_t sector, const SendOptions& options,
                      const LogSink& sink) {
    SectorRead read;
    read.transaction = engine.sendcmd(BuildReadSector(sector), options, sink);
    if (!read.transaction.moduleAsked) {
        read.kind = SectorRead::Kind::NoModule;
        return read;
    }
    read.bytes = read.transaction.reply;
    if (IsSectorRefusal(read.bytes)) {
        read.kind = SectorRead::Kind::Refused;
        return read;
    }
    // At low speeds 512 bytes outlast the command's time-out: the rest still comes.
    LineExchange(engine).ReadMore(read.bytes,
                                  ReadRule{.count = kSectorBytes, .emptyReads = kSectorEmptyReads});
    if (read.bytes.size() > kSectorBytes) {
        read.surplus = read.bytes.size() - kSectorBytes;
        read.bytes.resize(kSectorBytes);
    }
    if (read.bytes.size() == kSectorBytes) {
        // Whatever follows a whole sector is taken off the line until it goes quiet, so
        // that it can never pass for the start of the next sector.
        // Quick reads: an empty one costs about 1 ms instead of 2, per sector.
        LineExchange line(engine);
        const ReadMode mode = line.GetReadMode();
        line.SetReadMode(ReadMode::Quick);
        ByteString rest;
        line.ReadMore(rest, ReadRule{.count = kSectorSurplusMax,
                                     .quietMs = std::max(LineTimeMs(3, engine.Link().baud), 1)});
        if (engine.PortOpen())
            line.SetReadMode(mode);
        read.surplus += rest.size();
    }
    read.kind = read.bytes.size() == kSectorBytes ? SectorRead::Kind::Ok : SectorRead::Kind::Short;
    return read;
}

} // namespace q7
