#include "script/ScriptAssembler.h"

#include "script/CommandLayout.h"
#include "script/ScriptFile.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

namespace q7 {
namespace {

constexpr std::size_t kMaxErrors = 50;
// Longer tokens are cut in messages: the start shows which one is meant.
constexpr std::size_t kShownTokenBytes = 40;

// Text from the input as a message shows it: control bytes escaped (so a token cannot
// clear or retitle the terminal it is printed on) and cut after maxBytes, never inside a
// UTF-8 sequence.
std::string Shown(std::string_view text, std::size_t maxBytes = kShownTokenBytes) {
    std::size_t keep = text.size();
    if (keep > maxBytes) {
        keep = maxBytes;
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
    }
    std::string shown;
    for (std::size_t i = 0; i < keep; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (keep < text.size())
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

// The text is a view into the source, with quotes and escapes still in it, so a token must not
// outlive the text being assembled.
struct Token {
    std::string_view text;
    int column; // 1-based
};

// Lines are split at '\n' only, so counting '\r' as blank is what lets CRLF text through.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The first character may not be a digit, which keeps labels and numbers apart: "12" can only be a
// number. The same test decides whether what stands before '=' is a field name.
bool IsIdentifier(std::string_view text) {
    if (text.empty())
        return false;
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(text[0]))
        return false;
    for (char c : text) {
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Splits a line into blank-separated tokens up to a ';' outside quotes. A token may hold
// "quoted text" with blanks and ';' in it. False with the column of an unclosed quote.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, int& badColumn) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == ';')
            return true;
        const std::size_t start = i;
        // A quote may open in the middle of a token, so name="a b;c" stays one token: inside the
        // quotes neither the blank nor the ';' ends it.
        while (i < line.size() && !IsBlank(line[i]) && line[i] != ';') {
            const char quote = line[i];
            if (quote != '"' && quote != '\'') {
                ++i;
                continue;
            }
            const std::size_t open = i++;
            while (i < line.size() && line[i] != quote) {
                // The character after a backslash is skipped unseen, so \" does not close the
                // text. ParseText decodes the escapes later.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                ++i;
            }
            if (i >= line.size()) {
                badColumn = static_cast<int>(open) + 1;
                return false;
            }
            ++i; // the closing quote
        }
        tokens.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return true;
}

// Reads decimal, 0x or # notation, so "31", "0x1F" and "#1F" all give 31. A bare "0x" is too short
// for the prefix branch and fails as decimal at the 'x'. A sign is refused, because from_chars
// takes none for an unsigned type.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '#') {
        base = 16;
        text.remove_prefix(1);
    }
    // 20 characters are enough for the largest 64-bit value in decimal; from_chars itself reports
    // values that overflow.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up: for "12ab" from_chars succeeds but stops at 'a', and that is
    // refused here.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The bytes of a quoted text; the message says what is wrong otherwise.
std::optional<ByteString> ParseText(std::string_view token, std::string& message) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') {
        message = "a text in double quotes";
        return std::nullopt;
    }
    const std::string_view body = token.substr(1, token.size() - 2);
    ByteString bytes;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '"' || body[i] == '\0') {
            message = "\\\" for a quote and \\x01 to \\xFF for other bytes in the text";
            return std::nullopt;
        }
        if (body[i] != '\\') {
            bytes.push_back(static_cast<Byte>(body[i]));
            continue;
        }
        // A backslash at the very end yields '\0' here, which matches no escape and so reaches the
        // error at the end of the loop.
        const char e = i + 1 < body.size() ? body[i + 1] : '\0';
        if (e == '"' || e == '\\') {
            bytes.push_back(static_cast<Byte>(e));
            ++i;
            continue;
        }
        // Both digits must lie inside the body. \x41 gives 4 * 16 + 1 = 65; i moves on by 3 here
        // and by 1 in the loop, which passes all four characters.
        if ((e == 'x' || e == 'X') && i + 3 < body.size()) {
            const int high = HexDigitValue(body[i + 2]);
            const int low = HexDigitValue(body[i + 3]);
            if (high >= 0 && low >= 0) {
                if (high == 0 && low == 0) {
                    message = "a text without \\x00 (the 0x00 ends a text)";
                    return std::nullopt;
                }
                bytes.push_back(static_cast<Byte>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        message = "an escape \\\", \\\\ or \\xHH in the text";
        return std::nullopt;
    }
    return bytes;
}

// A lone "-" writes a blob of no bytes. Otherwise two hex digits make one byte, so "0A1F" gives 10
// and 31, and an odd number of digits is refused.
std::optional<ByteString> ParseBlob(std::string_view token) {
    if (token == "-")
        return ByteString{};
    if (token.size() % 2 != 0)
        return std::nullopt;
    ByteString bytes;
    bytes.reserve(token.size() / 2);
    for (std::size_t i = 0; i < token.size(); i += 2) {
        const int high = HexDigitValue(token[i]);
        const int low = HexDigitValue(token[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<Byte>(high * 16 + low));
    }
    return bytes;
}

// The largest value that fits: 1 byte gives 255, 2 give 65535. Eight bytes need their own case
// because shifting a 64-bit value by 64 is undefined.
std::uint64_t MaxOf(std::size_t bytes) {
    return bytes >= 8 ? UINT64_MAX : (std::uint64_t{1} << (8 * bytes)) - 1;
}

std::string KindText(FieldKind kind, int deviceClass) {
    const std::string range =
        " (0 to " + std::to_string(MaxOf(FieldBytes(kind, deviceClass))) + ")";
    switch (kind) {
    case FieldKind::Byte:
        return "a byte" + range;
    case FieldKind::Char:
        return "a character 'c' or a byte" + range;
    case FieldKind::Word:
        return "a word" + range;
    case FieldKind::X:
        return "an x coordinate" + range + " on device class " + std::to_string(deviceClass);
    case FieldKind::Y:
        return "a y coordinate" + range + " on device class " + std::to_string(deviceClass);
    case FieldKind::Color:
        return "a colour #RRRR or a word" + range;
    case FieldKind::Long:
        return "a 32-bit number" + range;
    case FieldKind::Sector:
        return "a sector number" + range;
    case FieldKind::Target:
        return "a label or a script address" + range;
    case FieldKind::Text:
        return "a text in double quotes";
    case FieldKind::Blob:
        return "data as hex digits";
    }
    return {};
}

// Highest byte first: 0x1234 in 2 bytes becomes 0x12, 0x34. The test sees i before it is
// decremented, so the unsigned index ends the loop at 0 without wrapping into the body.
void AppendBigEndian(ByteString& to, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = bytes; i-- > 0;)
        to.push_back(static_cast<Byte>(value >> (8 * i)));
}

// A label reference waiting for its address: offset is where its four placeholder bytes start in
// the output. Line and column are kept because an undefined label is only noticed in Finish, when
// the current line has moved on.
struct Fixup {
    std::size_t offset;
    std::string label;
    int line;
    int column;
};

// FieldWriter needs only a reference here; its methods that call the Assembler are defined after
// that class is complete.
class Assembler;

// Parses each field of one command from its tokens and appends its bytes.
class FieldWriter : public FieldVisitor {
  public:
    // The tokens are held by reference, so the writer must not outlive the line's token vector.
    // first is the index just after the mnemonic; endColumn is where a missing field is reported.
    FieldWriter(Assembler& assembler, const std::vector<Token>& tokens, std::size_t first,
                std::string mnemonic, int endColumn)
        : m_asm(assembler), m_tokens(tokens), m_next(first), m_mnemonic(std::move(mnemonic)),
          m_endColumn(endColumn) {}

    // Returns the number written, and 0 for a text, a blob, a label reference or a failure.
    // blobBytes is the exact size a Blob field must have.
    std::uint64_t Field(FieldKind kind, std::string_view name, std::uint64_t blobBytes) override;
    bool Stopped() const override { return m_stopped; }
    // The token after the last field, if any: an error.
    const Token* Leftover() const { return m_next < m_tokens.size() ? &m_tokens[m_next] : nullptr; }
    // The column of the field the layout complained about.
    int LastColumn() const { return m_lastColumn; }

  private:
    std::uint64_t Fail(int column, const std::string& message);

    Assembler& m_asm;
    const std::vector<Token>& m_tokens;
    std::size_t m_next;
    std::string m_mnemonic;
    int m_endColumn;
    int m_lastColumn = 0;
    bool m_stopped = false;
};

class Assembler {
  public:
    explicit Assembler(int deviceClass) { m_result.deviceClass = deviceClass; }

    void Line(std::string_view line, int number) {
        m_line = number;
        std::vector<Token> tokens;
        int badColumn = 0;
        if (!Tokenize(line, tokens, badColumn)) {
            Error(badColumn, "a closing quote for this text");
            return;
        }
        std::size_t i = 0;
        if (i < tokens.size() && AllDigits(tokens[i].text))
            ++i; // the address the listing shows
        if (i < tokens.size() && tokens[i].text.size() > 1 && tokens[i].text.back() == ':') {
            Label(tokens[i]);
            ++i;
        }
        if (i >= tokens.size())
            return;
        const Token& head = tokens[i];
        const int end = static_cast<int>(line.size()) + 1;
        if (head.text == ".class")
            ClassDirective(tokens, i, end);
        else if (head.text == "bytes")
            RawBytes(tokens, i + 1, end);
        else
            Command(tokens, i, end);
        if (!m_tooLarge && m_result.bytes.size() > kScriptMaxBytes) {
            // Said where it happens: --script would refuse the object as a whole.
            m_tooLarge = true;
            Error(1, "a script object of at most " + std::to_string(kScriptMaxBytes) +
                         " bytes (the most a script run loads); this line takes it to " +
                         std::to_string(m_result.bytes.size()));
        }
    }

    AssembledScript Finish() {
        for (const Fixup& fixup : m_fixups) {
            const auto found = m_labels.find(fixup.label);
            if (found == m_labels.end()) {
                m_line = fixup.line;
                Error(fixup.column,
                      "a label defined somewhere in the script, not '" + Shown(fixup.label) + "'");
                continue;
            }
            for (std::size_t i = 0; i < 4; ++i)
                m_result.bytes[fixup.offset + i] =
                    static_cast<Byte>(found->second >> (8 * (3 - i)));
        }
        if (!m_result.errors.empty())
            m_result.bytes.clear();
        return std::move(m_result);
    }

    // "expected <what>" at the column, for the current line.
    void Error(int column, const std::string& expected) {
        if (m_result.errors.size() < kMaxErrors)
            m_result.errors.push_back({m_line, column, "expected " + expected});
        // Set even when the list is full and the message is dropped, so that Command still learns
        // that a field failed.
        m_failedLine = true;
    }
    void Append(std::uint64_t value, std::size_t bytes) {
        AppendBigEndian(m_result.bytes, value, bytes);
    }
    void Append(const ByteString& bytes) {
        m_result.bytes.insert(m_result.bytes.end(), bytes.begin(), bytes.end());
    }
    void AddFixup(std::string label, int column) {
        // The offset must be taken before the placeholder is appended. Its four bytes hold the
        // place, so the labels after it get their final offsets at once.
        m_fixups.push_back({m_result.bytes.size(), std::move(label), m_line, column});
        Append(0, 4);
    }
    int DeviceClass() const { return m_result.deviceClass; }

  private:
    void Label(const Token& token) {
        const std::string name(token.text.substr(0, token.text.size() - 1));
        if (!IsIdentifier(name)) {
            Error(token.column, "a label of letters, digits and '_', starting with a letter");
            return;
        }
        if (m_labels.count(name)) {
            Error(token.column, "a label not defined before ('" + Shown(name) + "' is)");
            return;
        }
        m_labels[name] = m_result.bytes.size();
    }

    void ClassDirective(const std::vector<Token>& tokens, std::size_t i, int end) {
        // The class decides field widths, so changing it after a command would mix two layouts in
        // one script. Before that, .class may be repeated and the last one counts.
        if (m_commands > 0) {
            Error(tokens[i].column, ".class before the first command");
            return;
        }
        if (i + 1 >= tokens.size()) {
            Error(end, "a device class 0 to 4 after .class");
            return;
        }
        const auto value = ParseNumber(tokens[i + 1].text);
        if (!value || *value > 4) {
            Error(tokens[i + 1].column, "a device class 0 to 4");
            return;
        }
        m_result.deviceClass = static_cast<int>(*value);
        if (i + 2 < tokens.size())
            Error(tokens[i + 2].column, "the end of the line after the device class");
    }

    void RawBytes(const std::vector<Token>& tokens, std::size_t i, int end) {
        ++m_commands;
        if (i >= tokens.size()) {
            Error(end, "hex bytes after 'bytes'");
            return;
        }
        for (; i < tokens.size(); ++i) {
            const auto bytes = ParseBlob(tokens[i].text);
            if (!bytes || bytes->empty()) {
                Error(tokens[i].column,
                      "bytes as two hex digits each, not '" + Shown(tokens[i].text) + "'");
                continue;
            }
            Append(*bytes);
        }
    }

    void Command(const std::vector<Token>& tokens, std::size_t i, int end) {
        ++m_commands;
        const Token& head = tokens[i];
        const auto key = ParseMnemonic(head.text);
        if (!key) {
            Error(head.column, "a command (a mnemonic such as E, C or @R, or 0x07), 'bytes' or "
                               ".class, not '" +
                                   Shown(head.text) + "'");
            return;
        }
        if (!HasLayout(*key, DeviceClass())) {
            Error(head.column, "a command a script run can step over; " + std::string(head.text) +
                                   " has no length rule (write it with 'bytes')");
            return;
        }
        Append(key->opcode, 1);
        if (key->sub)
            Append(*key->sub, 1);
        m_failedLine = false;
        FieldWriter writer(*this, tokens, i + 1, std::string(head.text), end);
        const std::string problem = VisitLayout(*key, DeviceClass(), writer);
        if (!problem.empty() && !writer.Stopped()) {
            Error(writer.LastColumn(), problem);
            return;
        }
        if (m_failedLine)
            return;
        if (const Token* extra = writer.Leftover())
            Error(extra->column, "the end of " + std::string(head.text) +
                                     " after its last field, not '" + Shown(extra->text) + "'");
    }

    AssembledScript m_result;
    std::map<std::string, std::uint64_t> m_labels;
    std::vector<Fixup> m_fixups;
    int m_line = 0;
    long m_commands = 0;
    bool m_failedLine = false;
    bool m_tooLarge = false;
};

std::uint64_t FieldWriter::Fail(int column, const std::string& message) {
    m_asm.Error(column, message);
    m_stopped = true;
    return 0;
}

std::uint64_t FieldWriter::Field(FieldKind kind, std::string_view name, std::uint64_t blobBytes) {
    if (m_stopped)
        return 0;
    const int cls = m_asm.DeviceClass();
    const std::string what =
        "field '" + std::string(name) + "' of " + m_mnemonic + ", " + KindText(kind, cls);
    if (m_next >= m_tokens.size())
        return Fail(m_endColumn, what);
    const Token& token = m_tokens[m_next++];
    m_lastColumn = token.column;
    std::string_view value = token.text;
    int valueColumn = token.column;
    // name=value; a quoted value may itself hold '='.
    if (const auto eq = value.find('=');
        eq != std::string_view::npos && IsIdentifier(value.substr(0, eq))) {
        if (value.substr(0, eq) != name)
            return Fail(token.column, what + ", not '" + Shown(value.substr(0, eq)) + "'");
        value.remove_prefix(eq + 1);
        valueColumn += static_cast<int>(eq) + 1;
    }
    const std::string found = ", not '" + Shown(value) + "'";

    if (kind == FieldKind::Text) {
        std::string message;
        const auto bytes = ParseText(value, message);
        if (!bytes)
            return Fail(valueColumn, message + " for field '" + std::string(name) + "'" + found);
        m_asm.Append(*bytes);
        m_asm.Append(0, 1);
        return 0;
    }
    if (kind == FieldKind::Blob) {
        const auto bytes = ParseBlob(value);
        if (!bytes)
            return Fail(valueColumn, what);
        if (bytes->size() != blobBytes)
            return Fail(valueColumn, std::to_string(blobBytes) + " bytes (" +
                                         std::to_string(blobBytes * 2) +
                                         " hex digits) for field '" + std::string(name) +
                                         "', not " + std::to_string(bytes->size()) + " bytes");
        m_asm.Append(*bytes);
        return 0;
    }

    const std::size_t width = FieldBytes(kind, cls);
    std::optional<std::uint64_t> number;
    if (kind == FieldKind::Char && value.size() == 3 && value.front() == '\'' &&
        value.back() == '\'')
        number = static_cast<unsigned char>(value[1]);
    else if ((!value.empty() && value[0] != '#') || kind == FieldKind::Color)
        number = ParseNumber(value);
    if (!number && kind == FieldKind::Target && IsIdentifier(value)) {
        m_asm.AddFixup(std::string(value), valueColumn);
        return 0;
    }
    if (!number || *number > MaxOf(width))
        return Fail(valueColumn, what + found);
    m_asm.Append(*number, width);
    return *number;
}

} // namespace

AssembledScript AssembleScript(std::string_view text, int deviceClass) {
    Assembler assembler(deviceClass);
    // A byte order mark some editors put first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        assembler.Line(line, ++number);
        // Needed for a last line without '\n': npos + 1 wraps to 0, so nothing would be removed
        // and the loop would not end.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return assembler.Finish();
}

std::string AssembleErrorText(std::string_view name, const std::vector<AssembleError>& errors) {
    std::string text;
    for (const AssembleError& e : errors) {
        text += Shown(name, std::string_view::npos) + ":" + std::to_string(e.line) + ":" +
                std::to_string(e.column) + ": " + e.message + "\n";
    }
    if (errors.size() >= kMaxErrors)
        text += Shown(name, std::string_view::npos) + ": further errors are not shown\n";
    return text;
}

} // namespace q7
