#pragma once
// Where simulated notes go: the PC's audio output, a WAV capture, or a recorder.

#include <cstdint>
#include <utility>
#include <vector>

namespace q7 {

class ToneGenerator {
  public:
    virtual ~ToneGenerator() = default;
    // Sounds frequencyHz for ms milliseconds and returns when it has finished.
    // frequencyHz 0 is a rest: silence for the same time.
    virtual void Tone(int frequencyHz, int ms) = 0;
};

// Keeps (frequency, ms) of every tone; for tests and for runs without audio.
class RecordingTone : public ToneGenerator {
  public:
    std::vector<std::pair<int, int>> tones;
    void Tone(int frequencyHz, int ms) override { tones.emplace_back(frequencyHz, ms); }
};

} // namespace q7
