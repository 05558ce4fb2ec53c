#include "sim/SimPanel.h"

#include <algorithm>
#include <cstring>

namespace q7 {

namespace {

// A 3-byte pixel does not vectorise when stored one at a time: a run is written from a
// 48-byte pattern of 16 pixels instead, three 16-byte stores at a time.
void FillRun(PcColor* at, std::size_t count, PcColor c) {
    static_assert(sizeof(PcColor) == 3);
    constexpr std::size_t kPatternPixels = 16;
    if (count < kPatternPixels) {
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(at + i, &c, sizeof c); // two stores, not three
        return;
    }
    PcColor pattern[kPatternPixels];
    std::fill(std::begin(pattern), std::end(pattern), c);
    auto* out = reinterpret_cast<unsigned char*>(at);
    std::size_t left = count * sizeof(PcColor);
    while (left >= sizeof pattern) {
        std::memcpy(out, pattern, sizeof pattern);
        out += sizeof pattern;
        left -= sizeof pattern;
    }
    std::memcpy(out, pattern, left);
}

} // namespace

void SimPanel::SetSize(int width, int height) {
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
    m_pixels.assign(static_cast<std::size_t>(m_width) * m_height, PcColor{});
    Notify();
}

void SimPanel::FillClipped(int x1, int y1, int x2, int y2, PcColor c) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width);
    y2 = std::min(y2, m_height);
    if (x1 >= x2 || y1 >= y2)
        return;
    PcColor* first = m_pixels.data() + static_cast<std::size_t>(y1) * m_width + x1;
    const auto run = static_cast<std::size_t>(x2 - x1);
    if (run == static_cast<std::size_t>(m_width)) {
        // Whole rows lie end to end: one run.
        FillRun(first, run * static_cast<std::size_t>(y2 - y1), c);
        return;
    }
    if (run == 1) {
        // A column: one pixel a row.
        for (int y = y1; y < y2; ++y, first += m_width)
            std::memcpy(first, &c, sizeof c);
        return;
    }
    for (int y = y1; y < y2; ++y, first += m_width)
        FillRun(first, run, c);
}

void SimPanel::Assign(int width, int height, std::vector<PcColor> pixels) {
    if (width < 0 || height < 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return; // a mismatched raster would make every later access unsafe
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
}

} // namespace q7
