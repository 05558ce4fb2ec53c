/*
 * Builds the tokens of the script text form: labels, numbers, colours, quoted texts and hex runs.
 * The functions keep no state and need no order of calls; each one returns a new string built from
 * its argument alone.
 */
#include "script/ScriptText.h"

#include <cstdio>

namespace q7 {

std::string LabelName(long address) {
    return "L" + std::to_string(address);
}

std::string CharLiteral(Byte value) {
    // The strict lower bound keeps the blank out: 65 gives 'A' in quotes, while 32 and 39 (the
    // quote) come out as plain numbers.
    if (value > 0x20 && value < 0x7F && value != '\'' && value != '\\')
        return std::string{'\'', static_cast<char>(value), '\''};
    return std::to_string(value);
}

std::string ColorLiteral(Rgb565 value) {
    char text[8];
    std::snprintf(text, sizeof text, "#%04X", static_cast<unsigned>(value));
    return text;
}

std::string TextLiteral(std::span<const Byte> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (Byte b : bytes) {
        if (b == '"' || b == '\\') {
            text += '\\';
            text += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            text += static_cast<char>(b);
        } else {
            // Two digits are written even for small values, which fixes the escape's length: the
            // bytes 0A 42 become \x0AB.
            text += "\\x";
            text += kHex[b >> 4];
            text += kHex[b & 0x0F];
        }
    }
    text += '"';
    return text;
}

std::string BlobLiteral(std::span<const Byte> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The dash keeps an empty run visible as a token of its own.
    if (bytes.empty())
        return "-";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (Byte b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

} // namespace q7
