#include "SourceFont.h"

namespace q7 {

bool SourceGlyph::Ink(int column, int row) const {
    if (column < 0 || row < 0 || column >= boxWidth || row >= boxHeight)
        return false;
    // column and row are inside the box here, so none of the terms is negative.
    const std::size_t index =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(BytesPerRow()) +
        static_cast<std::size_t>(column / 8);
    if (index >= rows.size())
        return false;
    return (rows[index] & (0x80u >> (column % 8))) != 0;
}

std::optional<std::string> SourceFont::Property(const std::string& propertyName) const {
    for (const auto& p : properties)
        if (p.name == propertyName)
            return p.value;
    return std::nullopt;
}

} // namespace q7
