#pragma once
// Reads and writes the Glyph Bitmap Distribution Format (BDF 2.1), the text form in which
// the converted fonts are kept in the source tree.

#include "SourceFont.h"

#include <string>
#include <string_view>
#include <vector>

namespace q7 {

bool LooksLikeBdf(std::string_view text);

Parsed<SourceFont> ReadBdf(std::string_view text);

// Every glyph of the font; comments go first, one "COMMENT" line each.
std::string WriteBdf(const SourceFont& font, const std::vector<std::string>& comments);

} // namespace q7
