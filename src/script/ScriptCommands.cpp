/*
 * Lays out script commands as an opcode followed by operands in a fixed order, passing the numbers
 * through EncodeByte and EncodeWord. Most builders accept what they are given; the CSV builders
 * and the one with a format check their input first and fill either the bytes or the refusal. The
 * CSV path runs from getstrings, which cuts the list into words, through VariableCode, which turns
 * each word into one byte, to BuildCsv, which puts the parts together. The functions share no
 * state, so they can be called in any order.
 */
#include "script/ScriptCommands.h"

#include "script/FormatCode.h"

namespace q7 {
namespace {

// The two words together form one 32-bit address, high word first: addH 1 and addL 10 mean address
// 65546. TargetOf in the listing reads the same four bytes back right after the opcode.
CommandBytes OpcodeAndAddress(Byte opcode, long addH, long addL) {
    CommandBytes c{opcode};
    Append(c, EncodeWord(addH));
    Append(c, EncodeWord(addL));
    return c;
}

CommandBytes VariableTransfer(Byte opcode, long variable, long addH, long addL) {
    CommandBytes c{opcode};
    Append(c, EncodeByte(variable));
    Append(c, EncodeWord(addH));
    Append(c, EncodeWord(addL));
    return c;
}

// The head of the formatted-string command: "s", column, row, font, colour.
CommandBytes FormattedHead(long column, long row, long font, Rgb565 color) {
    CommandBytes c{'s'};
    Append(c, EncodeByte(column));
    Append(c, EncodeByte(row));
    Append(c, EncodeByte(font));
    Append(c, EncodeWord(color));
    return c;
}

// Blanks and control characters, as a field's text is trimmed.
bool IsSpaceOrControl(char ch) {
    // The cast matters where char is signed: a byte of 0x80 or above would be negative there, pass
    // as a control character and be trimmed away.
    return static_cast<unsigned char>(ch) <= 0x20;
}

// Narrows the view without copying, so the result is valid only as long as the caller's text. Text
// made up of blanks alone comes back empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpaceOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpaceOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole decimal number from 1 to 15 (leading zeros allowed), else nothing.
std::optional<int> VariableNumber(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    int value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = value * 10 + (ch - '0');
        // Checked after each digit, so a long row of digits is refused before value can overflow.
        // "007" gives 7, while "16" is refused at its second digit.
        if (value > 15)
            return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    return value;
}

// "S"/"s" marks a string variable (+0x80); for reading, "X"/"x" (+0x40) too.
std::optional<Byte> VariableCode(std::string_view word, bool allowX) {
    // The kind goes into the top bits and the number, at most 15, into the low four, so the two
    // cannot collide: "S3" gives 0x83, "x12" gives 0x4C and "7" gives 0x07. A letter with no
    // number after it is refused.
    Byte base = 0x00;
    if (!word.empty() && (word.front() == 's' || word.front() == 'S')) {
        base = 0x80;
        word.remove_prefix(1);
    } else if (allowX && !word.empty() && (word.front() == 'x' || word.front() == 'X')) {
        base = 0x40;
        word.remove_prefix(1);
    }
    const auto n = VariableNumber(word);
    if (!n)
        return std::nullopt;
    return static_cast<Byte>(base + *n);
}

// Checks run in a fixed order, parameter list, count, then delimiter, and the first failure
// decides the message. The bytes are filled in only after all three pass, so a refusal carries
// none.
CommandOrRefusal BuildCsv(Byte opcode, std::string_view variables, Byte mode, bool allowX,
                          std::string_view delimiter, std::string_view fileName) {
    CommandOrRefusal out;
    // An empty list still yields one empty word, which VariableCode rejects, so it is refused as a
    // parameter error and never sent with a count of 0.
    const std::vector<std::string> words = getstrings(variables);
    ByteString codes;
    codes.reserve(words.size());
    for (const std::string& w : words) {
        const auto code = VariableCode(w, allowX);
        if (!code) {
            out.refusal = kCsvParameterError;
            return out;
        }
        codes.push_back(*code);
    }
    if (codes.size() > 30) {
        out.refusal = kCsvTooManyVariables;
        return out;
    }
    // Without its delimiter byte the module would take the count for the delimiter and
    // misread everything after it.
    if (delimiter.empty()) {
        out.refusal = kCsvNoDelimiter;
        return out;
    }
    // Only the first character of the delimiter is used. The count fits its byte because the list
    // was limited to 30 above; "S1 x1 x2" for reading gives count 3 and codes 81 41 42.
    out.bytes = {opcode, mode, static_cast<Byte>(delimiter.front()),
                 static_cast<Byte>(codes.size())};
    Append(out.bytes, codes);
    AppendText(out.bytes, fileName);
    return out;
}

} // namespace

CommandBytes BuildDelay(long milliseconds) {
    CommandBytes c{0x07};
    Append(c, EncodeWord(milliseconds));
    return c;
}

CommandBytes BuildSetCounter(long value) {
    CommandBytes c{0x08};
    Append(c, EncodeByte(value));
    return c;
}

CommandBytes BuildDecrementCounter() {
    return {0x09};
}

CommandBytes BuildGotoIfNot0(long addH, long addL) {
    return OpcodeAndAddress(0x0A, addH, addL);
}

CommandBytes BuildGoto(long addH, long addL) {
    return OpcodeAndAddress(0x0B, addH, addL);
}

CommandBytes BuildExit() {
    return {0x0C};
}

CommandBytes BuildConditionalGoto(long variable, CompareOp op, long data, long addH, long addL) {
    CommandBytes c{0x0E};
    // Variable in the low nibble, comparison in the high one: variable 5 with Equal (2) gives
    // 0x25. A variable above 15 would carry into the comparison, so the caller must keep it within
    // 0 to 15.
    Append(c, EncodeByte(variable + 16 * static_cast<long>(op)));
    Append(c, EncodeWord(data));
    Append(c, EncodeWord(addH));
    Append(c, EncodeWord(addL));
    return c;
}

CommandBytes BuildTraceOn() {
    return {0x0F};
}

CommandBytes BuildTraceOff() {
    return {0x10};
}

CommandBytes BuildManipulateVariable(long variable, VariableOp op, long data) {
    CommandBytes c{0x0D};
    // Packed like the conditional goto: variable 3 with Sub (3) gives 0x33. The enum values are
    // therefore part of the command format and must not be renumbered.
    Append(c, EncodeByte(variable + 16 * static_cast<long>(op)));
    Append(c, EncodeWord(data));
    return c;
}

CommandBytes BuildManipulateString(StringOp op, long destination, long source,
                                   std::string_view text) {
    CommandBytes c{0x15};
    Append(c, EncodeByte(static_cast<long>(op)));
    Append(c, EncodeByte(destination));
    // Copy (2) from variable 2 to variable 1 gives 15 02 01 02 00. The text form puts the
    // characters where the source byte stands, so source is ignored once text is given.
    if (text.empty()) {
        Append(c, EncodeByte(source));
        c.push_back(0x00);
    } else {
        AppendText(c, text);
    }
    return c;
}

CommandBytes BuildReadVariable(long variable, long addH, long addL) {
    return VariableTransfer(0x11, variable, addH, addL);
}

CommandBytes BuildWriteVariable(long variable, long addH, long addL) {
    return VariableTransfer(0x12, variable, addH, addL);
}

CommandBytes BuildFormattedVariable(long column, long row, long font, Rgb565 color, long variable) {
    CommandBytes c = FormattedHead(column, row, font, color);
    // The variable takes the place of the text's first character: variable 3 is sent as 0x13, and
    // the 0x00 then ends the string.
    Append(c, EncodeByte(variable + 0x10));
    c.push_back(0x00);
    return c;
}

CommandOrRefusal BuildFormattedVariableWithFormat(long column, long row, long font, Rgb565 color,
                                                  long variable, std::optional<int> formatIndex) {
    CommandOrRefusal out;
    // A missing choice and an index that FormatCode has no code for end in the same refusal.
    const auto code = formatIndex ? FormatCode(*formatIndex) : std::nullopt;
    if (!code) {
        out.refusal = kNoFormatChosen;
        return out;
    }
    out.bytes = FormattedHead(column, row, font, color);
    // Here the variable goes out without the 0x10 that the plain form adds, and the two format
    // bytes follow it.
    Append(out.bytes, EncodeByte(variable));
    out.bytes.push_back(static_cast<Byte>(*code & 0xFF)); // low byte first
    out.bytes.push_back(static_cast<Byte>(*code >> 8));
    out.bytes.push_back(0x00);
    return out;
}

// The rest after each blank is taken whole: cutting it to a fixed length would silently
// drop the words behind a long run of blanks.
std::vector<std::string> getstrings(std::string_view text) {
    std::vector<std::string> words;
    std::string_view rest = Trim(text);
    do {
        // Only ' ' separates words; a tab between two of them stays inside one word. With no blank
        // left, find returns npos and substr takes all that remains.
        const std::size_t blank = rest.find(' ');
        words.emplace_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view{} : Trim(rest.substr(blank + 1));
    } while (!rest.empty());
    return words;
}

CommandOrRefusal BuildReadCsv(std::string_view variables, CsvReadMode mode, bool close,
                              std::string_view delimiter, std::string_view fileName) {
    // Indexed by the enum's value, so this order must match CsvReadMode. First with close gives
    // 0x20 | 0x10 = 0x30.
    static constexpr Byte kModes[] = {0x20, 0x80, 0x00, 0x40}; // First Previous Next Last
    const Byte m = static_cast<Byte>(kModes[static_cast<int>(mode)] | (close ? 0x10 : 0x00));
    return BuildCsv(0x13, variables, m, true, delimiter, fileName);
}

CommandOrRefusal BuildWriteCsv(std::string_view variables, CsvWriteMode mode, bool close,
                               std::string_view delimiter, std::string_view fileName) {
    // Append with close gives 0xC0. The close bit is 0x40 here but 0x10 for reading, so the mode
    // bytes of the two commands are not interchangeable.
    const Byte m =
        static_cast<Byte>((mode == CsvWriteMode::Append ? 0x80 : 0x00) | (close ? 0x40 : 0x00));
    return BuildCsv(0x14, variables, m, false, delimiter, fileName);
}

} // namespace q7
