#pragma once
// The module's 16-bit colour (5-6-5) and the PC's 24-bit colour.

#include <cstdint>

namespace q7 {

using Rgb565 = std::uint16_t;

struct PcColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const PcColor&, const PcColor&) = default;
};

constexpr Rgb565 ColorToRgb565(PcColor c) {
    return static_cast<Rgb565>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// The low bits stay zero: device white 0xFFFF becomes (248, 252, 248).
constexpr PcColor Rgb565ToColor(Rgb565 v) {
    return PcColor{static_cast<std::uint8_t>(((v >> 11) & 0x1F) << 3),
                   static_cast<std::uint8_t>(((v >> 5) & 0x3F) << 2),
                   static_cast<std::uint8_t>((v & 0x1F) << 3)};
}

} // namespace q7
