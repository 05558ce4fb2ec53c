/*
 * Turns the queue of timed reply bytes into what a port read would return, moving the shared
 * virtual clock on by the time that read would have waited.
 */
#include "q7test/Fakes.h"

namespace q7test {

ByteString FakeSerialPort::Read(int maxCount) {
    ByteString got;
    if (!open || lost || maxCount <= 0)
        return got;
    auto takeReady = [&] {
        while (!m_input.empty() && m_input.front().at <= m_clock.now &&
               static_cast<int>(got.size()) < maxCount) {
            got.push_back(m_input.front().b);
            m_input.pop_front();
        }
    };
    takeReady();
    if (mode == q7::ReadMode::Quick) {
        // Quick waits 1 ms at most: at 100, a byte due at 101 is returned, while one due at 102
        // leaves the result empty and the clock at 101.
        if (got.empty() && !m_input.empty() && m_input.front().at <= m_clock.now + 1) {
            m_clock.now = m_input.front().at;
            takeReady();
        } else if (got.empty()) {
            m_clock.now += 1;
        }
        return got;
    }
    // Normal mode: n + 1 ms in all, 300 ms between bytes.
    const std::uint32_t deadline = m_clock.now + static_cast<std::uint32_t>(maxCount) + 1;
    while (static_cast<int>(got.size()) < maxCount) {
        if (m_input.empty()) {
            m_clock.now = got.empty() ? deadline : std::min(deadline, m_clock.now + 300);
            break;
        }
        const std::uint32_t next = m_input.front().at;
        // Asking for 4 bytes at 100 sets the deadline to 105; with bytes due at 103 and 110, one
        // is returned at 105.
        const std::uint32_t limit = got.empty() ? deadline : std::min(deadline, m_clock.now + 300);
        if (next > limit) {
            m_clock.now = limit;
            break;
        }
        m_clock.now = std::max(m_clock.now, next);
        takeReady();
    }
    return got;
}

} // namespace q7test
