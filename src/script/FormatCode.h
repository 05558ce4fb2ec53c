#pragma once
// The number formats of the "Format:" list of the second "Formatted Variable" command.
// The module reads the code low byte first: its low five bits are the base (2, 10 or
// 16, plus flag bits above them), the high nibble of the high byte the digit count.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace q7 {

struct FormatEntry {
    std::string_view name; // as the list shows it, "DEC3"
    std::uint16_t code;    // high byte << 8 | low byte
};

// The 80 entries in list order; an entry's index is what the list hands over.
std::span<const FormatEntry> FormatCodes();

// The code of the entry at index, or nothing for an index outside the list.
std::optional<std::uint16_t> FormatCode(int index);

} // namespace q7
