#pragma once
// The card's CSD register as "Read CSD" shows it: one line per field with its label, in
// register order, and last the capacity in bytes.

#include "link/Bytes.h"
#include "link/Services.h"

#include <cstdint>
#include <string>
#include <vector>

namespace q7 {

inline constexpr std::size_t kCsdBytes = 16;

// The bits high .. low of the 16-byte register (byte 0 holds bits 127 to 120).
std::uint32_t CsdBits(const ByteString& csd, int high, int low);

// Capacity in bytes: version 0 (C_SIZE + 1) × 2^(C_SIZE_MULT + 2) × 2^READ_BL_LEN, any
// other (C_SIZE + 1) × 512 KiB.
std::uint64_t CsdCapacity(const ByteString& csd);

// "1.0ms", "25.0mbits/sec": the factor of bits 6-3 (0: 9999.99, shown "10000.0") times
// the unit's multiplier, one decimal with the locale's separator, then the unit text.
// The top bit is not part of either field and is ignored.
std::string AccessTimeText(std::uint8_t taac, NumberFormat& numbers);
std::string TransferRateText(std::uint8_t tranSpeed, NumberFormat& numbers);

// What "Read CSD" logs for a reply: the refusal line; or the hex line and
// "<Incorrect response>" for a register that is not 16 bytes; or the hex line and one
// line per field.
std::vector<std::string> CsdLines(const ByteString& reply, NumberFormat& numbers);

} // namespace q7
