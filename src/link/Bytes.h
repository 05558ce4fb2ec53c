#pragma once
// The byte form of commands and the parameter encoders. Words go high byte first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

using Byte = std::uint8_t;
using ByteString = std::vector<Byte>;
// One command: opcode (or "@"/"$" and a sub-opcode) then its parameters; no framing.
using CommandBytes = ByteString;

// The largest values a byte and a word field carry; a field's spin stops there, since
// anything above goes out as its low bits (65536 as 00 00).
inline constexpr int kByteMax = 255;
inline constexpr int kWordMax = 65535;

// Low 8 bits of the value.
ByteString EncodeByte(long value);
// High byte = low 8 bits of (value / 256, truncated toward zero), then the low 8 bits.
ByteString EncodeWord(long value);
// Coordinates: a word for device classes 1, 2 and 4, else a byte.
ByteString EncodeX(long value, int deviceClass);
// A word only for device class 1.
ByteString EncodeY(long value, int deviceClass);

// Upper-case hex, one blank between bytes, empty for no bytes.
std::string HexOfBytes(std::span<const Byte> bytes);
// "43 00 00 08 00 1F", "430000", "0x43,0x00": pairs of hex digits, blanks, commas and
// 0x prefixes allowed. Empty on anything else (and for no bytes at all).
std::optional<ByteString> ParseHexBytes(const std::string& text);

// 0 to 15 for a hex digit of either case, -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Small helpers for builders: append an encoding or a zero-terminated text.
inline void Append(ByteString& to, const ByteString& part) {
    to.insert(to.end(), part.begin(), part.end());
}
void AppendText(ByteString& to, std::string_view text);

// Low byte first, as the PC file formats (BMP, WAV) store their numbers.
inline void AppendLe16(ByteString& to, unsigned value) {
    to.push_back(static_cast<Byte>(value & 0xFF));
    to.push_back(static_cast<Byte>((value >> 8) & 0xFF));
}
inline void AppendLe32(ByteString& to, std::uint32_t value) {
    AppendLe16(to, value & 0xFFFF);
    AppendLe16(to, value >> 16);
}

} // namespace q7
