#pragma once
// How wide an x or y quantity is on the wire for a device class, and the check that a
// value fits its field before it is encoded: a value too wide keeps only its low bits
// and draws somewhere else (450 on a one-byte field arrives as 194).

#include "link/Bytes.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

// Which coordinate a quantity is sent as. Sizes and radii travel as the coordinate of
// their direction (a width as an x, a height or a circle's radius as a y).
enum class Axis { X, Y };

// Bytes of the field: x is a word on classes 1, 2 and 4, y on class 1 only; every
// other field is one byte.
constexpr int CoordinateBytes(Axis axis, int deviceClass) {
    if (axis == Axis::X)
        return deviceClass == 1 || deviceClass == 2 || deviceClass == 4 ? 2 : 1;
    return deviceClass == 1 ? 2 : 1;
}

// The bitmapped-character commands ("A", "D") carry a glyph group byte (8, 16 or 32
// pixels square) on classes 1 and 2 only.
constexpr bool HasGlyphGroups(int deviceClass) {
    return deviceClass == 1 || deviceClass == 2;
}

// The largest value the field carries: 255 or 65535.
constexpr long CoordinateMax(Axis axis, int deviceClass) {
    return CoordinateBytes(axis, deviceClass) == 2 ? kWordMax : kByteMax;
}

struct CoordinateField {
    std::string_view caption; // the field as the user sees it: "Start y", "Radius"
    long value;
    Axis axis;
};

// The message for the first field whose value is outside 0 to its maximum, naming the
// field and its range; nothing when every value fits.
inline std::optional<std::string> CoordinateRefusal(std::span<const CoordinateField> fields,
                                                    int deviceClass) {
    for (const CoordinateField& field : fields) {
        const long max = CoordinateMax(field.axis, deviceClass);
        if (field.value >= 0 && field.value <= max)
            continue;
        return "\"" + std::string(field.caption) + "\" must be from 0 to " + std::to_string(max) +
               " on this module, not " + std::to_string(field.value) + "; nothing was sent";
    }
    return std::nullopt;
}

inline std::optional<std::string> CoordinateRefusal(std::initializer_list<CoordinateField> fields,
                                                    int deviceClass) {
    return CoordinateRefusal(std::span<const CoordinateField>(fields.begin(), fields.size()),
                             deviceClass);
}

} // namespace q7
