/*
 * Merges requests into one single-shot timer, whose running state is also the pending flag. Timer
 * and Flush both end in Fire.
 */
#include "ui/FrameThrottle.h"

#include <algorithm>

namespace q7::ui {

FrameThrottle::FrameThrottle(std::function<void()> onFrame, QObject* parent)
    : QObject(parent), m_onFrame(std::move(onFrame)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Fire(); });
}

void FrameThrottle::Request() {
    if (m_timer.isActive())
        return;
    // With 10 ms gone since the last frame the wait is 6 ms; before the first frame it is 0.
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void FrameThrottle::Flush() {
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Fire();
}

void FrameThrottle::Fire() {
    // Restarted before the callback, so a request made inside it waits a full frame.
    m_sinceFrame.start();
    if (m_onFrame)
        m_onFrame();
}

} // namespace q7::ui
