#include "platform/SteadyClock.h"

#include <QTime>

#include <chrono>
#include <thread>

namespace q7 {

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
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace q7
