#pragma once
// Panels as rows of text for small explicit pixel assertions.

#include "sim/SimPanel.h"

#include <map>
#include <string>
#include <vector>

namespace simtest {

inline constexpr q7::PcColor kInk{255, 255, 255};
inline constexpr q7::PcColor kRed{248, 0, 0};
inline constexpr q7::PcColor kBlue{0, 0, 248};

// '.' black, '#' kInk, 'r' kRed, 'b' kBlue, '?' anything else.
inline char CharOf(q7::PcColor c) {
    if (c == q7::PcColor{})
        return '.';
    if (c == kInk)
        return '#';
    if (c == kRed)
        return 'r';
    if (c == kBlue)
        return 'b';
    return '?';
}

inline std::vector<std::string> Rows(const q7::SimPanel& p) {
    std::vector<std::string> rows;
    for (int y = 0; y < p.Height(); ++y) {
        std::string row;
        for (int x = 0; x < p.Width(); ++x)
            row += CharOf(p.At(x, y));
        rows.push_back(row);
    }
    return rows;
}

inline q7::SimPanel Blank(int w = 8, int h = 8) {
    q7::SimPanel p;
    p.SetSize(w, h);
    return p;
}

} // namespace simtest
