#pragma once
// The entries of the "Speed:" list: the rate the PC port opens at and the index the
// "Q" command tells the module.

#include <array>
#include <string_view>

namespace q7 {

struct SpeedEntry {
    std::string_view text;
    int baud = 0;        // PC side, bits per second
    int deviceIndex = 0; // sent after "Q"; index 9 is used by no entry
};

// "128/129" and "256/282" tell the module 128000 and 256000 but open the PC side at
// the rates the module's clock actually reaches.
inline constexpr std::array<SpeedEntry, 17> kSpeedTable{{
    {"110", 110, 0},
    {"300", 300, 1},
    {"600", 600, 2},
    {"1200", 1200, 3},
    {"2400", 2400, 4},
    {"4800", 4800, 5},
    {"9600", 9600, 6},
    {"14400", 14400, 7},
    {"19200", 19200, 8},
    {"38400", 38400, 10},
    {"56000", 56000, 11},
    {"57600", 57600, 12},
    {"115200", 115200, 13},
    {"128000", 128000, 14},
    {"128/129", 129032, 14},
    {"256000", 256000, 15},
    {"256/282", 282353, 15},
}};

inline constexpr std::string_view kDefaultSpeed = "9600";

// Rate 0 and index 0 for a text that is not in the table.
SpeedEntry SpeedFromEntry(std::string_view text);

} // namespace q7
