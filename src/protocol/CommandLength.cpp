#include "protocol/CommandLength.h"

#include "protocol/CommandDescription.h"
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

// Coordinate widths in bytes under the script rules: one width W for x and y, 2 on class
// 1, else 1.
struct Widths {
    std::uint64_t x = 1;
    std::uint64_t y = 1;
    int deviceClass = 0;

    std::uint64_t Pair() const { return x + y; }
};

// The script rules after "@", by sub-opcode. known is false for a sub-opcode without a rule; an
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
        return 2 * w.Pair() + 6;
    case 'O':
        return 6;
    case 'P':
        return 6;
    case 'R':
        return 5;
    case 'V':
        // x, y[, width, height, colour mode], delay[, frames], sector: the script rule
        // knows the short form.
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
        // Header, the name with its 0x00, four size bytes, then that many data bytes.
        const auto name = f.Text(3);
        if (!name)
            return std::nullopt;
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

// The script rules by first byte, with the same convention as ExtendedLength.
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
    case '$':
        return 4;
    case 'A': {
        // A size byte leads the character data on the classes that have several sizes.
        if (w.deviceClass == 0)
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
        return w.deviceClass != 0 ? 9 : 6;
    case 'e':
        return 11;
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
    case 'Z':
        return 2;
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
        if (w.deviceClass != 0) {
            const auto width = f.Word(5);
            const auto height = f.Word(7);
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
    case 'u':
        return 5;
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

// A fixed-width field's value, high byte first; empty when it has not arrived.
std::optional<std::uint64_t> ValueAt(const Fields& f, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const auto b = f.At(offset + i);
        if (!b)
            return std::nullopt;
        value = value << 8 | *b;
    }
    return value;
}

// The length of a command as its description lays it out on the class. Empty while a
// field that decides it (a count, a size, a text's 0x00) has not arrived; known turns
// false for a glyph group without a layout.
std::optional<std::uint64_t> DescribedLength(const Fields& f, const CommandDescription& d,
                                             int deviceClass, bool& known) {
    known = true;
    const std::span<const FieldSpec> fields = d.fields;
    std::uint64_t at = d.key.Size();
    std::uint64_t glyphBytes = 8, width = 0, height = 0, size = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldSpec& field = fields[i];
        const std::size_t bytes = FieldBytes(field.kind, deviceClass);
        const auto value = [&]() { return ValueAt(f, static_cast<std::size_t>(at), bytes); };
        switch (field.role) {
        case FieldRole::GlyphGroup:
            if (HasGlyphGroups(deviceClass))
                at += bytes;
            continue;
        case FieldRole::GlyphSize: {
            if (!HasGlyphGroups(deviceClass))
                continue;
            const auto group = value();
            if (!group)
                return std::nullopt;
            if (*group > 2) {
                known = false;
                return std::nullopt;
            }
            glyphBytes = *group == 0 ? 8 : *group == 1 ? 32 : 128;
            at += bytes;
            continue;
        }
        case FieldRole::Count: {
            const auto count = value();
            if (!count)
                return std::nullopt;
            std::uint64_t each = 0;
            for (const FieldSpec& repeated : fields.subspan(i + 1, field.arg))
                each += FieldBytes(repeated.kind, deviceClass);
            at += bytes + *count * each;
            i += field.arg;
            continue;
        }
        case FieldRole::Width:
        case FieldRole::Height:
        case FieldRole::Size: {
            const auto v = value();
            if (!v)
                return std::nullopt;
            (field.role == FieldRole::Width    ? width
             : field.role == FieldRole::Height ? height
                                               : size) = *v;
            at += bytes;
            continue;
        }
        case FieldRole::FixedBlob:
            at += field.arg;
            continue;
        case FieldRole::GlyphBlob:
            at += glyphBytes;
            continue;
        case FieldRole::PixelBlob:
            at += width * height * 2;
            continue;
        case FieldRole::SizedBlob:
            at += size;
            continue;
        case FieldRole::Plain:
            break;
        }
        if (field.kind == FieldKind::Text) {
            const auto text = f.Text(static_cast<std::size_t>(at));
            if (!text)
                return std::nullopt;
            at += *text;
        } else {
            at += bytes;
        }
    }
    return at;
}

// What the module's framing cuts differently from the described layouts, or reads that
// scripts never hold; nothing where the layouts hold.
std::optional<CommandLengthResult> ModuleOnlyLength(const Fields& f, std::span<const Byte> bytes,
                                                    int deviceClass, bool newImageFormat) {
    const std::uint64_t pair = static_cast<std::uint64_t>(CoordinateBytes(Axis::X, deviceClass) +
                                                          CoordinateBytes(Axis::Y, deviceClass));
    std::optional<std::uint64_t> length;
    switch (bytes[0]) {
    case 0x13: // CSV read and write: mode, delimiter, count, the codes, a file name
    case 0x14: {
        const auto count = f.At(3);
        if (!count)
            return CommandLengthResult{Kind::NeedMore, 0, {}};
        const std::size_t name = 4 + static_cast<std::size_t>(*count);
        length = Plus(f.Text(name), name);
        break;
    }
    case 0x15: {
        // String variable: operation, destination, a text or a source byte, 0x00. The
        // text is never empty (an empty one sends the source form instead), so a 0x00
        // right after the destination is source variable 0 and its terminator.
        const auto first = f.At(3);
        length = first && *first == 0x00 ? std::optional<std::uint64_t>(5) : Plus(f.Text(3), 3);
        break;
    }
    case '@':
        switch (bytes[1]) {
        case 'I': // the short layout of the new image format: x, y, sector
            if (!newImageFormat)
                return std::nullopt;
            length = pair + 5;
            break;
        case 'M': // always the long layout of "@V"
            length = 2 * pair + 9;
            break;
        case 'V': // the long layout of the old image format: size, colour mode and frames too
            if (newImageFormat)
                return std::nullopt;
            length = 2 * pair + 9;
            break;
        case 't': {
            // Up to the size field: the module takes the data in blocks of their own,
            // after its handshake.
            length = Plus(f.Text(3), 7);
            break;
        }
        default:
            return std::nullopt;
        }
        break;
    default:
        return std::nullopt;
    }
    return Measured(length, bytes.size());
}

CommandLengthResult SentLength(std::span<const Byte> bytes, int deviceClass, bool module,
                               bool newImageFormat) {
    const Byte op = bytes[0];
    // "@" and "$" are told apart by their second byte.
    if ((op == '@' || op == '$') && bytes.size() < 2)
        return {Kind::NeedMore, 0, {}};
    const Fields fields(bytes);
    if (module) {
        if (auto length = ModuleOnlyLength(fields, bytes, deviceClass, newImageFormat))
            return *length;
    }
    const std::optional<OpcodeKey> key = KeyOf(bytes);
    const CommandDescription* d = key ? FindDescription(*key) : nullptr;
    bool known = d && d->hasLayout;
    std::optional<std::uint64_t> length;
    if (known)
        length = DescribedLength(fields, *d, deviceClass, known);
    if (!known)
        return op == '@' ? Unhandled("@", bytes[1]) : Unhandled("", op);
    return Measured(length, bytes.size());
}

} // namespace

CommandLengthResult CommandLength(std::span<const Byte> bytes, int deviceClass, LengthRules rules,
                                  bool newImageFormat) {
    if (bytes.empty())
        return {Kind::NeedMore, 0, {}};
    if (rules != LengthRules::Script)
        return SentLength(bytes, deviceClass, rules == LengthRules::Module, newImageFormat);
    const Fields fields(bytes);
    Widths w;
    w.deviceClass = deviceClass;
    w.x = w.y = static_cast<std::uint64_t>(CoordinateBytes(Axis::Y, deviceClass));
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
