#include "sim/SimPanel.h"

namespace q7 {

void SimPanel::SetSize(int width, int height) {
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
    m_pixels.assign(static_cast<std::size_t>(m_width) * m_height, PcColor{});
    Notify();
}

} // namespace q7
