#pragma once
// The fields of the card commands that move pixels between the card and the screen, read
// in the order the module reads them. The tool's card-backed simulation and the emulator
// both decode through these, so the two can never read a field differently.

#include "protocol/WireBytes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace q7 {

// A block of w x h Rgb565 words, high byte first, 256 words a sector from `sector` on.
struct CardBlock {
    int x = 0, y = 0, w = 0, h = 0;
    // Frames of the block one after another ("@V", "@M"); 1 for "@I" and "@C".
    std::int64_t frames = 1;
    std::uint32_t sector = 0;
};

// The three-byte sector address: a byte, then a word.
std::uint32_t SectorAddress(Byte high, Byte middle, Byte low);

// "@C": x, y, width, height, sector. Nothing when the command is too short.
std::optional<CardBlock> DecodeScreenToCard(std::span<const Byte> command, int deviceClass);
// "@I" in the layout with its size and colour mode, and "@V" / "@M" in the long layout
// (size, colour mode, frame delay, frames). Nothing for the short layouts of the new image
// format, which carry no size, and for a command too short for the long one. The colour
// mode is always two bytes a pixel and the frame delay is not kept: frames follow as fast
// as the sectors come.
std::optional<CardBlock> DecodeCardToScreen(std::span<const Byte> command, int deviceClass);
// "@O": the card byte address of the stored command.
std::optional<std::uint32_t> DecodeObjectAddress(std::span<const Byte> command);

} // namespace q7
