#pragma once
// Holds bytes to the rate of a real serial line: ten bits a byte (start, eight data bits,
// stop) at the line's current speed. It paces by a schedule, not by a pause per byte:
// byte k of a busy stretch passes at start + k × 10 / baud, so the rate stays exact over
// a long transfer however late the loop wakes (a late wake lets the overdue bytes through
// at once).

#include <cstddef>
#include <cstdint>

namespace q7emu {

class LinePacer {
  public:
    using Ns = std::int64_t; // nanoseconds of a monotonic clock

    // How many bytes may have passed by `now`. A line that was idle starts its schedule
    // now; so does a change of speed. baud 0 paces nothing (all pass).
    std::size_t Allowed(Ns now, unsigned baud);
    void Passed(std::size_t count) { m_count += count; }
    // When the next byte may pass (only while busy).
    Ns NextAt() const;
    // Nothing waits to pass: the next byte starts a new schedule.
    void Idle() { m_busy = false; }
    bool Busy() const { return m_busy; }

  private:
    bool m_busy = false;
    unsigned m_baud = 0;
    Ns m_start = 0;
    std::uint64_t m_count = 0; // bytes passed since m_start
};

} // namespace q7emu
