#pragma once
// Simulated notes on the PC's default audio output (a square wave). Silent when
// the system has no audio output; each tone still lasts its duration, as it would
// on the module.

#include "sim/ToneGenerator.h"

namespace q7 {

class QtToneOutput : public ToneGenerator {
  public:
    // Plays the tone and returns when it has finished (or after its duration plus a
    // second at most, should the output stall). User input is not processed meanwhile.
    void Tone(int frequencyHz, int ms) override;
};

} // namespace q7
