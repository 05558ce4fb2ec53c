#pragma once
// The byte form of the module's commands and the two encodings every field is made of.
// Words go high byte first.

#include <cstdint>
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

} // namespace q7
