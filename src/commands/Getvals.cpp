/*
 * Turns an edit line into 32-bit integers, all or nothing. getvals cuts the trimmed line at
 * blanks, ParseToken picks hex or decimal by the token's prefix, and the first token that fails
 * empties the list and sets the message instead. A caller can therefore tell failure by the
 * message being set.
 */
#include "commands/Getvals.h"

#include "link/Bytes.h"

#include <limits>

namespace q7 {
namespace {

// Blanks and control characters, as the edit line's trimming removes them.
bool IsTrimmed(char c) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative and
    // count as a blank.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    // Eight hex digits fill 32 bits exactly, so the multiplication by 16 below cannot push one
    // out.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view token) {
    bool negative = false;
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
        negative = token.front() == '-';
        token.remove_prefix(1);
    }
    if (token.empty())
        return std::nullopt;
    // Accumulate as a magnitude so that -2147483648 is still accepted.
    std::int64_t magnitude = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so a long run of digits stops here well before the 64-bit sum
        // could overflow.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Only a positive 2147483648 can still be caught here, as that magnitude is legal with a minus
    // alone.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseToken(std::string_view token) {
    if (token.starts_with("0x") || token.starts_with("0X"))
        return ParseHex(token.substr(2));
    if (token.starts_with('$') || token.starts_with('x') || token.starts_with('X'))
        return ParseHex(token.substr(1));
    return ParseDecimal(token);
}

} // namespace

std::string InvalidNumberMessage(std::string_view token) {
    return "Invalid number " + std::string(token);
}

GetvalsResult getvals(std::string_view text) {
    GetvalsResult result;
    std::string_view rest = Trim(text);
    while (true) {
        const std::size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        const auto value = ParseToken(token);
        if (!value) {
            result.values.clear();
            result.message = InvalidNumberMessage(token);
            return result;
        }
        result.values.push_back(*value);
        if (space == std::string_view::npos)
            return result;
        // Trimming swallows a run of blanks, so several blanks between two numbers give no empty
        // token.
        rest = Trim(rest.substr(space + 1));
        if (rest.empty())
            return result;
    }
}

} // namespace q7
