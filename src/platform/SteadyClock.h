#pragma once
// The real clock: a steady millisecond tick, a blocking sleep and the local time of day.

#include "link/Services.h"

#include <chrono>

namespace q7 {

// The local time of day `elapsedSeconds` after a reading of `anchorSeconds`, wrapped
// into one day (0 <= result < 86 400).
double TimeOfDayAfter(double anchorSeconds, double elapsedSeconds);

class SteadyClock : public Clock {
  public:
    // How long one reading of the local time stands before the next is taken: a change
    // of the system time or of the time zone shows in the log within this much.
    static constexpr std::chrono::seconds kTimeOfDayRefresh{30};

    std::uint32_t TickMs() override;
    void SleepMs(int ms) override;
    // One steady clock reading plus the local time taken at the last refresh: asking
    // the system for the local time is costly (the time zone rules are looked up on
    // each call when TZ is unset), and the log asks on every line.
    double TimeOfDaySeconds() override;

  private:
    bool m_anchored = false;
    std::chrono::steady_clock::time_point m_anchorSteady{};
    double m_anchorSeconds = 0;
};

} // namespace q7
