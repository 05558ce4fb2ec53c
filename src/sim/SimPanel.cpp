#include "sim/SimPanel.h"

#include <algorithm>

namespace q7 {

void SimPanel::SetSize(int width, int height) {
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
    m_pixels.assign(static_cast<std::size_t>(m_width) * m_height, PcColor{});
    Notify();
}

void SimPanel::Fill(int x1, int y1, int x2, int y2, PcColor c) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width);
    y2 = std::min(y2, m_height);
    if (x1 >= x2 || y1 >= y2)
        return;
    for (int y = y1; y < y2; ++y) {
        auto row = m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width;
        std::fill(row + x1, row + x2, c);
    }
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
