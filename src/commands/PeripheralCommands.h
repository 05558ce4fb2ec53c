#pragma once
// Touch "o", "u", "w"; joystick "J", "j"; sound "N", "n", volume "v" and "@l"; I/O
// "a", "i", "W", "y"; the floating pointer "$P", "$M", "$C", "$V" and a bare "$".

#include "commands/BuiltCommand.h"
#include "commands/NamedColors.h"
#include "link/Bytes.h"
#include "link/Color.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// Touch. "o" mode: the entry index of "Mode:-".
inline constexpr std::array<std::string_view, 6> kTouchModeEntries{"Wait until Touch of any kind",
                                                                   "Wait until Press",
                                                                   "Wait until Release",
                                                                   "Wait until Moving",
                                                                   "Get Status",
                                                                   "Get Coordinates"};
CommandBytes BuildGetTouch(int modeIndex);

struct DetectRegionPanel {
    int x1 = 0;
    int y1 = 0;
    int x2 = 100;
    int y2 = 100;
};
CommandBytes BuildDetectRegion(const DetectRegionPanel& p, int deviceClass);
// The corners must fit the device class (see GraphicsCommands.h).
std::optional<std::string> CheckFields(const DetectRegionPanel& p, int deviceClass);

// Wait times: 0 to 65535 ms, sent as a word.
inline constexpr int kWaitMsMax = kWordMax;
inline constexpr int kWaitMsDefault = 10000;
CommandBytes BuildWaitTouch(int timeMs);

// Joystick. The result variable (0 to 15) rides in the high four bits of the mode.
inline constexpr int kVariableMax = 15;
inline constexpr std::array<std::string_view, 8> kJoystickModeEntries{
    "Wait til any button pressed", "Wait til UP released",    "Wait til LEFT released",
    "Wait til DOWN released",      "Wait til RIGHT released", "Wait til FIRE released",
    "Return immediately",          "Wait until Cycled"};
// The mode values of those entries: 0 to 5, then 8 and 15.
int JoystickModeValue(int entryIndex);

struct GetJoystickPanel {
    int modeIndex = 0;
    bool resultToVariable = false; // "Res to Var"
    int variable = 1;
};
CommandBytes BuildGetJoystick(const GetJoystickPanel& p);

inline constexpr std::array<std::string_view, 6> kJoystickWaitEntries{
    "Any Button Pressed", "Up Released",    "Left Released",
    "Down Released",      "Right Released", "Fire Released"};
struct WaitJoystickPanel {
    int waitIndex = 0;             // the mode is the entry index
    bool resultToVariable = false; // "Result to Variable"
    int variable = 1;
    int timeMs = kWaitMsDefault; // "msecs"
};
CommandBytes BuildWaitJoystick(const WaitJoystickPanel& p);

// Sound.
inline constexpr std::string_view kSoundHint =
    "Only sounds on PC speaker when No Display is connected";

struct NotePanel {
    int note = 500;        // 0 to 32000
    int durationMs = 1000; // 1 to 60000
};
CommandBytes BuildNote(const NotePanel& p);

inline constexpr std::string_view kDefaultTune =
    "13 250 13 250 15 250 17 250 13 250 17 250 15  250";
inline constexpr std::string_view kOddTuneMessage =
    "There must be an even number of Note / Duration Pairs";
// The pair count travels in one byte.
inline constexpr int kTuneMaxPairs = 255;
std::string TooManyPairsMessage(std::size_t pairs);
// Notes and durations in pairs, note first, each as a word (low 16 bits). The time-out
// is the sum of the durations as sent plus 100 ms. An invalid number gives its message
// and a tune of no pairs; an odd count or more than 255 pairs sends nothing.
BuiltCommand BuildTune(std::string_view text);

inline constexpr int kVolumeMin = 8;
inline constexpr int kVolumeMax = 127;
inline constexpr int kVolumeDefault = 100;
CommandBytes BuildSetVolume(int value);
enum class VolumeStep { Mute, Unmute, Up, Down, Up8, Down8 };
CommandBytes BuildVolumeStep(VolumeStep step);

inline constexpr std::array<std::string_view, 6> kWavOptionEntries{
    "Wait until Complete", "Return Immediately", "Stop Playing",
    "Pause Playing",       "Resume Playing",     "Loop"};
struct PlayWavPanel {
    int option = 0;
    std::string fileName = "Demo.wav"; // a file on the module's card
};
CommandBytes BuildPlayWav(const PlayWavPanel& p);

// I/O.
inline constexpr int kPinMax = 15;
CommandBytes BuildReadBus();
CommandBytes BuildReadPin(int pin);
// bits[0] is the leftmost box (bit 7), bits[7] the rightmost (bit 0).
int BusByte(const std::array<bool, 8>& bits);
CommandBytes BuildWriteBus(int busByte);
CommandBytes BuildWritePin(int pin, int value);

// Floating pointer.
struct PointerAppearancePanel {
    int mode = 0;       // "Hide" 0, "Show" 1
    int appearance = 0; // "Outline" 0, "Solid" 1
    int size = 0;       // "Small" 0, "Large" 1
    PcColor color = colors::kTeal;
};
CommandBytes BuildPointerAppearance(const PointerAppearancePanel& p);
struct MovePointerPanel {
    int x = 0;
    int y = 0;
};
CommandBytes BuildMovePointer(const MovePointerPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const MovePointerPanel& p, int deviceClass);
CommandBytes BuildPointerCoordinates();
CommandBytes BuildBareDollar();
CommandBytes BuildVsyncLock();

} // namespace q7
