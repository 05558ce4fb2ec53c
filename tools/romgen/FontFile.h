#pragma once
// Loads a bitmap font file: PCF, gzip-compressed PCF or BDF, told apart by content.

#include "SourceFont.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace q7 {

Parsed<SourceFont> ReadFontFile(const std::string& path);

// The same from bytes already in memory.
Parsed<SourceFont> ReadFontBytes(std::span<const std::uint8_t> bytes);

// The glyphs with codes first..last; properties and metrics are kept.
SourceFont SubsetFont(const SourceFont& font, int first, int last);

} // namespace q7
