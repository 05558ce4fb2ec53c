#include "ControlReply.h"

#include <cstdint>
#include <cstdio>

namespace q7emu {
namespace {

// Length of a valid UTF-8 sequence at text[i] (no overlong forms, no surrogates,
// nothing above U+10FFFF), else 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void Append(std::string& out, const q7::JsonValue& value) {
    // Replies carry strings, numbers and flags; the rest is written as the reader's
    // writer would.
    if (value.IsString())
        out += ReplyQuote(value.AsString());
    else
        out += q7::WriteJson(value);
}

} // namespace

ControlReply& ControlReply::Set(const std::string& name, q7::JsonValue value) {
    m_members[name] = std::move(value);
    return *this;
}

std::string ControlReply::Text() const {
    std::string out = "{";
    for (const auto& [name, value] : m_members) {
        if (out.size() > 1)
            out += ',';
        out += ReplyQuote(name);
        out += ':';
        Append(out, value);
    }
    out += '}';
    return out;
}

std::string ReplyQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            const std::size_t n = Utf8Length(text, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        ++i;
        out += '\\';
        switch (c) {
        case '"':
        case '\\':
            out += static_cast<char>(c);
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default: {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "u%04x", c);
            out += buffer;
        }
        }
    }
    out += '"';
    return out;
}

} // namespace q7emu
