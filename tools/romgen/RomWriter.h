#pragma once
// Serialises a RomImage into the bytes of a ".Q7Rom" file, in the layout its `large` flag
// names: large images are exactly kRomLargeSize bytes, small ones exactly kRomSmallSize.

#include "SourceFont.h"
#include "link/Bytes.h"
#include "sim/RomImage.h"

#include <cstddef>

namespace q7 {

// Refuses (with the reason) an image the layout cannot hold: too many fonts, data beyond
// the room of the layout, fields wider than their bytes, glyph blocks of the wrong size,
// texts with zero bytes in them.
Parsed<ByteString> WriteRomImage(const RomImage& image);

// Bytes of the width table the writer stores for a font: one per character for cells
// wider than 15 pixels, else two characters per byte.
std::size_t WidthTableBytes(const RomFont& font);

} // namespace q7
