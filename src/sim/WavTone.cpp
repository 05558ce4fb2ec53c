/*
 * Builds a recording in memory as 16-bit samples and turns it into WAV bytes on request. Tone
 * appends samples until the limit set in the constructor is reached; WavBytes puts a header in
 * front of them, and Save hands the result to WriteFileWhole. Saving leaves the samples in place,
 * so later tones extend the same recording until Clear empties it.
 */
#include "sim/WavTone.h"

#include "link/WholeFile.h"

#include <algorithm>
#include <utility>

namespace q7 {

namespace {

constexpr std::int16_t kAmplitude = 8000;

void PutTag(ByteString& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<Byte>(tag[i]));
}

} // namespace

WavTone::WavTone(int sampleRate, int maxSeconds)
    : m_sampleRate(sampleRate > 0 ? sampleRate : 44100),
      m_maxSamples(static_cast<std::size_t>(m_sampleRate) *
                   static_cast<std::size_t>(maxSeconds > 0 ? maxSeconds : 0)) {}

void WavTone::Tone(int frequencyHz, int ms) {
    if (ms <= 0)
        return;
    // Whole samples only, rounded down: at 44100 Hz, 10 ms gives 441.
    std::size_t count =
        static_cast<std::size_t>(m_sampleRate) * static_cast<std::size_t>(ms) / 1000;
    // A tone that crosses the limit is cut to the room left, which is none once the recording is
    // full.
    if (m_samples.size() + count > m_maxSamples) {
        count = m_maxSamples - std::min(m_maxSamples, m_samples.size());
        m_truncated = true;
    }
    m_samples.reserve(m_samples.size() + count);
    // Frequencies at or above half the sample rate cannot be represented: silence.
    const bool audible = frequencyHz > 0 && 2L * frequencyHz < m_sampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        if (!audible) {
            m_samples.push_back(0);
            continue;
        }
        // Square wave: high for the first half of each period, counted in samples.
        const std::uint64_t phase =
            (static_cast<std::uint64_t>(i) * 2u * static_cast<std::uint64_t>(frequencyHz)) /
            static_cast<std::uint64_t>(m_sampleRate);
        // The phase counts half periods from the start of this tone, even ones high. At 44100 Hz a
        // 441 Hz tone has phase 0 for samples 0 to 49, 1 for 50 to 99, then 2, high again.
        m_samples.push_back(phase % 2 == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude));
    }
}

void WavTone::Clear() {
    m_samples.clear();
    m_truncated = false;
}

ByteString WavTone::WavBytes() const {
    const auto dataSize = static_cast<std::uint32_t>(m_samples.size() * 2);
    ByteString out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8.
    AppendLe32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    AppendLe32(out, 16);
    AppendLe16(out, 1); // PCM
    AppendLe16(out, 1); // mono
    AppendLe32(out, static_cast<std::uint32_t>(m_sampleRate));
    AppendLe32(out, static_cast<std::uint32_t>(m_sampleRate) * 2); // bytes per second
    AppendLe16(out, 2);                                            // bytes per frame
    AppendLe16(out, 16);
    PutTag(out, "data");
    AppendLe32(out, dataSize);
    for (const std::int16_t s : m_samples)
        AppendLe16(out, static_cast<std::uint16_t>(s));
    return out;
}

Status WavTone::Save(const std::string& path) const {
    return WriteFileWhole(path, WavBytes());
}

} // namespace q7
