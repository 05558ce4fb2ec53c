#include "LinePacer.h"

#include <cmath>

namespace q7emu {

std::size_t LinePacer::Allowed(Ns now, unsigned baud) {
    if (baud == 0)
        return static_cast<std::size_t>(-1);
    if (!m_busy || baud != m_baud) {
        m_busy = true;
        m_baud = baud;
        m_start = now;
        m_count = 0;
    }
    // Doubles hold the byte count exactly for far longer than any run lasts.
    const double due = std::floor(static_cast<double>(now - m_start) * baud / 10e9);
    const auto total = static_cast<std::uint64_t>(due);
    return total > m_count ? static_cast<std::size_t>(total - m_count) : 0;
}

LinePacer::Ns LinePacer::NextAt() const {
    if (m_baud == 0)
        return m_start;
    return m_start + static_cast<Ns>(std::ceil(static_cast<double>(m_count + 1) * 10e9 / m_baud));
}

} // namespace q7emu
