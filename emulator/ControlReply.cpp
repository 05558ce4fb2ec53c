/*
 * Builds one reply as a single JSON line. Set collects members in the sorted map, and Text walks
 * that map once, quoting names with ReplyQuote and passing values to Append. Strings take the same
 * ReplyQuote path, so names and text values follow one escaping rule.
 */
#include "ControlReply.h"

#include <cstdint>
#include <cstdio>

namespace q7emu {
namespace {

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
        // The text starts as "{", one character long, so the comma goes before the second and
        // later members only.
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
            // A length of 0 marks a byte that starts no valid sequence; only that byte is replaced
            // and the scan resumes at the next one.
            const std::size_t n = q7::Utf8SequenceLength(text, i);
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
