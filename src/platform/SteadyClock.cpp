#include "platform/SteadyClock.h"

#include <cmath>
#include <ctime>
#include <thread>

namespace q7 {

namespace {
constexpr double kSecondsPerDay = 86400.0;

// The local time of day to the millisecond below, the time zone read afresh (it may
// have changed since the last reading).
double LocalTimeOfDay() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ::tzset();
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    if (::localtime_r(&seconds, &local) == nullptr)
        return TimeOfDayAfter(static_cast<double>(seconds), 0);
    const long long ms =
        ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + now.tv_nsec / 1000000;
    return static_cast<double>(ms) / 1000.0;
}

} // namespace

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
        m_anchorSeconds = LocalTimeOfDay();
        m_anchorSteady = now;
        m_anchored = true;
        return m_anchorSeconds;
    }
    return TimeOfDayAfter(m_anchorSeconds,
                          std::chrono::duration<double>(now - m_anchorSteady).count());
}

} // namespace q7
