/*
 * Draws on the simulated panel what card commands fetch from the module's card. The function
 * MakeCardSimulation returns looks at the byte after '@': image and video blocks are decoded and
 * painted sector by sector, while a stored object is first collected in a buffer. For that,
 * DisplayObject alternates between reading a sector and MeasureStoredObject until the command is
 * whole, not drawable or stopped. Sectors are read through the host in both cases.
 */
#include "card/CardSimulation.h"

#include "card/SectorReader.h"
#include "protocol/CardFields.h"
#include "protocol/CommandLength.h"
#include "protocol/OpcodeTable.h"

namespace q7 {

namespace {

// "@O": the sectors from the one holding the address, until the stored command is
// whole; then it is drawn with the port detached.
void DisplayObject(std::uint32_t address, SimHost& host, int deviceClass, const Report& report,
                   const std::function<bool()>& stop) {
    // With sectors of 512 bytes, address 1000 lies in sector 1 at offset 488.
    const std::uint32_t first = address / kSectorBytes;
    const std::size_t offset = address % kSectorBytes;
    ByteString buffer;
    std::uint32_t next = first;
    // False (reported) when the sector could not be read whole.
    const auto append = [&]() -> bool {
        if (next > kLastSector)
            return false;
        const std::uint32_t sector = next++;
        const Result<ByteString> read = host.ReadCardSector(sector);
        if (!read) {
            // An empty message stands for a missing port, which ends the drawing without a report.
            if (!read.Message().empty() && report)
                report(read.Message());
            return false;
        }
        if (read->size() < kSectorBytes) {
            if (report)
                report(ShortSectorText(sector, read->size()));
            return false;
        }
        buffer.insert(buffer.end(), read->begin(), read->end());
        return true;
    };
    // Two sectors up front, since an offset near the end of the first leaves only a few bytes
    // there to measure.
    if (!append() || !append())
        return;
    // Each round adds one sector, and the measuring gives up past kMaxDisplayObjectBytes, so the
    // loop ends even when the data never forms a whole command.
    for (;;) {
        const StoredObject object = MeasureStoredObject(buffer, offset, deviceClass);
        if (object.kind == StoredObject::Kind::NotDrawn)
            return;
        if (object.kind == StoredObject::Kind::Ok) {
            host.SimulateStoredCommand(
                std::span<const Byte>(buffer).subspan(offset, object.length));
            return;
        }
        // Events run before stop is asked, so a stop they raise takes effect before the next
        // sector is read.
        host.ProcessEvents();
        if ((stop && stop()) || !append())
            return;
    }
}

} // namespace

StoredObject MeasureStoredObject(std::span<const Byte> buffer, std::size_t offset,
                                 int deviceClass) {
    // Starts as NotDrawn, so each early return below, an offset at or past the end included, means
    // nothing is drawn.
    StoredObject object;
    if (offset >= buffer.size())
        return object;
    const std::span<const Byte> rest = buffer.subspan(offset);
    const Byte opcode = rest[0];
    // Only what a sent command would draw: never another card command (an object that
    // shows an object would read the card for ever) and never a script opcode (it
    // would steer the script that is running).
    if (opcode == '@' || LookupOpcode(rest).action != PcAction::Simulate)
        return object;
    const CommandLengthResult measured = CommandLength(rest, deviceClass, LengthRules::Module);
    switch (measured.kind) {
    case CommandLengthResult::Kind::Unhandled:
        return object;
    case CommandLengthResult::Kind::Ok:
        if (measured.length == 0 || measured.length > kMaxDisplayObjectBytes)
            return object;
        object.kind = StoredObject::Kind::Ok;
        object.length = measured.length;
        return object;
    case CommandLengthResult::Kind::NeedMore:
        // Either number can pass the limit: the length the command asks for, or the bytes already
        // held when its end still does not show.
        if (measured.length > kMaxDisplayObjectBytes || rest.size() > kMaxDisplayObjectBytes)
            return object;
        object.kind = StoredObject::Kind::NeedMore;
        object.length = measured.length;
        return object;
    }
    return object;
}

CardSimulationFunction MakeCardSimulation(SimPanel& panel, const LinkState& link, Report report,
                                          std::function<bool()> stop) {
    // panel and link are held by reference and must outlive the returned function. The device
    // class is read at each command, so a change of module is followed.
    return [&panel, &link, report = std::move(report),
            stop = std::move(stop)](std::span<const Byte> command, ParamCursor&, SimHost& host) {
        if (command.size() < 2)
            return;
        const int cls = link.deviceClass;
        const Byte sub = command[1];
        const SectorSource source = [&host](std::uint32_t s) { return host.ReadCardSector(s); };
        const auto between = [&host] { host.ProcessEvents(); };
        switch (sub) {
        case 'I':
        case 'M':
        case 'V': {
            const std::optional<CardBlock> block = DecodeCardToScreen(command, cls);
            if (!block)
                return;
            SectorBlock b;
            b.x = block->x;
            b.y = block->y;
            b.w = block->w;
            b.h = block->h;
            b.frames = block->frames;
            b.first = block->sector;
            PaintSectors(source, panel, b, between, stop, report);
            return;
        }
        case 'O': {
            if (const std::optional<std::uint32_t> address = DecodeObjectAddress(command))
                DisplayObject(*address, host, cls, report, stop);
            return;
        }
        default:
            return;
        }
    };
}

} // namespace q7
