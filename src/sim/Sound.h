#pragma once
// Simulated notes: note numbers 1..84 in semitones from an octave below middle C,
// larger values in hertz.

#include "sim/ToneGenerator.h"

namespace q7 {

// The highest frequency that is played; anything above it (note values up to 65535
// are hertz) is out of hearing and of what an audio output reproduces, and sounds
// as a rest of the same length so a tune keeps its timing.
inline constexpr int kHighestToneHz = 20000;

// Hertz of a note value: 1 -> 131, 13 -> 262, 22 -> 440, 84 -> 15808, above 84 the
// value itself. Note 0 has no pitch and gives 0 (a rest).
int NoteFrequency(int note);

// Plays one note of `durationMs` and returns when it has finished. A rest (note 0 or
// a frequency above kHighestToneHz) keeps the duration in silence; a duration of 0
// plays nothing.
void playnote(ToneGenerator& tone, int note, int durationMs);

} // namespace q7
