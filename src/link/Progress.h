#pragma once
// Where a long operation shows how far it has come: a bar with a maximum, a position and
// a colour (lime while running, red after a failure). Counts are 64 bits (a card of many
// gigabytes, a file of more than 4 GiB); the bar clamps them for display.

#include <cstdint>

namespace q7 {

enum class ProgressColour { Lime, Red };

class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void SetMaximum(std::int64_t maximum) = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual void SetColour(ProgressColour colour) = 0;
    // Where the bar stands now, so that a series of operations can count on from it.
    // Sinks that show nothing stand at 0.
    virtual std::int64_t Position() const { return 0; }
};

// For callers that show no bar (the runner, tests that do not look).
class NoProgress : public ProgressSink {
  public:
    void SetMaximum(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    void SetColour(ProgressColour) override {}
};

// What a bar of `barMaximum` steps shows for position of maximum: 0 .. barMaximum,
// never past either end (a position past the maximum shows full, a negative one empty,
// a maximum of 0 or less shows empty); partial steps are rounded down.
int ProgressStep(std::int64_t position, std::int64_t maximum, int barMaximum);

} // namespace q7
