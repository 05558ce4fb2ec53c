/*
 * Builds the text commands from their panels, with fields in wire order and any string last.
 * Commands placed by pixel position take the device class; those placed by column and row do not.
 * Strings and the button leave the position check to a CheckFields call made beforehand, while the
 * two character builders return their own refusals as messages.
 */
#include "commands/TextCommands.h"

#include "link/Coordinates.h"
#include "protocol/CommandWriter.h"

namespace q7 {
namespace {

long Rgb(PcColor color) {
    return ColorToRgb565(color);
}

// Font 2 with proportional spacing gives 0x12. The flag is added, not merged, so the font passed
// in must not already contain it.
int FontByte(int font, bool proportional) {
    return font + (proportional ? kProportionalFlag : 0);
}

std::optional<std::string> CheckPosition(int x, int y, int deviceClass) {
    return CoordinateRefusal({{"Pos x", x, Axis::X}, {"Pos y", y, Axis::Y}}, deviceClass);
}

// The bytes stay empty, so the message alone marks the refusal.
BuiltCommand NoCharacter() {
    BuiltCommand built;
    built.messages.emplace_back(kNoCharacterMessage);
    return built;
}

} // namespace

CommandBytes BuildUnformattedString(const UnformattedStringPanel& p, int deviceClass) {
    return EncodeCommand(
        PlainKey('S'), deviceClass,
        {p.x, p.y, FontByte(p.font, p.proportional), Rgb(p.color), p.magX, p.magY, p.text});
}

CommandBytes BuildFormattedString(const FormattedStringPanel& p) {
    return EncodeCommand(PlainKey('s'), kAnyDeviceClass,
                         {p.column, p.row, FontByte(p.font, p.proportional), Rgb(p.color), p.text});
}

BuiltCommand BuildFormattedChar(const FormattedCharPanel& p) {
    // This test must come before front(), which is undefined on an empty string.
    if (p.character.empty())
        return NoCharacter();
    BuiltCommand built;
    // The cast to Byte keeps a character above 0x7F at 128 to 255 where plain char is signed.
    built.bytes =
        EncodeCommand(PlainKey('T'), kAnyDeviceClass,
                      {static_cast<Byte>(p.character.front()), p.column, p.row, Rgb(p.color)});
    return built;
}

BuiltCommand BuildUnformattedChar(const UnformattedCharPanel& p, int deviceClass) {
    if (p.character.empty())
        return NoCharacter();
    BuiltCommand built;
    // The position is checked here because this panel has no CheckFields; an empty character is
    // reported first, and then the position is not looked at.
    if (auto refusal = CheckPosition(p.x, p.y, deviceClass)) {
        built.messages.push_back(std::move(*refusal));
        return built;
    }
    built.bytes = EncodeCommand(
        PlainKey('t'), deviceClass,
        {static_cast<Byte>(p.character.front()), p.x, p.y, Rgb(p.color), p.magX, p.magY});
    return built;
}

CommandBytes BuildOpacity(TextOpacity mode) {
    return EncodeCommand(PlainKey('O'), kAnyDeviceClass, {static_cast<int>(mode)});
}

CommandBytes BuildFontSize(int font) {
    return EncodeCommand(PlainKey('F'), kAnyDeviceClass, {font});
}

// Two colours are sent: the button's goes before the font and the text's after it, so swapping
// them would still encode but exchange the colours.
CommandBytes BuildTextButton(const TextButtonPanel& p, int deviceClass) {
    return EncodeCommand(PlainKey('b'), deviceClass,
                         {static_cast<int>(p.state), p.x, p.y, Rgb(p.buttonColor), p.font,
                          Rgb(p.textColor), p.magX, p.magY, p.caption});
}

std::optional<std::string> CheckFields(const UnformattedStringPanel& p, int deviceClass) {
    return CheckPosition(p.x, p.y, deviceClass);
}

std::optional<std::string> CheckFields(const TextButtonPanel& p, int deviceClass) {
    return CheckPosition(p.x, p.y, deviceClass);
}

} // namespace q7
