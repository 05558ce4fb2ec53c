/*
 * Checks a recorder that turns tone requests, given as a frequency and milliseconds, into 16-bit
 * samples. Each Tone call appends to the same sample buffer, from which WavBytes and Save make the
 * file. The tests cover the waveform and its rests, the header fields byte by byte, and the length
 * limit that Clear resets.
 */
#include "sim/WavTone.h"

#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace q7;

namespace {

std::uint32_t Le32(const ByteString& b, std::size_t at) {
    // Only the top byte needs the cast: shifted by 24 as an int, a value of 0x80 or more would
    // reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

int SignChanges(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        n += (s[i] > 0) != (s[i - 1] > 0);
    return n;
}

} // namespace

TEST(WavTone, SquareWaveOfTheNoteFollowedByRests) {
    WavTone wav(8000);
    wav.Tone(440, 500);
    wav.Tone(0, 250);
    // Half of 8000 is 4000 Hz, so 5000 becomes silence of the same length. The total is 4000 +
    // 2000 + 2000 samples.
    wav.Tone(5000, 250); // above half the sample rate: cannot be represented
    const auto& s = wav.Samples();
    ASSERT_EQ(s.size(), 8000u);
    // 440 Hz for half a second: 220 periods, two edges each.
    EXPECT_NEAR(SignChanges(s, 0, 4000), 440, 2);
    EXPECT_GT(s[0], 0);
    for (std::size_t i = 4000; i < 8000; ++i)
        ASSERT_EQ(s[i], 0) << i;
    EXPECT_FALSE(wav.Truncated());
}

TEST(WavTone, FileIsSixteenBitMonoPcm) {
    WavTone wav(22050);
    wav.Tone(1000, 100);
    const ByteString b = wav.WavBytes();
    // 44 bytes of header, then 22050 * 0.1 = 2205 samples of 2 bytes.
    ASSERT_EQ(b.size(), 44u + 2205u * 2);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(b[20], 1); // PCM
    EXPECT_EQ(b[22], 1); // mono
    EXPECT_EQ(Le32(b, 24), 22050u);
    EXPECT_EQ(Le32(b, 28), 44100u);
    EXPECT_EQ(b[34], 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(Le32(b, 40), 2205u * 2);

    const q7test::TempDir dir;
    const std::string path = dir.File("capture.wav");
    const Status saved = wav.Save(path);
    ASSERT_TRUE(saved) << saved.Message();
    EXPECT_EQ(std::filesystem::file_size(path), b.size());
}

TEST(WavTone, CaptureStopsGrowingAtItsLimit) {
    // The limit of 1 second at 1000 Hz is 1000 samples, so the second tone is cut from 600 samples
    // to 400.
    WavTone wav(1000, 1);
    wav.Tone(100, 600);
    wav.Tone(100, 600);
    EXPECT_EQ(wav.Samples().size(), 1000u);
    EXPECT_TRUE(wav.Truncated());
    wav.Clear();
    EXPECT_TRUE(wav.Samples().empty());
    EXPECT_FALSE(wav.Truncated());
}
