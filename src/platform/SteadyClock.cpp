#include "platform/SteadyClock.h"

#include <QTime>

#include <cmath>
#include <thread>

namespace q7 {

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

double TimeOfDayAfter(double anchorSeconds, double elapsedSeconds) {
    const double t = std::fmod(anchorSeconds + elapsedSeconds, kSecondsPerDay);
    return t < 0 ? t + kSecondsPerDay : t;
}

std::uint32_t SteadyClock::TickMs() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Wraps at 2^32 like the tick counter callers expect; they subtract unsigned.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(ms));
}

void SteadyClock::SleepMs(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double SteadyClock::TimeOfDaySeconds() {
    const auto now = std::chrono::steady_clock::now();
    if (!m_anchored || now - m_anchorSteady >= kTimeOfDayRefresh) {
        m_anchorSeconds = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        m_anchorSteady = now;
        m_anchored = true;
        return m_anchorSeconds;
    }
    return TimeOfDayAfter(m_anchorSeconds,
                          std::chrono::duration<double>(now - m_anchorSteady).count());
}

} // namespace q7
