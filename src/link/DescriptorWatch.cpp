/*
 * Queues at most one call at a time and holds only a weak link to the notice, which may be gone
 * first.
 */
#include "link/DescriptorWatch.h"

namespace q7 {

void QueuedNotice::Post(DescriptorWatch* watch, std::function<bool()> wanted) {
    if (watch == nullptr || !m_notify || m_pending)
        return;
    m_pending = true;
    watch->Later([self = std::weak_ptr<QueuedNotice*>(m_self), wanted = std::move(wanted)] {
        const std::shared_ptr<QueuedNotice*> alive = self.lock();
        if (!alive)
            return;
        QueuedNotice& notice = **alive;
        // Cleared before the call, so a Post from inside it queues anew.
        notice.m_pending = false;
        if (notice.m_notify && wanted())
            notice.m_notify();
    });
}

} // namespace q7
