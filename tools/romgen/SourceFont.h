#pragma once
// A bitmap font as read from a PCF or BDF file, before it is fitted into a ROM font cell.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace q7 {

struct SourceGlyph {
    std::string name;
    int advance = 0; // horizontal advance in pixels
    // Bounding box of the bitmap; (boxX, boxY) is its lower-left corner relative to the
    // origin on the baseline, y pointing up, as in BDF.
    int boxWidth = 0;
    int boxHeight = 0;
    int boxX = 0;
    int boxY = 0;
    // boxHeight rows, top row first, each (boxWidth + 7) / 8 bytes, MSB = leftmost pixel.
    std::vector<std::uint8_t> rows;

    int BytesPerRow() const { return (boxWidth + 7) / 8; }
    // Box coordinates: column 0 left, row 0 top. False outside the box.
    bool Ink(int column, int row) const;
};

struct FontProperty {
    std::string name;
    std::string value;
    bool isString = false;
};

struct SourceFont {
    std::string name;                     // the font's XLFD name, empty when it has none
    int ascent = 0;                       // rows above the baseline
    int descent = 0;                      // rows below it
    std::vector<FontProperty> properties; // in file order
    std::map<int, SourceGlyph> glyphs;    // by code point

    std::optional<std::string> Property(const std::string& propertyName) const;
};

// A parse or conversion outcome: the value, or a message saying what is wrong with the input.
template <typename T> struct Parsed {
    std::optional<T> value;
    std::string error;

    static Parsed Ok(T v) { return Parsed{std::move(v), {}}; }
    static Parsed Fail(std::string message) { return Parsed{std::nullopt, std::move(message)}; }
    explicit operator bool() const { return value.has_value(); }
};

} // namespace q7
