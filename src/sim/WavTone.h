#pragma once
// Captures simulated notes as a 16-bit mono PCM WAV recording (square wave).

#include "link/Bytes.h"
#include "link/Result.h"
#include "sim/ToneGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace q7 {

class WavTone : public ToneGenerator {
  public:
    // A capture longer than maxSeconds stops growing (Truncated() then says so).
    explicit WavTone(int sampleRate = 44100, int maxSeconds = 600);

    // Appends the tone to the recording at once; nothing waits.
    void Tone(int frequencyHz, int ms) override;

    const std::vector<std::int16_t>& Samples() const { return m_samples; }
    bool Truncated() const { return m_truncated; }
    void Clear();

    // The whole file: RIFF header, "fmt " chunk, "data" chunk.
    ByteString WavBytes() const;
    // Temporary file beside the target, renamed into place.
    Status Save(const std::string& path) const;

  private:
    int m_sampleRate;
    std::size_t m_maxSamples;
    bool m_truncated = false;
    std::vector<std::int16_t> m_samples;
};

} // namespace q7
