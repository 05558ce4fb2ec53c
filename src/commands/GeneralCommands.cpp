/*
 * Builds the bytes of the general display commands and sends nothing itself. Each builder passes a
 * key and its fields to EncodeCommand, and the toggles, contrast, indent and orientation all go
 * through BuildDisplayControl. Values are passed on as given, so keeping them within the limits in
 * the header is up to the caller. An orientation has separate numbers for the command and for the
 * link's code, each with its own mapping.
 */
#include "commands/GeneralCommands.h"

#include "protocol/CommandWriter.h"

namespace q7 {

CommandBytes BuildBackground(PcColor color) {
    return EncodeCommand(PlainKey('B'), kAnyDeviceClass, {ColorToRgb565(color)});
}

CommandBytes BuildErase() {
    return EncodeCommand(PlainKey('E'), kAnyDeviceClass, {});
}

CommandBytes BuildDisplayControl(DisplayControl subCode, int value) {
    return EncodeCommand(PlainKey('Y'), kAnyDeviceClass, {static_cast<int>(subCode), value});
}

CommandBytes BuildBacklight(bool down) {
    return BuildDisplayControl(DisplayControl::Backlight, down ? 1 : 0);
}

CommandBytes BuildDisplayOn(bool down) {
    return BuildDisplayControl(DisplayControl::Display, down ? 1 : 0);
}

CommandBytes BuildPower(bool down) {
    return BuildDisplayControl(DisplayControl::Power, down ? 1 : 0);
}

CommandBytes BuildTouchEnable(bool down) {
    return BuildDisplayControl(DisplayControl::Touch, down ? 0 : 1);
}

CommandBytes BuildNewImageFormat(bool down) {
    return BuildDisplayControl(DisplayControl::ImageFormat, down ? 0 : 1);
}

CommandBytes BuildContrast(int value) {
    return BuildDisplayControl(DisplayControl::Contrast, value);
}

CommandBytes BuildIndent(bool allLines) {
    return BuildDisplayControl(DisplayControl::TextIndent, allLines ? 1 : 0);
}

// Not the position in the radio group: Portrait is entry 0 but goes out as 3, so a cast of the
// entry would select the wrong orientation.
int OrientationCommandValue(OrientationEntry entry) {
    switch (entry) {
    case OrientationEntry::Landscape:
        return 1;
    case OrientationEntry::LandscapeR:
        return 2;
    case OrientationEntry::Portrait:
        return 3;
    case OrientationEntry::PortraitR:
        return 4;
    }
    return 3;
}

int OrientationCode(OrientationEntry entry) {
    switch (entry) {
    case OrientationEntry::Portrait:
        return 250;
    case OrientationEntry::PortraitR:
        return 248;
    case OrientationEntry::Landscape:
        return 249;
    case OrientationEntry::LandscapeR:
        return 247;
    }
    // Reached only by a value outside the enum; it falls back to Portrait, as
    // OrientationCommandValue does.
    return 250;
}

// The inverse of OrientationCode, so the two tables must change together. Unknown codes give no
// entry instead of Portrait, which lets a caller tell them apart.
std::optional<OrientationEntry> OrientationEntryOf(int code) {
    switch (code) {
    case 250:
        return OrientationEntry::Portrait;
    case 248:
        return OrientationEntry::PortraitR;
    case 249:
        return OrientationEntry::Landscape;
    case 247:
        return OrientationEntry::LandscapeR;
    default:
        return std::nullopt;
    }
}

CommandBytes BuildOrientation(OrientationEntry entry) {
    return BuildDisplayControl(DisplayControl::Orientation, OrientationCommandValue(entry));
}

// Turning off the uSD and waking on touch or serial gives 0x80 | 0x02 | 0x01 = 0x83, followed by
// the seconds as a second field.
CommandBytes BuildSleep(const SleepPanel& p) {
    int flags = 0;
    flags |= p.offUsd ? 0x80 : 0;
    flags |= p.offSound ? 0x40 : 0;
    flags |= p.offTouch ? 0x20 : 0;
    // Bit 4 is never set.
    flags |= p.wakePin1 ? 0x08 : 0;
    flags |= p.wakePin0 ? 0x04 : 0;
    flags |= p.wakeTouch ? 0x02 : 0;
    flags |= p.wakeSerial ? 0x01 : 0;
    return EncodeCommand(PlainKey('Z'), kAnyDeviceClass, {flags, p.seconds});
}

CommandBytes BuildScroll(ScrollAction action) {
    // Mode 0 switches scrolling on (1) or off (0), mode 1 scrolls left (0) or right (1).
    const auto scroll = [](int mode, int value) {
        return EncodeCommand(PointerKey('S'), kAnyDeviceClass, {mode, value});
    };
    switch (action) {
    case ScrollAction::Enable:
        return scroll(0, 1);
    case ScrollAction::Disable:
        return scroll(0, 0);
    case ScrollAction::Left:
        return scroll(1, 0);
    case ScrollAction::Right:
        return scroll(1, 1);
    }
    // A value outside the enum switches scrolling off.
    return scroll(0, 0);
}

// Mode 2 of the command BuildScroll uses, with the speed in place of the switch or direction.
CommandBytes BuildScrollSpeed(int speed) {
    return EncodeCommand(PointerKey('S'), kAnyDeviceClass, {2, speed});
}

} // namespace q7
