#pragma once
// Background "B", erase "E", the display-control family "Y", sleep "Z" and scroll
// control "$S".

#include "commands/NamedColors.h"
#include "link/Bytes.h"
#include "link/Color.h"

#include <array>
#include <optional>
#include <string_view>

namespace q7 {

CommandBytes BuildBackground(PcColor color); // default swatch: black
CommandBytes BuildErase();

// Sub-codes of "Y".
enum class DisplayControl : int {
    Backlight = 0,
    Display = 1,
    Contrast = 2,
    Power = 3,
    Orientation = 4,
    Touch = 5,
    ImageFormat = 6,
    TextIndent = 7,
    FatProtection = 8,
};

CommandBytes BuildDisplayControl(DisplayControl subCode, int value);

// The toggles send their new state: down is 1 for backlight, display and power...
CommandBytes BuildBacklight(bool down);
CommandBytes BuildDisplayOn(bool down);
CommandBytes BuildPower(bool down);
// ...but 0 for touch and the image format, where 0 means "on".
CommandBytes BuildTouchEnable(bool down);
CommandBytes BuildNewImageFormat(bool down);

inline constexpr int kContrastMin = 0;
inline constexpr int kContrastMax = 15;
inline constexpr int kContrastDefault = 8;
CommandBytes BuildContrast(int value);

// "Indent 1st" sends 0, "Indent All" 1.
CommandBytes BuildIndent(bool allLines);

// The entries of the "Orientation" radio group, in the group's order.
enum class OrientationEntry : int { Portrait = 0, PortraitR = 1, Landscape = 2, LandscapeR = 3 };
inline constexpr std::array<std::string_view, 4> kOrientationEntries{"Portrait", "Portrait R",
                                                                     "Landscape", "Landscape R"};
// The value "Y" 4 carries: Landscape 1, Landscape R 2, Portrait 3, Portrait R 4.
int OrientationCommandValue(OrientationEntry entry);
// The orientation code the link keeps: 250, 248, 249, 247.
int OrientationCode(OrientationEntry entry);
// The entry that shows a code; none for a code outside the four.
std::optional<OrientationEntry> OrientationEntryOf(int code);
CommandBytes BuildOrientation(OrientationEntry entry);

struct SleepPanel {
    bool offUsd = false;     // "Turn off" "uSD", bit 7
    bool offSound = false;   // bit 6
    bool offTouch = false;   // bit 5
    bool wakePin1 = false;   // "Wake on" "Pin1 Chg", bit 3
    bool wakePin0 = false;   // bit 2
    bool wakeTouch = false;  // bit 1
    bool wakeSerial = false; // bit 0
    int seconds = 60;        // "Secs Max", 0 to 255
};
CommandBytes BuildSleep(const SleepPanel& panel);

enum class ScrollAction { Enable, Disable, Left, Right };
CommandBytes BuildScroll(ScrollAction action);
inline constexpr int kScrollSpeedMax = 7;
inline constexpr int kScrollSpeedDefault = 7;
CommandBytes BuildScrollSpeed(int speed);

} // namespace q7
