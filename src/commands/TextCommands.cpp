/*
 * Builds the byte sequences of the text commands from panel values, one field after another in the
 * order sent. Fields carry no tags, so adding, dropping or swapping an Append changes the meaning
 * of what follows. Colors go through one helper as RGB565 words. Builders that return plain bytes
 * do not check positions, which is left to CheckFields, while the character builders can answer
 * with a message and no bytes.
 */
#include "commands/TextCommands.h"

#include "link/Coordinates.h"

namespace q7 {
namespace {

void AppendColor(CommandBytes& c, PcColor color) {
    Append(c, EncodeWord(ColorToRgb565(color)));
}

// The flag sits above the font numbers 0 to 3, so both share one byte: proportional font 2 gives
// 0x12.
int FontByte(int font, bool proportional) {
    return font + (proportional ? kProportionalFlag : 0);
}

std::optional<std::string> CheckPosition(int x, int y, int deviceClass) {
    return CoordinateRefusal({{"Pos x", x, Axis::X}, {"Pos y", y, Axis::Y}}, deviceClass);
}

// The bytes stay empty, so the message is all the caller gets.
BuiltCommand NoCharacter() {
    BuiltCommand built;
    built.messages.emplace_back(kNoCharacterMessage);
    return built;
}

} // namespace

// Encodes the position as given; call the matching CheckFields first to learn whether it fits the
// device class.
CommandBytes BuildUnformattedString(const UnformattedStringPanel& p, int deviceClass) {
    CommandBytes c{'S'};
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    Append(c, EncodeByte(FontByte(p.font, p.proportional)));
    AppendColor(c, p.color);
    Append(c, EncodeByte(p.magX));
    Append(c, EncodeByte(p.magY));
    AppendText(c, p.text);
    return c;
}

// Column and row are single bytes whatever the device, so no device class is needed here.
CommandBytes BuildFormattedString(const FormattedStringPanel& p) {
    CommandBytes c{'s'};
    Append(c, EncodeByte(p.column));
    Append(c, EncodeByte(p.row));
    Append(c, EncodeByte(FontByte(p.font, p.proportional)));
    AppendColor(c, p.color);
    AppendText(c, p.text);
    return c;
}

BuiltCommand BuildFormattedChar(const FormattedCharPanel& p) {
    if (p.character.empty())
        return NoCharacter();
    BuiltCommand built;
    built.bytes = {'T', static_cast<Byte>(p.character.front())};
    Append(built.bytes, EncodeByte(p.column));
    Append(built.bytes, EncodeByte(p.row));
    AppendColor(built.bytes, p.color);
    return built;
}

BuiltCommand BuildUnformattedChar(const UnformattedCharPanel& p, int deviceClass) {
    if (p.character.empty())
        return NoCharacter();
    BuiltCommand built;
    // The check comes before the first byte is stored, so a refused position never leaves a
    // half-built command behind.
    if (auto refusal = CheckPosition(p.x, p.y, deviceClass)) {
        built.messages.push_back(std::move(*refusal));
        return built;
    }
    built.bytes = {'t', static_cast<Byte>(p.character.front())};
    Append(built.bytes, EncodeX(p.x, deviceClass));
    Append(built.bytes, EncodeY(p.y, deviceClass));
    AppendColor(built.bytes, p.color);
    Append(built.bytes, EncodeByte(p.magX));
    Append(built.bytes, EncodeByte(p.magY));
    return built;
}

CommandBytes BuildOpacity(TextOpacity mode) {
    CommandBytes c{'O'};
    Append(c, EncodeByte(static_cast<int>(mode)));
    return c;
}

CommandBytes BuildFontSize(int font) {
    CommandBytes c{'F'};
    Append(c, EncodeByte(font));
    return c;
}

CommandBytes BuildTextButton(const TextButtonPanel& p, int deviceClass) {
    CommandBytes c{'b'};
    Append(c, EncodeByte(static_cast<int>(p.state)));
    Append(c, EncodeX(p.x, deviceClass));
    Append(c, EncodeY(p.y, deviceClass));
    // The font byte stands between the two colors: button color, font, then text color.
    AppendColor(c, p.buttonColor);
    Append(c, EncodeByte(p.font));
    AppendColor(c, p.textColor);
    Append(c, EncodeByte(p.magX));
    Append(c, EncodeByte(p.magY));
    AppendText(c, p.caption);
    return c;
}

std::optional<std::string> CheckFields(const UnformattedStringPanel& p, int deviceClass) {
    return CheckPosition(p.x, p.y, deviceClass);
}

// Tests only the position; font, magnification and caption are not looked at.
std::optional<std::string> CheckFields(const TextButtonPanel& p, int deviceClass) {
    return CheckPosition(p.x, p.y, deviceClass);
}

} // namespace q7
