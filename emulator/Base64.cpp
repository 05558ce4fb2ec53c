/*
 * Encodes three bytes at a time as four six-bit digits, then pads a tail of one or two bytes;
 * empty input gives an empty string.
 */
#include "Base64.h"

namespace q7emu {

std::string Base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups, the exact final length: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One or two bytes left: two or three digits and the padding to four.
    if (const std::size_t left = bytes.size() - i; left > 0) {
        // The missing bytes count as zero bits: a lone 0x4D gives digits 19 and 16, "TQ==".
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (left == 2)
            v |= std::uint32_t{bytes[i + 1]} << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace q7emu
