#pragma once
// Parses a line of blank-separated numbers, as the glyph and tune edit lines hold them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q7 {

struct GetvalsResult {
    std::vector<std::int32_t> values;
    // "Invalid number " and the offending token; values is then empty.
    std::optional<std::string> message;
};

// Tokens are separated by one or more blanks. A token is an optional sign and decimal
// digits, or hex digits behind "$", "x", "X", "0x" or "0X" (up to eight digits, taken
// as the 32-bit pattern, so "$FFFFFFFF" is -1). An empty line fails on its empty first
// token, so it gives the message too.
GetvalsResult getvals(std::string_view text);

// The message text for a token that is not a number.
std::string InvalidNumberMessage(std::string_view token);

} // namespace q7
