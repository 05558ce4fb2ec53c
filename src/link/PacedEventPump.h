#pragma once
// Passes events on to the inner pump at most once per pace. The headless runner has no
// window to keep live: its ports read their own descriptors, and what the event loop
// still serves (a network port's idle input, timers) is in no hurry. A pass after every
// command would cost two polls per command, more than the command itself. The window
// paces only while a script runs: a script in No Display mode finishes a command every
// few microseconds, and once a frame keeps Pause, Stop and the screen as live as the
// painting is.

#include "link/Services.h"

#include <cstdint>
#include <functional>

namespace q7 {

class PacedEventPump : public EventPump {
  public:
    static constexpr int kPaceMs = 16;

    // The pace is counted on `clock`, the one the engine waits on. The first call passes.
    // `paced`: whether to pace now; while it says no, every call passes (empty: always).
    PacedEventPump(EventPump& inner, Clock& clock, int paceMs = kPaceMs,
                   std::function<bool()> paced = {})
        : m_inner(inner), m_clock(clock), m_paceMs(static_cast<std::uint32_t>(paceMs)),
          m_paced(std::move(paced)) {}

    void ProcessEvents() override;

  private:
    EventPump& m_inner;
    Clock& m_clock;
    std::uint32_t m_paceMs;
    std::function<bool()> m_paced;
    bool m_passed = false;
    std::uint32_t m_lastPassMs = 0;
};

} // namespace q7
