#include "ui/FramePump.h"

namespace q7::ui {

void FramePump::ProcessEvents() {
    const std::uint32_t now = m_clock.TickMs();
    // Unsigned difference: the tick wraps.
    if (m_throttled && m_throttled() && m_passed && now - m_lastPassMs < kFrameMs)
        return;
    m_passed = true;
    m_lastPassMs = now;
    m_inner.ProcessEvents();
}

} // namespace q7::ui
