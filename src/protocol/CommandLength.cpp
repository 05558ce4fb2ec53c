#include "protocol/CommandLength.h"

#include "protocol/FieldWidths.h"

#include <cstdint>
#include <optional>

namespace q7 {
namespace {

using Kind = CommandLengthResult::Kind;

// A rule reads fields at fixed offsets; any field past the end leaves the length open.
class Fields {
  public:
    explicit Fields(std::span<const Byte> bytes) : m_bytes(bytes) {}

    std::optional<std::uint64_t> At(std::size_t offset) const {
        if (offset >= m_bytes.size())
            return std::nullopt;
        return m_bytes[offset];
    }
    std::optional<std::uint64_t> Word(std::size_t offset) const {
        if (offset + 1 >= m_bytes.size())
            return std::nullopt;
        return std::uint64_t{m_bytes[offset]} << 8 | m_bytes[offset + 1];
    }
    std::optional<std::uint64_t> Long(std::size_t offset) const {
        if (offset + 3 >= m_bytes.size())
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | m_bytes[offset + i];
        return value;
    }
    // Bytes of the text at offset including its 0x00; open while the 0x00 has not come.
    std::optional<std::uint64_t> Text(std::size_t offset) const {
        for (std::size_t i = offset; i < m_bytes.size(); ++i) {
            if (m_bytes[i] == 0x00)
                return i - offset + 1;
        }
        return std::nullopt;
    }

  private:
    std::span<const Byte> m_bytes;
};

// Latin-1 code point to UTF-8, so the message stays valid text whatever the byte.
void AppendLatin1(std::string& to, Byte value) {
    if (value < 0x80) {
        to.push_back(static_cast<char>(value));
        return;
    }
    to.push_back(static_cast<char>(0xC0 | (value >> 6)));
    to.push_back(static_cast<char>(0x80 | (value & 0x3F)));
}

CommandLengthResult Unhandled(std::string_view prefix, Byte value) {
    CommandLengthResult result{Kind::Unhandled, 0, "Un handled command "};
    result.message += prefix;
    AppendLatin1(result.message, value);
    result.message += " Script aborted";
    return result;
}

CommandLengthResult Measured(std::optional<std::uint64_t> length, std::size_t available) {
    if (!length)
        return {Kind::NeedMore, 0, {}};
    // Lengths built from 16- and 32-bit fields stay far below 2^64; on a narrow size_t a
    // length that does not fit can never be complete anyway.
    const std::size_t cut = *length > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(*length);
    if (*length > available)
        return {Kind::NeedMore, cut, {}};
    return {Kind::Ok, cut, {}};
}

// The optional's arithmetic: empty when any field is missing.
std::optional<std::uint64_t> Plus(std::optional<std::uint64_t> a, std::uint64_t b) {
    if (!a)
        return std::nullopt;
    return *a + b;
}

// Coordinate widths in bytes. The script rules use one width W for x and y (2 on class 1,
// else 1); as sent, x is a word on classes 1, 2 and 4 and y on class 1 only.
struct Widths {
    std::uint64_t x = 1;
    std::uint64_t y = 1;
    int deviceClass = 0;
    bool asSent = false;
    bool module = false; // the module's own framing (implies asSent)
    bool newImageFormat = true;

    std::uint64_t Pair() const { return x + y; }
};

// The rules after "@", by sub-opcode. known is false for a sub-opcode without a rule; an
// empty length with known true means a field that decides it has not arrived yet.
std::optional<std::uint64_t> ExtendedLength(const Fields& f, Byte sub, const Widths& w,
                                            bool& known) {
    known = true;
    switch (sub) {
    case 'A':
        return 6;
    case 'C':
        return 2 * w.Pair() + 5;
    case 'D':
        return 2;
    case 'I':
        // x, y[, width, height, colour mode], sector: the script rule knows the long form.
        if (w.module && w.newImageFormat)
            return w.Pair() + 5;
        return 2 * w.Pair() + 6;
    case 'M':
        // Always the long layout of "@V"; a script has no rule for it.
        if (!w.module) {
            known = false;
            return std::nullopt;
        }
        return 2 * w.Pair() + 9;
    case 'O':
        return 6;
    case 'P':
        return 6;
    case 'R':
        return 5;
    case 'V':
        // x, y[, width, height, colour mode], delay[, frames], sector: the script rule
        // knows the short form.
        if (w.module && !w.newImageFormat)
            return 2 * w.Pair() + 9;
        return w.Pair() + 6;
    case 'W':
        return 517;
    case 'a':
        return Plus(f.Text(3), 3);
    case 'c':
        return Plus(f.Text(2 + 2 * w.Pair()), 2 * w.Pair() + 2);
    case 'd':
    case 'e':
    case 'p':
        return Plus(f.Text(2), 2);
    case 'i':
    case 'r':
        return 2;
    case 'l':
        return Plus(f.Text(3), 3);
    case 'm':
        return Plus(f.Text(2), w.Pair() + 6);
    case 't': {
        // Header, the name with its 0x00, four size bytes, then that many data bytes. On
        // the line the module takes the data in blocks of their own, after its handshake.
        const auto name = f.Text(3);
        if (!name)
            return std::nullopt;
        if (w.module)
            return *name + 7;
        const auto size = f.Long(3 + static_cast<std::size_t>(*name));
        if (!size)
            return std::nullopt;
        return *name + 7 + *size;
    }
    case 'w':
        return 3;
    default:
        known = false;
        return std::nullopt;
    }
}

// The rules by first byte, with the same convention as ExtendedLength.
std::optional<std::uint64_t> OpcodeLength(const Fields& f, Byte op, const Widths& w, bool& known) {
    known = true;
    switch (op) {
    case 0x07:
        return 3;
    case 0x08:
        return 2;
    case 0x09:
    case 0x0C:
    case 0x0F:
    case 0x10:
        return 1;
    case 0x0A:
    case 0x0B:
        return 5;
    case 0x0D:
        return 4;
    case 0x0E:
        return 8;
    case 0x11:
    case 0x12:
        return 6;
    case 0x13: // CSV read and write: mode, delimiter, count, the codes, a file name
    case 0x14: {
        // Scripts have no rule for them.
        if (!w.module) {
            known = false;
            return std::nullopt;
        }
        const auto count = f.At(3);
        if (!count)
            return std::nullopt;
        const std::size_t name = 4 + static_cast<std::size_t>(*count);
        return Plus(f.Text(name), name);
    }
    case 0x15: {
        // String variable: operation, destination, a text or a source byte, 0x00. The
        // text is never empty (an empty one sends the source form instead), so a 0x00
        // right after the destination is source variable 0 and its terminator.
        if (!w.module) {
            known = false;
            return std::nullopt;
        }
        const auto first = f.At(3);
        if (first && *first == 0x00)
            return 5;
        return Plus(f.Text(3), 3);
    }
    case '$':
        if (!w.asSent)
            return 4;
        {
            // Each pointer command has its own layout; a bare "$" is one byte and the
            // next byte starts the next command.
            const auto sub = f.At(1);
            if (!sub)
                return std::nullopt;
            switch (*sub) {
            case 'S':
                return 4;
            case 'P': // mode, appearance, size, colour
                return 7;
            case 'M':
                return w.Pair() + 2;
            case 'C':
            case 'V':
                return 2;
            default:
                return 1;
            }
        }
    case 'A': {
        // A size byte leads the character data on the classes that have several sizes.
        if (w.asSent ? (w.deviceClass != 1 && w.deviceClass != 2) : w.deviceClass == 0)
            return 10;
        const auto kind = f.At(1);
        if (!kind)
            return std::nullopt;
        switch (*kind) {
        case 0:
            return 11;
        case 1:
            return 35;
        case 2:
            return 131;
        default:
            known = false; // a character size without a layout
            return std::nullopt;
        }
    }
    case 'a':
    case 'E':
    case 'U':
    case 'z':
        return 1;
    case 'B':
        return 3;
    case 'b':
        return Plus(f.Text(w.Pair() + 9), w.Pair() + 9);
    case 'C':
        return w.x + 2 * w.y + 3; // the radius has the width of a y
    case 'c':
        return 3 * w.Pair() + 1;
    case 'D':
        if (w.asSent)
            return (HasGlyphGroups(w.deviceClass) ? 1 : 0) + w.Pair() + 4;
        return w.deviceClass != 0 ? 9 : 6;
    case 'e':
        return w.asSent ? 2 * w.Pair() + 3 : 11;
    case 'F':
    case 'i':
    case 'J':
    case 'O':
    case 'o':
    case 'p':
    case 'Q':
    case 'V':
    case 'v':
    case 'W':
        return 2;
    case 'Z': // flags and a time in seconds, as the sleep panel sends it
        return w.asSent ? 3 : 2;
    case 'G':
        return 3 * w.Pair() + 3;
    case 'g': {
        const auto points = f.At(1);
        if (!points)
            return std::nullopt;
        return *points * w.Pair() + 4;
    }
    case 'I': {
        // x, y, width, height, a colour-mode byte, then two bytes per pixel.
        if (!w.asSent && w.deviceClass != 0) {
            const auto width = f.Word(5);
            const auto height = f.Word(7);
            if (!width || !height)
                return std::nullopt;
            return *width * *height * 2 + 2 * w.Pair() + 2;
        }
        if (w.asSent && w.deviceClass != 0) {
            const auto at = static_cast<std::size_t>(1 + w.Pair());
            const auto width = w.x == 2 ? f.Word(at) : f.At(at);
            const auto height =
                w.y == 2 ? f.Word(at + static_cast<std::size_t>(w.x)) : f.At(at + w.x);
            if (!width || !height)
                return std::nullopt;
            return *width * *height * 2 + 2 * w.Pair() + 2;
        }
        const auto width = f.At(3);
        const auto height = f.At(4);
        if (!width || !height)
            return std::nullopt;
        return *width * *height * 2 + 2 * w.Pair() + 2;
    }
    case 'j':
        return 4;
    case 'L':
        return 2 * w.Pair() + 3;
    case 'N':
        return 5;
    case 'u': // two corners
        return w.asSent ? 2 * w.Pair() + 1 : 5;
    case 'n': {
        const auto notes = f.At(1);
        if (!notes)
            return std::nullopt;
        return *notes * 4 + 2;
    }
    case 'P':
        return w.Pair() + 3;
    case 'R':
        return w.Pair() + 1;
    case 'r':
        return 2 * w.Pair() + 3;
    case 'S':
        return Plus(f.Text(w.Pair() + 6), w.Pair() + 6);
    case 's':
        return Plus(f.Text(6), 6);
    case 'T':
        return 6;
    case 't':
        return w.Pair() + 6;
    case 'w':
    case 'X':
    case 'Y':
    case 'y':
        return 3;
    default:
        known = false;
        return std::nullopt;
    }
}

} // namespace

CommandLengthResult CommandLength(std::span<const Byte> bytes, int deviceClass, LengthRules rules,
                                  bool newImageFormat) {
    if (bytes.empty())
        return {Kind::NeedMore, 0, {}};
    const Fields fields(bytes);
    Widths w;
    w.deviceClass = deviceClass;
    w.module = rules == LengthRules::Module;
    w.asSent = rules == LengthRules::AsSent || w.module;
    w.newImageFormat = newImageFormat;
    if (w.asSent) {
        w.x = static_cast<std::uint64_t>(CoordinateBytes(Axis::X, deviceClass));
        w.y = static_cast<std::uint64_t>(CoordinateBytes(Axis::Y, deviceClass));
    } else {
        w.x = w.y = static_cast<std::uint64_t>(CoordinateBytes(Axis::Y, deviceClass));
    }
    const Byte op = bytes[0];
    bool known = false;
    if (op == '@') {
        if (bytes.size() < 2)
            return {Kind::NeedMore, 0, {}};
        const auto length = ExtendedLength(fields, bytes[1], w, known);
        if (!known)
            return Unhandled("@", bytes[1]);
        return Measured(length, bytes.size());
    }
    const auto length = OpcodeLength(fields, op, w, known);
    if (!known)
        return Unhandled("", op);
    return Measured(length, bytes.size());
}

} // namespace q7
