#pragma once
// A picture as rows of PC colours, top row first: the simulated panel, a golden screen
// read from a file, the difference of two screens.

#include "link/Color.h"

#include <cstddef>
#include <vector>

namespace q7 {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<PcColor> pixels; // width x height

    bool Empty() const { return width <= 0 || height <= 0; }
    PcColor At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    PcColor& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

} // namespace q7
