#include "json/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace q7 {

JsonValue JsonValue::Array(JsonArray items) {
    JsonValue v;
    v.m_kind = Kind::Array;
    v.m_items = std::move(items);
    return v;
}

JsonValue JsonValue::Object(std::vector<JsonMember> members) {
    JsonValue v;
    v.m_kind = Kind::Object;
    v.m_members = std::move(members);
    return v;
}

const JsonValue* JsonValue::Find(std::string_view name) const {
    if (m_kind != Kind::Object)
        return nullptr;
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
        if (it->first == name)
            return &it->second;
    return nullptr;
}

JsonValue& JsonValue::Set(std::string name, JsonValue value) {
    if (m_kind == Kind::Null)
        m_kind = Kind::Object;
    m_members.emplace_back(std::move(name), std::move(value));
    return *this;
}

JsonValue& JsonValue::Push(JsonValue value) {
    if (m_kind == Kind::Null)
        m_kind = Kind::Array;
    m_items.push_back(std::move(value));
    return *this;
}

std::optional<std::string> JsonValue::StringMember(std::string_view name) const {
    const JsonValue* v = Find(name);
    if (!v || !v->IsString())
        return std::nullopt;
    return v->AsString();
}

std::optional<long long> JsonValue::IntegerMember(std::string_view name, long long min,
                                                  long long max) const {
    const JsonValue* v = Find(name);
    if (!v || !v->IsNumber())
        return std::nullopt;
    const double n = v->AsNumber();
    if (!(n >= static_cast<double>(min) && n <= static_cast<double>(max)) || std::floor(n) != n)
        return std::nullopt;
    return static_cast<long long>(n);
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case JsonValue::Kind::Null:
        return true;
    case JsonValue::Kind::Bool:
        return a.m_bool == b.m_bool;
    case JsonValue::Kind::Number:
        return a.m_number == b.m_number;
    case JsonValue::Kind::String:
        return a.m_string == b.m_string;
    case JsonValue::Kind::Array:
        return a.m_items == b.m_items;
    case JsonValue::Kind::Object:
        return a.m_members == b.m_members;
    }
    return false;
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Reader {
  public:
    Reader(std::string_view text, int maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    JsonParse Run() {
        JsonValue v;
        SkipSpace();
        if (!Value(v, 0))
            return {std::nullopt, m_error};
        SkipSpace();
        if (m_at != m_text.size()) {
            Error("end of input");
            return {std::nullopt, m_error};
        }
        return {std::move(v), {}};
    }

  private:
    bool Error(std::string_view expected) {
        if (m_error.empty())
            m_error = "at byte " + std::to_string(m_at) + ": expected " + std::string(expected);
        return false;
    }
    bool AtEnd() const { return m_at >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_at;
    }
    bool Literal(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word)
            return Error("a value");
        m_at += word.size();
        return true;
    }

    bool Value(JsonValue& out, int depth) {
        switch (Peek()) {
        case '{':
            return Object(out, depth + 1);
        case '[':
            return Array(out, depth + 1);
        case '"': {
            std::string s;
            if (!String(s))
                return false;
            out = JsonValue(std::move(s));
            return true;
        }
        case 't':
            out = JsonValue(true);
            return Literal("true");
        case 'f':
            out = JsonValue(false);
            return Literal("false");
        case 'n':
            out = JsonValue(nullptr);
            return Literal("null");
        default:
            return Number(out);
        }
    }

    bool Array(JsonValue& out, int depth) {
        if (depth > m_maxDepth)
            return Error("nesting no deeper than " + std::to_string(m_maxDepth));
        ++m_at; // '['
        out = JsonValue::Array();
        SkipSpace();
        if (Peek() == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipSpace();
            JsonValue item;
            if (!Value(item, depth))
                return false;
            out.Push(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            if (Peek() == ']') {
                ++m_at;
                return true;
            }
            return Error("',' or ']'");
        }
    }

    bool Object(JsonValue& out, int depth) {
        if (depth > m_maxDepth)
            return Error("nesting no deeper than " + std::to_string(m_maxDepth));
        ++m_at; // '{'
        out = JsonValue::Object();
        SkipSpace();
        if (Peek() == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"')
                return Error("a member name in quotes");
            std::string name;
            if (!String(name))
                return false;
            SkipSpace();
            if (Peek() != ':')
                return Error("':'");
            ++m_at;
            SkipSpace();
            JsonValue item;
            if (!Value(item, depth))
                return false;
            out.Set(std::move(name), std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            if (Peek() == '}') {
                ++m_at;
                return true;
            }
            return Error("',' or '}'");
        }
    }

    bool Hex4(std::uint32_t& out) {
        if (m_at + 4 > m_text.size())
            return Error("four hex digits");
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_at];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                return Error("four hex digits");
            out = out * 16 + static_cast<std::uint32_t>(d);
            ++m_at;
        }
        return true;
    }

    bool String(std::string& out) {
        ++m_at; // '"'
        for (;;) {
            if (AtEnd())
                return Error("'\"' to end the string");
            const char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return Error("no control character inside a string");
            if (c != '\\') {
                const std::size_t n = Utf8SequenceLength(m_text, m_at);
                if (n == 0)
                    return Error("valid UTF-8");
                out.append(m_text.substr(m_at, n));
                m_at += n;
                continue;
            }
            ++m_at;
            const char e = Peek();
            ++m_at;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (m_text.substr(m_at, 2) != "\\u")
                        return Error("the low half of a surrogate pair");
                    m_at += 2;
                    if (!Hex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Error("the low half of a surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Error("a high surrogate before a low one");
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                --m_at;
                return Error("an escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)");
            }
        }
    }

    bool Number(JsonValue& out) {
        const std::size_t start = m_at;
        auto digits = [&] {
            const std::size_t from = m_at;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
                ++m_at;
            return m_at - from;
        };
        if (Peek() == '-')
            ++m_at;
        if (Peek() == '0')
            ++m_at;
        else if (digits() == 0)
            return Error("a value");
        if (Peek() == '.') {
            ++m_at;
            if (digits() == 0)
                return Error("digits after '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            if (digits() == 0)
                return Error("digits of the exponent");
        }
        // The grammar is checked above; from_chars reads it whatever the locale.
        double value = 0.0;
        const char* first = m_text.data() + start;
        const auto [end, ec] = std::from_chars(first, m_text.data() + m_at, value);
        if (ec != std::errc() || end != m_text.data() + m_at || !std::isfinite(value)) {
            m_at = start;
            return Error("a number within range");
        }
        out = JsonValue(value);
        return true;
    }

    std::string_view m_text;
    int m_maxDepth;
    std::size_t m_at = 0;
    std::string m_error;
};

void Write(const JsonValue& v, std::string& out) {
    switch (v.GetKind()) {
    case JsonValue::Kind::Null:
        out += "null";
        return;
    case JsonValue::Kind::Bool:
        out += v.AsBool() ? "true" : "false";
        return;
    case JsonValue::Kind::Number: {
        const double n = v.AsNumber();
        if (!std::isfinite(n)) {
            out += "null";
        } else if (std::floor(n) == n && std::fabs(n) <= 9007199254740992.0) {
            out += std::to_string(static_cast<long long>(n));
        } else {
            // The shortest form that reads back as the same number, with a point
            // whatever the locale.
            char buffer[32];
            const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
            out.append(buffer, ec == std::errc() ? end : buffer);
        }
        return;
    }
    case JsonValue::Kind::String:
        out += JsonQuote(v.AsString());
        return;
    case JsonValue::Kind::Array: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : v.Items()) {
            if (!first)
                out += ',';
            first = false;
            Write(item, out);
        }
        out += ']';
        return;
    }
    case JsonValue::Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [name, item] : v.Members()) {
            if (!first)
                out += ',';
            first = false;
            out += JsonQuote(name);
            out += ':';
            Write(item, out);
        }
        out += '}';
        return;
    }
    }
}

} // namespace

JsonParse ParseJson(std::string_view text, int maxDepth) {
    return Reader(text, maxDepth).Run();
}

std::string WriteJson(const JsonValue& value) {
    std::string out;
    Write(value, out);
    return out;
}

std::string JsonQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            ++i;
        } else if (const std::size_t n = Utf8SequenceLength(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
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
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace q7
