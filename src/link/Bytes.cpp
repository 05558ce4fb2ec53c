#include "link/Bytes.h"

namespace q7 {

std::string HexOfBytes(std::span<const Byte> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Has to come before the size below, where 0 * 3 - 1 would wrap to a huge unsigned length.
    if (bytes.empty())
        return {};
    std::string text(bytes.size() * 3 - 1, ' ');
    char* out = text.data();
    for (std::size_t i = 0; i < bytes.size(); ++i, out += 3) {
        out[0] = digits[bytes[i] >> 4];
        out[1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

void AppendText(ByteString& to, std::string_view text) {
    to.insert(to.end(), text.begin(), text.end());
    to.push_back(0x00);
}

std::optional<ByteString> ParseHexBytes(const std::string& text) {
    ByteString bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        // Tested before the digit pair, since x is no hex digit: 0x43 skips two characters, then
        // reads 43.
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            i += 2;
            continue;
        }
        // A lone last digit fails the whole text, as does a pair split by a blank.
        if (i + 1 >= text.size())
            return std::nullopt;
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<Byte>(high * 16 + low));
        i += 2;
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace q7
