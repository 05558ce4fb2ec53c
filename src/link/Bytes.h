#pragma once
// Hex text of bytes and the small appenders the builders and file writers use. The byte
// types and the field encoders are the protocol's (protocol/WireBytes.h, Encoders.h).

#include "protocol/Encoders.h"
#include "protocol/WireBytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace q7 {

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
