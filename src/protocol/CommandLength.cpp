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

// The widths a set of rules gives the fields of the descriptions: as sent, x and y as the
// device class has them; the script rules use one width W for both (2 on class 1, else 1)
// and count a glyph group byte on every class but 0.
struct LayoutWidths {
    std::size_t x = 1;
    std::size_t y = 1;
    bool glyphGroups = false;

    std::size_t Of(FieldKind kind) const {
        return kind == FieldKind::X ? x : kind == FieldKind::Y ? y : FieldBytes(kind, 0);
    }
};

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
                                             const LayoutWidths& widths, bool& known) {
    known = true;
    const std::span<const FieldEntry> fields = d.fields;
    std::uint64_t at = d.key.Size();
    std::uint64_t glyphBytes = 8, width = 0, height = 0, size = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldEntry& field = fields[i];
        const std::size_t bytes = widths.Of(field.kind);
        const auto value = [&]() { return ValueAt(f, static_cast<std::size_t>(at), bytes); };
        switch (field.role) {
        case FieldRole::GlyphGroup:
            if (widths.glyphGroups)
                at += bytes;
            continue;
        case FieldRole::GlyphSize: {
            if (!widths.glyphGroups)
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
            for (const FieldEntry& repeated : fields.subspan(i + 1, field.arg))
                each += widths.Of(repeated.kind);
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
    const std::uint64_t pair = static_cast<std::uint64_t>(CoordinateBytes(Axis::X, deviceClass)) +
                               static_cast<std::uint64_t>(CoordinateBytes(Axis::Y, deviceClass));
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
    const LayoutWidths widths{static_cast<std::size_t>(CoordinateBytes(Axis::X, deviceClass)),
                              static_cast<std::size_t>(CoordinateBytes(Axis::Y, deviceClass)),
                              HasGlyphGroups(deviceClass)};
    if (known)
        length = DescribedLength(fields, *d, widths, known);
    if (!known)
        return op == '@' ? Unhandled("@", bytes[1]) : Unhandled("", op);
    return Measured(length, bytes.size());
}

// Where the script table cuts differently from the layouts the panels send: "$" always
// as four bytes, "e" as 11, "Z" as 2, "u" as 5, "D" by class alone, and "I" with its
// size always read as words on the classes other than 0. Nothing where the layouts hold.
std::optional<CommandLengthResult> ScriptOnlyLength(const Fields& f, std::span<const Byte> bytes,
                                                    int deviceClass, std::uint64_t pair) {
    std::optional<std::uint64_t> length;
    switch (bytes[0]) {
    case '$':
        length = 4;
        break;
    case 'e':
        length = 11;
        break;
    case 'Z':
        length = 2;
        break;
    case 'u':
        length = 5;
        break;
    case 'D':
        length = deviceClass != 0 ? 9 : 6;
        break;
    case 'I': {
        // x, y, width, height, a colour-mode byte, then two bytes per pixel.
        const auto width = deviceClass != 0 ? f.Word(5) : f.At(3);
        const auto height = deviceClass != 0 ? f.Word(7) : f.At(4);
        if (width && height)
            length = *width * *height * 2 + 2 * pair + 2;
        break;
    }
    default:
        return std::nullopt;
    }
    return Measured(length, bytes.size());
}

CommandLengthResult ScriptLength(std::span<const Byte> bytes, int deviceClass) {
    const Byte op = bytes[0];
    if (op == '@' && bytes.size() < 2)
        return {Kind::NeedMore, 0, {}};
    const auto width = static_cast<std::size_t>(CoordinateBytes(Axis::Y, deviceClass));
    const Fields fields(bytes);
    if (auto length = ScriptOnlyLength(fields, bytes, deviceClass, 2 * width))
        return *length;
    const std::optional<OpcodeKey> key = KeyOf(bytes);
    const CommandDescription* d = key ? FindDescription(*key) : nullptr;
    bool known = d && d->hasLayout;
    std::optional<std::uint64_t> length;
    if (known)
        length = DescribedLength(fields, *d, {width, width, deviceClass != 0}, known);
    if (!known)
        return op == '@' ? Unhandled("@", bytes[1]) : Unhandled("", op);
    return Measured(length, bytes.size());
}

} // namespace

CommandLengthResult CommandLength(std::span<const Byte> bytes, int deviceClass, LengthRules rules,
                                  bool newImageFormat) {
    if (bytes.empty())
        return {Kind::NeedMore, 0, {}};
    if (rules == LengthRules::Script)
        return ScriptLength(bytes, deviceClass);
    return SentLength(bytes, deviceClass, rules == LengthRules::Module, newImageFormat);
}

} // namespace q7
