#include "sim/Sound.h"

#include <array>

namespace q7 {

namespace {

// C to B of the octave that starts at middle C.
constexpr std::array<int, 12> kBaseOctave = {262, 277, 294, 311, 330, 349,
                                             370, 392, 415, 440, 466, 494};

} // namespace

int NoteFrequency(int note) {
    if (note <= 0)
        return 0;
    if (note > 84)
        return note;
    const int base = kBaseOctave[static_cast<std::size_t>((note - 1) % 12)];
    if (note <= 12)
        return base / 2;
    return base << ((note - 13) / 12);
}

void playnote(ToneGenerator& tone, int note, int durationMs) {
    if (durationMs <= 0)
        return;
    int hz = NoteFrequency(note);
    if (hz > kHighestToneHz)
        hz = 0;
    tone.Tone(hz, durationMs);
}

} // namespace q7
