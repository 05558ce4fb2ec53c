#pragma once
// Lets the user interface process its events at most once a frame while `throttled`
// says so. A script in No Display mode finishes a command every few microseconds, and
// a pass of the event loop after each one costs more than the command; once a frame
// keeps Pause, Stop and the screen as live as the painting is.

#include "link/Services.h"

#include <cstdint>
#include <functional>

namespace q7::ui {

class FramePump : public EventPump {
  public:
    static constexpr int kFrameMs = 16;

    // Frames are counted on `clock`, the one the engine waits on.
    FramePump(EventPump& inner, Clock& clock, std::function<bool()> throttled)
        : m_inner(inner), m_clock(clock), m_throttled(std::move(throttled)) {}

    void ProcessEvents() override;

  private:
    EventPump& m_inner;
    Clock& m_clock;
    std::function<bool()> m_throttled;
    bool m_passed = false;
    std::uint32_t m_lastPassMs = 0;
};

} // namespace q7::ui
