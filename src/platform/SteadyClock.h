#pragma once
// The real clock: a steady millisecond tick, a blocking sleep and the local time of day.

#include "link/Services.h"

namespace q7 {

class SteadyClock : public Clock {
  public:
    std::uint32_t TickMs() override;
    void SleepMs(int ms) override;
    double TimeOfDaySeconds() override;
};

} // namespace q7
