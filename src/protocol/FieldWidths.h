#pragma once
// How wide an x or y quantity is on the wire for a device class, and which classes carry
// the glyph group byte: the one rule every encoder, decoder and length rule asks.

#include "protocol/WireBytes.h"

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

} // namespace q7
