#pragma once
// The byte form of commands and the parameter encoders. Words go high byte first.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

using Byte = std::uint8_t;
using ByteString = std::vector<Byte>;
// One command: opcode (or "@"/"$" and a sub-opcode) then its parameters; no framing.
using CommandBytes = ByteString;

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

// Small helpers for builders: append an encoding or a zero-terminated text.
inline void Append(ByteString& to, const ByteString& part) {
    to.insert(to.end(), part.begin(), part.end());
}
void AppendText(ByteString& to, std::string_view text);

} // namespace q7
