#pragma once
// The text commands: strings "S" and "s", characters "T" and "t", opacity "O", font
// "F" and the text button "b". Texts are 8-bit bytes as typed, closed with one 0x00.

#include "commands/BuiltCommand.h"
#include "commands/NamedColors.h"
#include "link/Bytes.h"
#include "link/Color.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace q7 {

// The entries of every font list; the font number is the entry's index.
inline constexpr std::array<std::string_view, 4> kFontEntries{"0", "1", "2", "3"};
// Added to the font number of "S" and "s" for proportional spacing.
inline constexpr int kProportionalFlag = 0x10;

inline constexpr int kMagMax = 10;
inline constexpr int kColumnMax = 50;
inline constexpr int kRowMax = 60;

struct UnformattedStringPanel {
    int x = 0;
    int y = 0;
    int font = 0;
    bool proportional = false;
    PcColor color = colors::kFuchsia;
    int magX = 1; // 0 to 10
    int magY = 1;
    std::string text = "The quick brown fox jumps over the lazy dog.";
};
CommandBytes BuildUnformattedString(const UnformattedStringPanel& p, int deviceClass);
// "Pos x" and "Pos y" must fit the device class (see GraphicsCommands.h).
std::optional<std::string> CheckFields(const UnformattedStringPanel& p, int deviceClass);

struct FormattedStringPanel {
    int column = 0;
    int row = 3;
    int font = 0;
    bool proportional = false; // "Prop"
    PcColor color = colors::kWhite;
    std::string text = "Peter picked a  pack of pickled peppers";
};
CommandBytes BuildFormattedString(const FormattedStringPanel& p);

// The message of a character command whose edit line is empty.
inline constexpr std::string_view kNoCharacterMessage = "Enter the character to send";

struct FormattedCharPanel {
    std::string character = "T"; // the first byte is sent
    int column = 0;
    int row = 0;
    PcColor color = colors::kWhite;
};
// Refuses an empty edit line: without its character byte the command would shift
// every later field by one.
BuiltCommand BuildFormattedChar(const FormattedCharPanel& p);

struct UnformattedCharPanel {
    std::string character = "U"; // only the first byte is sent
    int x = 0;
    int y = 0;
    PcColor color = colors::kWhite;
    int magX = 1; // 1 to 10
    int magY = 1;
};
// Refuses an empty edit line, as "T" does, and a position that does not fit the class.
BuiltCommand BuildUnformattedChar(const UnformattedCharPanel& p, int deviceClass);

// "O": "Transparent" 0, "Opaque" 1.
enum class TextOpacity : int { Transparent = 0, Opaque = 1 };
CommandBytes BuildOpacity(TextOpacity mode);

CommandBytes BuildFontSize(int font);

// "b" state: "Down" 0, "Up" 1.
enum class ButtonState : int { Down = 0, Up = 1 };
struct TextButtonPanel {
    ButtonState state = ButtonState::Down;
    int x = 0;
    int y = 0;
    PcColor buttonColor = colors::kWhite;
    int font = 0; // bare font number, never the proportional flag
    PcColor textColor = colors::kBlack;
    int magX = 1;
    int magY = 1;
    std::string caption = "a Button";
};
CommandBytes BuildTextButton(const TextButtonPanel& p, int deviceClass);
std::optional<std::string> CheckFields(const TextButtonPanel& p, int deviceClass);

} // namespace q7
