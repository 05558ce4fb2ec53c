/*
 * Turns panel settings into the byte strings of the screen-wide commands. A builder starts with
 * the command's opcode and appends its arguments in wire order. The backlight, power, touch,
 * contrast, indent and orientation builders all go through BuildDisplayControl, so the layout of
 * "Y" is written once. No state is kept between calls and nothing is sent here: the caller gets
 * the bytes.
 */
#include "commands/GeneralCommands.h"

namespace q7 {

CommandBytes BuildBackground(PcColor color) {
    CommandBytes c{'B'};
    Append(c, EncodeWord(ColorToRgb565(color)));
    return c;
}

CommandBytes BuildErase() {
    return {'E'};
}

// Three parts go out: the opcode, the sub-code and the value. The sub-code is the enumerator's own
// number, so renumbering DisplayControl changes what is sent.
CommandBytes BuildDisplayControl(DisplayControl subCode, int value) {
    CommandBytes c{'Y'};
    Append(c, EncodeByte(static_cast<int>(subCode)));
    Append(c, EncodeByte(value));
    return c;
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

// An orientation has three numberings that must not be mixed: Portrait is entry 0, goes out as 3
// and is kept as code 250.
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
    return 250;
}

// Inverse of OrientationCode, so a change to one table needs the same change in the other.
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

CommandBytes BuildSleep(const SleepPanel& p) {
    // Each option owns one bit, so they combine freely: offUsd with wakeTouch and wakeSerial gives
    // 0x80 | 0x02 | 0x01 = 0x83.
    int flags = 0;
    flags |= p.offUsd ? 0x80 : 0;
    flags |= p.offSound ? 0x40 : 0;
    flags |= p.offTouch ? 0x20 : 0;
    // Bit 4 is never set.
    flags |= p.wakePin1 ? 0x08 : 0;
    flags |= p.wakePin0 ? 0x04 : 0;
    flags |= p.wakeTouch ? 0x02 : 0;
    flags |= p.wakeSerial ? 0x01 : 0;
    CommandBytes c{'Z'};
    Append(c, EncodeByte(flags));
    Append(c, EncodeByte(p.seconds));
    return c;
}

CommandBytes BuildScroll(ScrollAction action) {
    switch (action) {
    case ScrollAction::Enable:
        return {'$', 'S', 0x00, 0x01};
    case ScrollAction::Disable:
        return {'$', 'S', 0x00, 0x00};
    case ScrollAction::Left:
        return {'$', 'S', 0x01, 0x00};
    case ScrollAction::Right:
        return {'$', 'S', 0x01, 0x01};
    }
    // Reached only by a value outside the enumerators; it sends the same bytes as Disable.
    return {'$', 'S', 0x00, 0x00};
}

CommandBytes BuildScrollSpeed(int speed) {
    CommandBytes c{'$', 'S', 0x02};
    Append(c, EncodeByte(speed));
    return c;
}

} // namespace q7
