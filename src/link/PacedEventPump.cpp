#include "link/PacedEventPump.h"

namespace q7 {

void PacedEventPump::ProcessEvents() {
    const std::uint32_t now = m_clock.TickMs();
    // Unsigned difference: the tick wraps.
    if (m_passed && now - m_lastPassMs < m_paceMs && (!m_paced || m_paced()))
        return;
    m_passed = true;
    m_lastPassMs = now;
    m_inner.ProcessEvents();
}

} // namespace q7
