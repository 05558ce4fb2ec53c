#include "script/FormatCode.h"

#include <array>
#include <string>

namespace q7 {
namespace {

// One family of the list: the bare name, then name1..nameN (with the suffix after the
// digits), each digit count going into the high nibble of the high byte.
struct Family {
    std::string_view prefix;
    std::string_view suffix;
    std::uint8_t low;
    std::uint8_t bareHigh; // the high byte of the entry without a digit count
    int lastCount;
    std::uint8_t countFlags; // ORed into n x 16 ("ZB" sets bit 0)
    bool lastIsBare;         // "BIN16" carries the bare entry's code
};

constexpr std::array kFamilies{
    Family{"BIN", "", 0x02, 0xFF, 16, 0x00, true},
    Family{"BIN", "Z", 0x22, 0xFF, 16, 0x00, true},
    Family{"DEC", "", 0x0A, 0x50, 5, 0x00, false},
    Family{"DEC", "ZB", 0x0A, 0x51, 5, 0x01, false},
    Family{"DEC", "Z", 0x2A, 0x50, 5, 0x00, false},
    Family{"UDEC", "", 0x4A, 0x50, 5, 0x00, false},
    Family{"UDEC", "Z", 0x6A, 0x50, 5, 0x00, false},
    Family{"UDEC", "ZB", 0x6A, 0x51, 5, 0x01, false},
    Family{"HEX", "", 0x30, 0x40, 4, 0x00, false},
    Family{"HEX", "Z", 0x10, 0x40, 4, 0x00, false},
};

constexpr std::size_t kEntryCount = 80;

struct Table {
    std::array<std::string, kEntryCount> names;
    std::array<FormatEntry, kEntryCount> entries;

    Table() {
        std::size_t i = 0;
        auto add = [&](std::string name, std::uint8_t low, std::uint8_t high) {
            names[i] = std::move(name);
            entries[i] = FormatEntry{{}, static_cast<std::uint16_t>(high << 8 | low)};
            ++i;
        };
        for (const Family& f : kFamilies) {
            add(std::string(f.prefix) + std::string(f.suffix), f.low, f.bareHigh);
            for (int n = 1; n <= f.lastCount; ++n) {
                const auto high = (f.lastIsBare && n == f.lastCount)
                                      ? f.bareHigh
                                      : static_cast<std::uint8_t>(n * 16 | f.countFlags);
                add(std::string(f.prefix) + std::to_string(n) + std::string(f.suffix), f.low, high);
            }
        }
        // Views are taken only once every name has its final place.
        for (std::size_t k = 0; k < kEntryCount; ++k)
            entries[k].name = names[k];
    }
};

const Table& TheTable() {
    static const Table table;
    return table;
}

} // namespace

std::span<const FormatEntry> FormatCodes() {
    return TheTable().entries;
}

std::optional<std::uint16_t> FormatCode(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kEntryCount)
        return std::nullopt;
    return TheTable().entries[static_cast<std::size_t>(index)].code;
}

} // namespace q7
