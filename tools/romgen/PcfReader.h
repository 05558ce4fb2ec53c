#pragma once
// Reads the X11 portable compiled font format (PCF), uncompressed.

#include "SourceFont.h"

#include <cstdint>
#include <span>

namespace q7 {

// Properties, metrics, bitmaps, encodings and (if present) glyph names. Every offset and
// count of the file is checked against the data before use.
Parsed<SourceFont> ReadPcf(std::span<const std::uint8_t> data);

bool LooksLikePcf(std::span<const std::uint8_t> data);

} // namespace q7
