/*
 * Turns BDF text into a SourceFont and prints a SourceFont back as BDF text. ReadBdf draws trimmed
 * lines from one Lines cursor and lends that same cursor to ReadProperties, ReadGlyph and, through
 * it, ReadBitmap, so a helper that succeeds leaves the cursor just past the section it consumed.
 * The helpers return a message, empty on success, and ReadBdf puts the number of the last line
 * read in front of it. WriteBdf computes the bounding box, the scalable widths and the counts
 * afresh from the glyphs and properties it is given.
 */
#include "BdfFont.h"

#include "link/Bytes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace q7 {

namespace {

// Bounds either side of a glyph box before ReadBitmap allocates rows from it; without the limit a
// single BBX line could request an enormous buffer.
constexpr int kMaxGlyphSide = 1024;

// The result is a view into the caller's text, not a copy. A carriage return is dropped only at
// the end, which lets files with CRLF line ends read like those with plain newlines.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A run of blanks counts as one separator, so no word is empty and a blank line gives an empty
// vector. "BBX 8  16 0 -4" gives five words despite the double space. The words are views into s
// and must not outlive it.
std::vector<std::string_view> Split(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            ++j;
        // j equals i only when trailing blanks ran to the end of the string, and then there is no
        // word to add.
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole string must be one decimal number: "-4" passes, while "", "+5" and "12a" fail. On
// failure out may already have changed ("12a" stores 12), so callers that care must test the
// result.
bool ToInt(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && p == s.data() + s.size();
}

// Line source that counts lines for the messages.
class Lines {
  public:
    explicit Lines(std::string_view text) : m_text(text) {}
    // Hands out views into the text given to the constructor, so that text must outlive them. A
    // last line without a newline is still returned, and a newline at the very end does not
    // produce an extra empty line.
    bool Next(std::string_view& line) {
        if (m_pos >= m_text.size())
            return false;
        std::size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = Trim(m_text.substr(m_pos, end - m_pos));
        // For a last line without a newline this lands one past the size, which the >= test above
        // takes as the end.
        m_pos = end + 1;
        ++m_number;
        return true;
    }
    // The number of the line last returned, counted from 1; it is 0 before the first call.
    int Number() const { return m_number; }

  private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_number = 0;
};

// The lines after STARTPROPERTIES up to ENDPROPERTIES. Returns what is wrong, or "".
std::string ReadProperties(Lines& lines, std::vector<FontProperty>& properties) {
    std::string_view line;
    while (true) {
        if (!lines.Next(line))
            return "the file ends inside the properties";
        if (line == "ENDPROPERTIES")
            return {};
        if (line.empty() || line.starts_with("COMMENT"))
            continue;
        // The name ends at the first blank. Without a blank, gap is npos, so the name takes the
        // whole line and the value is empty.
        const std::size_t gap = line.find_first_of(" \t");
        FontProperty p;
        p.name = std::string(line.substr(0, gap));
        std::string_view value =
            gap == std::string_view::npos ? std::string_view{} : Trim(line.substr(gap));
        if (value.starts_with('"')) {
            // The length test matters because a lone quote would otherwise serve as both the
            // opening and the closing one.
            if (value.size() < 2 || value.back() != '"')
                return "unterminated string in property " + p.name;
            p.isString = true;
            std::string_view inner = value.substr(1, value.size() - 2);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                p.value += inner[i];
                // A doubled quote inside a string stands for one: the first was just added, so the
                // second is stepped over. The inner text a""b becomes a"b.
                if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
                    ++i;
            }
        } else {
            p.value = std::string(value);
        }
        properties.push_back(p);
    }
}

// The rows after BITMAP, one hex line per row of the glyph's box (BBX already read and
// bounded by kMaxGlyphSide, so the sizes below are small). Returns what is wrong, or "".
std::string ReadBitmap(Lines& lines, SourceGlyph& glyph) {
    const auto bpr = static_cast<std::size_t>(glyph.BytesPerRow());
    const auto height = static_cast<std::size_t>(glyph.boxHeight);
    glyph.rows.assign(bpr * height, 0);
    std::string_view line;
    for (std::size_t row = 0; row < height; ++row) {
        if (!lines.Next(line))
            return "the file ends inside the bitmap of " + glyph.name;
        // Two hex digits make a byte, so a row of two bytes needs four digits. Digits beyond that
        // are ignored.
        if (line.size() < 2 * bpr)
            return "bitmap row of " + glyph.name + " is too short";
        for (std::size_t b = 0; b < bpr; ++b) {
            const int hi = HexDigitValue(line[2 * b]);
            const int lo = HexDigitValue(line[2 * b + 1]);
            if (hi < 0 || lo < 0)
                return "bitmap row of " + glyph.name + " is not hex";
            glyph.rows[row * bpr + b] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        // Clears the bits to the right of the box in the last byte of the row. For width 12 the
        // shift is 8 - 4 = 4 and the mask is 0xF0. A width divisible by 8 has no spare bits, and
        // there a shift by 8 would wipe the whole last byte.
        if (glyph.boxWidth % 8 != 0)
            glyph.rows[row * bpr + bpr - 1] &=
                static_cast<std::uint8_t>(0xFFu << (8 - glyph.boxWidth % 8));
    }
    return {};
}

// The lines of one glyph after STARTCHAR up to ENDCHAR. encoding is -1 unless the glyph
// names one. Returns what is wrong, or "".
std::string ReadGlyph(Lines& lines, SourceGlyph& glyph, int& encoding) {
    // ReadBitmap sizes the rows from the box, so BITMAP is refused until a BBX line has been
    // accepted.
    bool haveBox = false;
    std::string_view line;
    while (true) {
        if (!lines.Next(line))
            return "the file ends inside character " + glyph.name;
        auto w = Split(line);
        // The empty test comes first because w[0] does not exist on a blank line. Keywords without
        // a branch below are passed over.
        if (w.empty() || w[0] == "COMMENT")
            continue;
        if (w[0] == "ENCODING") {
            if (w.size() < 2 || !ToInt(w[1], encoding))
                return "ENCODING needs a number";
            // "-1 n" gives a code outside the standard encoding; use it when present.
            if (encoding < 0 && w.size() >= 3 && !ToInt(w[2], encoding))
                return "ENCODING needs a number";
        } else if (w[0] == "DWIDTH") {
            if (w.size() < 2 || !ToInt(w[1], glyph.advance))
                return "DWIDTH needs a number";
        } else if (w[0] == "BBX") {
            if (w.size() != 5 || !ToInt(w[1], glyph.boxWidth) || !ToInt(w[2], glyph.boxHeight) ||
                !ToInt(w[3], glyph.boxX) || !ToInt(w[4], glyph.boxY))
                return "BBX needs four numbers";
            // Only the sides are checked here; boxX and boxY are offsets from the origin and may
            // well be negative.
            if (glyph.boxWidth < 0 || glyph.boxHeight < 0 || glyph.boxWidth > kMaxGlyphSide ||
                glyph.boxHeight > kMaxGlyphSide)
                return "BBX of " + glyph.name + " is out of range";
            haveBox = true;
        } else if (w[0] == "BITMAP") {
            if (!haveBox)
                return "BITMAP before BBX in " + glyph.name;
            // ReadBitmap consumes exactly one line per row of the box, so the loop resumes at the
            // line after the last row.
            if (std::string what = ReadBitmap(lines, glyph); !what.empty())
                return what;
        } else if (w[0] == "ENDCHAR") {
            return {};
        }
    }
}

// The reverse of the string handling in ReadProperties: a quote in the value is doubled, so the
// text reads back unchanged.
std::string Quote(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    return out + "\"";
}

} // namespace

// Examines at most the first 64 bytes. Leading spaces and tabs are tolerated, but a leading
// newline is not, because Trim leaves it in place.
bool LooksLikeBdf(std::string_view text) {
    return Trim(text.substr(0, std::min<std::size_t>(text.size(), 64))).starts_with("STARTFONT");
}

Parsed<SourceFont> ReadBdf(std::string_view text) {
    using Result = Parsed<SourceFont>;
    Lines lines(text);
    // Holds the cursor by reference, so the message carries the line reached at the time of the
    // failure, including lines a helper has read.
    auto fail = [&](const std::string& what) {
        return Result::Fail("BDF line " + std::to_string(lines.Number()) + ": " + what);
    };

    SourceFont font;
    std::string_view line;
    bool started = false;
    bool ended = false;
    int boundsHeight = 0;
    int boundsY = 0;
    bool haveBounds = false;

    // ended is tested before Next, so nothing after ENDFONT is read.
    while (!ended && lines.Next(line)) {
        if (line.empty() || line.starts_with("COMMENT"))
            continue;
        auto words = Split(line);
        // The line is trimmed and not empty here, so there is at least one word.
        const std::string_view key = words[0];
        if (!started) {
            if (key != "STARTFONT")
                return fail("a BDF file starts with STARTFONT");
            started = true;
            continue;
        }
        if (key == "FONT") {
            // Takes the rest of the line after the four letters of the key, since a font name may
            // contain spaces.
            font.name = std::string(Trim(line.substr(4)));
        } else if (key == "FONTBOUNDINGBOX") {
            // The width is parsed only to validate it. The height and the y offset are kept as a
            // fallback for the ascent and descent.
            int w = 0;
            if (words.size() != 5 || !ToInt(words[1], w) || !ToInt(words[2], boundsHeight) ||
                !ToInt(words[4], boundsY))
                return fail("FONTBOUNDINGBOX needs four numbers");
            haveBounds = true;
        } else if (key == "STARTPROPERTIES") {
            int count = 0;
            // The count has to be a number but does not steer the reading; ENDPROPERTIES ends the
            // section.
            if (words.size() != 2 || !ToInt(words[1], count) || count < 0)
                return fail("STARTPROPERTIES needs a count");
            if (std::string what = ReadProperties(lines, font.properties); !what.empty())
                return fail(what);
        } else if (key == "STARTCHAR") {
            SourceGlyph glyph;
            glyph.name = std::string(Trim(line.substr(9)));
            int encoding = -1;
            if (std::string what = ReadGlyph(lines, glyph, encoding); !what.empty())
                return fail(what);
            // A glyph without a code is parsed, so its errors still count, and then dropped. When
            // two glyphs share a code, the later one replaces the earlier.
            if (encoding >= 0)
                font.glyphs[encoding] = std::move(glyph);
        } else if (key == "ENDFONT") {
            ended = true;
        }
    }
    if (!started)
        return Result::Fail("not a BDF font (no STARTFONT line)");
    if (!ended)
        return fail("the file ends without ENDFONT");

    auto intProperty = [&](const char* name, int& out) {
        auto v = font.Property(name);
        return v && ToInt(*v, out);
    };
    // Unless both properties are present and numeric, both values come from the bounding box, so
    // that the two always belong together.
    if (!intProperty("FONT_ASCENT", font.ascent) || !intProperty("FONT_DESCENT", font.descent)) {
        if (!haveBounds)
            return Result::Fail("BDF font gives neither FONT_ASCENT/FONT_DESCENT nor "
                                "FONTBOUNDINGBOX");
        // The box reaches from boundsY up to boundsY + boundsHeight. A height of 16 with y offset
        // -4 gives ascent 12 and descent 4.
        font.ascent = boundsHeight + boundsY;
        font.descent = -boundsY;
    }
    return Result::Ok(std::move(font));
}

std::string WriteBdf(const SourceFont& font, const std::vector<std::string>& comments) {
    std::ostringstream out;
    int pixelSize = font.ascent + font.descent;
    if (auto v = font.Property("PIXEL_SIZE"))
        ToInt(*v, pixelSize);
    // pixelSize divides the advance below, so it must be at least 1.
    if (pixelSize <= 0)
        pixelSize = 1;

    // The union of the glyph boxes. It starts from the first glyph rather than from zero, which
    // would stretch it to the origin. A font without glyphs keeps four zeros.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto& [code, g] : font.glyphs) {
        if (first) {
            minX = g.boxX;
            minY = g.boxY;
            maxX = g.boxX + g.boxWidth;
            maxY = g.boxY + g.boxHeight;
            first = false;
        }
        minX = std::min(minX, g.boxX);
        minY = std::min(minY, g.boxY);
        maxX = std::max(maxX, g.boxX + g.boxWidth);
        maxY = std::max(maxY, g.boxY + g.boxHeight);
    }

    out << "STARTFONT 2.1\n";
    for (const auto& c : comments)
        out << "COMMENT " << c << "\n";
    out << "FONT " << font.name << "\n";
    out << "SIZE " << pixelSize << " 75 75\n";
    out << "FONTBOUNDINGBOX " << (maxX - minX) << ' ' << (maxY - minY) << ' ' << minX << ' ' << minY
        << "\n";

    std::vector<FontProperty> props = font.properties;
    // Adds a property only when no entry has that name; an existing entry keeps its own text. Both
    // calls must come before the count is written.
    auto ensure = [&](const char* name, int value) {
        for (const auto& p : props)
            if (p.name == name)
                return;
        props.push_back({name, std::to_string(value), false});
    };
    ensure("FONT_ASCENT", font.ascent);
    ensure("FONT_DESCENT", font.descent);
    out << "STARTPROPERTIES " << props.size() << "\n";
    for (const auto& p : props)
        out << p.name << ' ' << (p.isString ? Quote(p.value) : p.value) << "\n";
    out << "ENDPROPERTIES\n";

    out << "CHARS " << font.glyphs.size() << "\n";
    char hex[3];
    for (const auto& [code, g] : font.glyphs) {
        // Sixteen bytes hold "char", the longest int with its sign (11 characters) and the
        // terminator. A nameless glyph with code 65 becomes char65.
        char fallback[16];
        std::snprintf(fallback, sizeof fallback, "char%d", code);
        out << "STARTCHAR " << (g.name.empty() ? std::string(fallback) : g.name) << "\n";
        out << "ENCODING " << code << "\n";
        // The scalable width is in thousandths of the pixel size: an advance of 8 at size 16 gives
        // 500.
        out << "SWIDTH " << g.advance * 1000 / pixelSize << " 0\n";
        out << "DWIDTH " << g.advance << " 0\n";
        out << "BBX " << g.boxWidth << ' ' << g.boxHeight << ' ' << g.boxX << ' ' << g.boxY << "\n";
        out << "BITMAP\n";
        const auto bpr = static_cast<std::size_t>(std::max(0, g.BytesPerRow()));
        for (int row = 0; row < g.boxHeight; ++row) {
            for (std::size_t b = 0; b < bpr; ++b) {
                const std::size_t i = static_cast<std::size_t>(row) * bpr + b;
                // Bytes absent from g.rows print as 00, so a glyph with too little data still gets
                // rows of full length.
                std::snprintf(hex, sizeof hex, "%02X", i < g.rows.size() ? g.rows[i] : 0);
                out << hex;
            }
            out << "\n";
        }
        out << "ENDCHAR\n";
    }
    out << "ENDFONT\n";
    return out.str();
}

} // namespace q7
