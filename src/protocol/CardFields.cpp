/*
 * Reads the card commands' fields in wire order through a ParamCursor that starts at byte 2, past
 * the opcode and its sub-opcode. The decoders read to the end and ask Overrun once, so a short
 * command gives nothing instead of a half-filled block.
 */
#include "protocol/CardFields.h"

#include "protocol/ParamCursor.h"

namespace q7 {
namespace {

// The two reads are statements of their own because, as arguments of one call, they could run in
// either order.
std::uint32_t ReadSector(ParamCursor& c) {
    const Byte high = c.ReadByte();
    const int word = c.ReadWord();
    return SectorAddress(high, static_cast<Byte>(word >> 8), static_cast<Byte>(word & 0xFF));
}

} // namespace

std::uint32_t SectorAddress(Byte high, Byte middle, Byte low) {
    return std::uint32_t{high} << 16 | std::uint32_t{middle} << 8 | low;
}

std::optional<CardBlock> DecodeScreenToCard(std::span<const Byte> command, int deviceClass) {
    ParamCursor c(command, 2);
    CardBlock b;
    b.x = c.ReadX(deviceClass);
    b.y = c.ReadY(deviceClass);
    b.w = c.ReadX(deviceClass);
    b.h = c.ReadY(deviceClass);
    b.sector = ReadSector(c);
    if (c.Overrun())
        return std::nullopt;
    return b;
}

std::optional<CardBlock> DecodeCardToScreen(std::span<const Byte> command, int deviceClass) {
    if (command.size() < 2)
        return std::nullopt;
    // Needs the length test above. A sub-opcode other than 'I' is read in the long video layout.
    const bool video = command[1] != 'I';
    ParamCursor c(command, 2);
    CardBlock b;
    b.x = c.ReadX(deviceClass);
    b.y = c.ReadY(deviceClass);
    b.w = c.ReadX(deviceClass);
    b.h = c.ReadY(deviceClass);
    c.ReadByte(); // colour mode
    if (video) {
        c.ReadByte(); // frame delay
        b.frames = c.ReadWord();
    }
    b.sector = ReadSector(c);
    if (c.Overrun())
        return std::nullopt;
    return b;
}

std::optional<std::uint32_t> DecodeObjectAddress(std::span<const Byte> command) {
    ParamCursor c(command, 2);
    const std::uint32_t address = c.ReadLong();
    if (c.Overrun())
        return std::nullopt;
    return address;
}

} // namespace q7
