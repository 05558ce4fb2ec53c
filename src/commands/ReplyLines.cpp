/*
 * Turns the raw bytes of a reply into one line of text for the log. Each reply formatter tests the
 * length before it reads the bytes, so a short, long or empty reply still gives a readable line.
 * The bus label works from a plain number instead.
 */
#include "commands/ReplyLines.h"

#include <cstdio>

namespace q7 {
namespace {

std::string UpperHexPair(Byte b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[b >> 4], kHex[b & 0x0F]};
}

std::string JoinedHex(std::span<const Byte> bytes) {
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            line.push_back(',');
        line += UpperHexPair(bytes[i]);
    }
    return line;
}

std::string UnexpectedLine(std::span<const Byte> reply) {
    return "Unexpected response <" + HexOfBytes(reply) + ">";
}

} // namespace

std::string TouchReplyLine(std::span<const Byte> reply) {
    if (reply.empty())
        return "<No response>";
    if (reply.size() != 4)
        return UnexpectedLine(reply);
    // The high byte comes first, so 0x01 0x2C gives 1 * 256 + 44 = 300.
    const int x = reply[0] * 256 + reply[1];
    const int y = reply[2] * 256 + reply[3];
    return std::to_string(x) + " x " + std::to_string(y);
}

std::string ReadPixelReplyLine(std::span<const Byte> reply) {
    if (reply.empty())
        return "<No response>";
    if (reply.size() != 2)
        return UnexpectedLine(reply);
    return JoinedHex(reply);
}

std::string PointerCoordinatesLine(std::span<const Byte> reply) {
    if (reply.size() != 3)
        return "Length= " + std::to_string(reply.size()) + " Incorrect";
    return JoinedHex(reply);
}

std::string BusByteLabel(int busByte) {
    char text[8];
    // The mask bounds the text to four characters and a terminator: 0x1FF prints as 0xff.
    std::snprintf(text, sizeof text, "0x%2.2x", busByte & 0xFF);
    return text;
}

} // namespace q7
