#include "script/CommandLayout.h"

#include "link/Coordinates.h"

#include <cstdio>
#include <string>

namespace q7 {
namespace {

using K = FieldKind;

bool IsPointerSub(Byte sub) {
    return sub == 'S' || sub == 'P' || sub == 'M' || sub == 'C' || sub == 'V';
}

// A visitor for HasLayout: asks nothing of anyone.
class NoFields : public FieldVisitor {
  public:
    std::uint64_t Field(FieldKind, std::string_view, std::uint64_t) override { return 0; }
    bool Stopped() const override { return true; }
};

void Point(FieldVisitor& v, const std::string& suffix = {}) {
    v.Field(K::X, "x" + suffix);
    v.Field(K::Y, "y" + suffix);
}

// The card commands after "@", in the layouts the length rules know.
bool ExtendedLayout(Byte sub, FieldVisitor& v) {
    switch (sub) {
    case 'A': // set address
    case 'O': // display object
    case 'P': // execute program
        v.Field(K::Long, "addr");
        return true;
    case 'C': // screen to card
        Point(v);
        v.Field(K::X, "width");
        v.Field(K::Y, "height");
        v.Field(K::Sector, "sector");
        return true;
    case 'D':
    case 'i':
    case 'r':
        return true;
    case 'I': // card to screen, the layout with its size and colour mode
        Point(v);
        v.Field(K::X, "width");
        v.Field(K::Y, "height");
        v.Field(K::Byte, "mode");
        v.Field(K::Sector, "sector");
        return true;
    case 'R':
        v.Field(K::Sector, "sector");
        return true;
    case 'V': // video, the layout without size
        Point(v);
        v.Field(K::Byte, "delay");
        v.Field(K::Sector, "sector");
        return true;
    case 'W':
        v.Field(K::Sector, "sector");
        v.Field(K::Blob, "data", 512);
        return true;
    case 'a':
    case 'l':
        v.Field(K::Byte, "mode");
        v.Field(K::Text, "name");
        return true;
    case 'c':
        Point(v);
        v.Field(K::X, "width");
        v.Field(K::Y, "height");
        v.Field(K::Text, "name");
        return true;
    case 'd':
    case 'e':
    case 'p':
        v.Field(K::Text, "name");
        return true;
    case 'm':
        v.Field(K::Text, "name");
        Point(v);
        v.Field(K::Long, "index");
        return true;
    case 't': {
        v.Field(K::Byte, "mode");
        v.Field(K::Text, "name");
        const std::uint64_t size = v.Field(K::Long, "size");
        v.Field(K::Blob, "data", size);
        return true;
    }
    case 'w':
        v.Field(K::Char, "char");
        return true;
    default:
        return false;
    }
}

bool PointerLayout(std::optional<Byte> sub, FieldVisitor& v) {
    if (!sub)
        return true; // a lone "$"
    switch (*sub) {
    case 'S':
        v.Field(K::Byte, "mode");
        v.Field(K::Byte, "value");
        return true;
    case 'P':
        v.Field(K::Byte, "mode");
        v.Field(K::Byte, "appearance");
        v.Field(K::Byte, "size");
        v.Field(K::Color, "color");
        return true;
    case 'M':
        Point(v);
        return true;
    case 'C':
    case 'V':
        return true;
    default:
        return false;
    }
}

// NOLINTNEXTLINE(readability-function-size): one case per opcode
bool Layout(const OpcodeKey& key, int deviceClass, FieldVisitor& v, std::string& problem) {
    if (key.opcode == '@')
        return key.sub && ExtendedLayout(*key.sub, v);
    if (key.opcode == '$')
        return PointerLayout(key.sub, v);
    if (key.sub)
        return false;
    switch (key.opcode) {
    case 0x07:
        v.Field(K::Word, "ms");
        return true;
    case 0x08:
        v.Field(K::Byte, "value");
        return true;
    case 0x09:
    case 0x0C:
    case 0x0F:
    case 0x10:
    case 'a':
    case 'E':
    case 'U':
    case 'z':
        return true;
    case 0x0A:
    case 0x0B:
        v.Field(K::Target, "to");
        return true;
    case 0x0D: // variable in the low nibble, operation in the high one
        v.Field(K::Byte, "code");
        v.Field(K::Word, "data");
        return true;
    case 0x0E:
        v.Field(K::Byte, "code");
        v.Field(K::Word, "data");
        v.Field(K::Target, "to");
        return true;
    case 0x11:
    case 0x12:
        v.Field(K::Byte, "var");
        v.Field(K::Long, "addr");
        return true;
    case 'A': {
        // The glyph group selects 8 x 8, 16 x 16 or 32 x 32 pixels where there are groups.
        std::uint64_t glyphBytes = 8;
        if (HasGlyphGroups(deviceClass)) {
            const std::uint64_t group = v.Field(K::Byte, "group");
            if (group > 2 && !v.Stopped()) {
                problem = "a glyph group of 0, 1 or 2";
                return true;
            }
            glyphBytes = group == 0 ? 8 : group == 1 ? 32 : 128;
        }
        v.Field(K::Byte, "char");
        v.Field(K::Blob, "glyph", glyphBytes);
        return true;
    }
    case 'B':
        v.Field(K::Color, "color");
        return true;
    case 'b':
        v.Field(K::Byte, "state");
        Point(v);
        v.Field(K::Color, "color");
        v.Field(K::Byte, "font");
        v.Field(K::Color, "textColor");
        v.Field(K::Byte, "magX");
        v.Field(K::Byte, "magY");
        v.Field(K::Text, "text");
        return true;
    case 'C':
        Point(v);
        v.Field(K::Y, "r");
        v.Field(K::Color, "color");
        return true;
    case 'c':
        Point(v);
        v.Field(K::X, "toX");
        v.Field(K::Y, "toY");
        v.Field(K::X, "width");
        v.Field(K::Y, "height");
        return true;
    case 'D':
        if (HasGlyphGroups(deviceClass))
            v.Field(K::Byte, "group");
        v.Field(K::Byte, "char");
        Point(v);
        v.Field(K::Color, "color");
        return true;
    case 'e':
        Point(v);
        v.Field(K::X, "rx");
        v.Field(K::Y, "ry");
        v.Field(K::Color, "color");
        return true;
    case 'F':
        v.Field(K::Byte, "font");
        return true;
    case 'i':
        v.Field(K::Byte, "pin");
        return true;
    case 'J':
    case 'o':
        v.Field(K::Byte, "mode");
        return true;
    case 'O':
        v.Field(K::Byte, "opaque");
        return true;
    case 'p':
        v.Field(K::Byte, "style");
        return true;
    case 'Q':
        v.Field(K::Byte, "speed");
        return true;
    case 'V':
    case 'W':
        v.Field(K::Byte, "value");
        return true;
    case 'v':
        v.Field(K::Byte, "volume");
        return true;
    case 'Z':
        v.Field(K::Byte, "flags");
        v.Field(K::Byte, "seconds");
        return true;
    case 'G':
        Point(v, "1");
        Point(v, "2");
        Point(v, "3");
        v.Field(K::Color, "color");
        return true;
    case 'g': {
        const std::uint64_t points = v.Field(K::Byte, "n");
        for (std::uint64_t i = 1; i <= points && !v.Stopped(); ++i)
            Point(v, std::to_string(i));
        v.Field(K::Color, "color");
        return true;
    }
    case 'I': {
        Point(v);
        const std::uint64_t width = v.Field(K::X, "width");
        const std::uint64_t height = v.Field(K::Y, "height");
        v.Field(K::Byte, "mode");
        v.Field(K::Blob, "pixels", width * height * 2);
        return true;
    }
    case 'j':
        v.Field(K::Byte, "mode");
        v.Field(K::Word, "ms");
        return true;
    case 'L':
    case 'r':
        Point(v, "1");
        Point(v, "2");
        v.Field(K::Color, "color");
        return true;
    case 'u':
        Point(v, "1");
        Point(v, "2");
        return true;
    case 'N':
        v.Field(K::Word, "note");
        v.Field(K::Word, "ms");
        return true;
    case 'n': {
        const std::uint64_t notes = v.Field(K::Byte, "n");
        for (std::uint64_t i = 1; i <= notes && !v.Stopped(); ++i) {
            v.Field(K::Word, "note" + std::to_string(i));
            v.Field(K::Word, "ms" + std::to_string(i));
        }
        return true;
    }
    case 'P':
        Point(v);
        v.Field(K::Color, "color");
        return true;
    case 'R':
        Point(v);
        return true;
    case 'S':
        Point(v);
        v.Field(K::Byte, "font");
        v.Field(K::Color, "color");
        v.Field(K::Byte, "magX");
        v.Field(K::Byte, "magY");
        v.Field(K::Text, "text");
        return true;
    case 's':
        v.Field(K::Byte, "column");
        v.Field(K::Byte, "row");
        v.Field(K::Byte, "font");
        v.Field(K::Color, "color");
        v.Field(K::Text, "text");
        return true;
    case 'T':
        v.Field(K::Char, "char");
        v.Field(K::Byte, "column");
        v.Field(K::Byte, "row");
        v.Field(K::Color, "color");
        return true;
    case 't':
        v.Field(K::Char, "char");
        Point(v);
        v.Field(K::Color, "color");
        v.Field(K::Byte, "magX");
        v.Field(K::Byte, "magY");
        return true;
    case 'w':
        v.Field(K::Word, "ms");
        return true;
    case 'X':
    case 'Y':
        v.Field(K::Byte, "sub");
        v.Field(K::Byte, "value");
        return true;
    case 'y':
        v.Field(K::Byte, "pin");
        v.Field(K::Byte, "value");
        return true;
    default:
        return false;
    }
}

} // namespace

std::size_t FieldBytes(FieldKind kind, int deviceClass) {
    switch (kind) {
    case K::Byte:
    case K::Char:
        return 1;
    case K::Word:
    case K::Color:
        return 2;
    case K::X:
        return static_cast<std::size_t>(CoordinateBytes(Axis::X, deviceClass));
    case K::Y:
        return static_cast<std::size_t>(CoordinateBytes(Axis::Y, deviceClass));
    case K::Long:
    case K::Target:
        return 4;
    case K::Sector:
        return 3;
    case K::Text:
    case K::Blob:
        break;
    }
    return 0;
}

std::optional<OpcodeKey> KeyOf(std::span<const Byte> bytes) {
    if (bytes.empty())
        return std::nullopt;
    OpcodeKey key{bytes[0], std::nullopt};
    if (key.opcode == '@') {
        if (bytes.size() < 2)
            return std::nullopt;
        key.sub = bytes[1];
    } else if (key.opcode == '$' && bytes.size() >= 2 && IsPointerSub(bytes[1])) {
        key.sub = bytes[1];
    }
    return key;
}

std::string Mnemonic(const OpcodeKey& key) {
    auto printable = [](Byte b) { return b > 0x20 && b < 0x7F; };
    std::string text;
    if (printable(key.opcode) && (!key.sub || printable(*key.sub))) {
        text.push_back(static_cast<char>(key.opcode));
        if (key.sub)
            text.push_back(static_cast<char>(*key.sub));
        return text;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", key.opcode);
    return hex;
}

std::optional<OpcodeKey> ParseMnemonic(std::string_view text) {
    if (text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const int high = HexDigitValue(text[2]);
        const int low = HexDigitValue(text[3]);
        if (high < 0 || low < 0)
            return std::nullopt;
        return OpcodeKey{static_cast<Byte>(high * 16 + low), std::nullopt};
    }
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    OpcodeKey key{static_cast<Byte>(text[0]), std::nullopt};
    if (text.size() == 2) {
        if (key.opcode != '@' && key.opcode != '$')
            return std::nullopt;
        key.sub = static_cast<Byte>(text[1]);
    } else if (key.opcode == '@') {
        return std::nullopt;
    }
    return key;
}

bool HasLayout(const OpcodeKey& key, int deviceClass) {
    NoFields none;
    std::string problem;
    return Layout(key, deviceClass, none, problem);
}

std::string VisitLayout(const OpcodeKey& key, int deviceClass, FieldVisitor& visitor) {
    std::string problem;
    if (!Layout(key, deviceClass, visitor, problem))
        return "no layout for " + Mnemonic(key);
    return problem;
}

} // namespace q7
