#pragma once
// A small JSON value with a reader and a writer: enough for JSON lines (one request or
// report per line), not a general document store. Objects keep their members in the
// order they were read or added; a repeated name keeps the last value for Find.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace q7 {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<std::string, JsonValue>;

class JsonValue {
  public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : m_kind(Kind::Bool), m_bool(b) {}
    JsonValue(double n) : m_kind(Kind::Number), m_number(n) {}
    JsonValue(int n) : JsonValue(static_cast<double>(n)) {}
    JsonValue(long n) : JsonValue(static_cast<double>(n)) {}
    JsonValue(long long n) : JsonValue(static_cast<double>(n)) {}
    JsonValue(std::string s) : m_kind(Kind::String), m_string(std::move(s)) {}
    JsonValue(std::string_view s) : JsonValue(std::string(s)) {}
    JsonValue(const char* s) : JsonValue(std::string(s)) {}
    static JsonValue Array(JsonArray items = {});
    static JsonValue Object(std::vector<JsonMember> members = {});

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsBool() const { return m_kind == Kind::Bool; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsArray() const { return m_kind == Kind::Array; }
    bool IsObject() const { return m_kind == Kind::Object; }

    // Each is only meaningful for its kind; the others give false, 0 or empty.
    bool AsBool() const { return m_bool; }
    double AsNumber() const { return m_number; }
    const std::string& AsString() const { return m_string; }
    const JsonArray& Items() const { return m_items; }
    const std::vector<JsonMember>& Members() const { return m_members; }

    // The member of that name (the last one if repeated), or null when there is none or
    // this is not an object.
    const JsonValue* Find(std::string_view name) const;
    // Adds a member to an object (a null value becomes an empty object first).
    JsonValue& Set(std::string name, JsonValue value);
    // Appends to an array (a null value becomes an empty array first).
    JsonValue& Push(JsonValue value);

    // The string member of that name, or nothing.
    std::optional<std::string> StringMember(std::string_view name) const;
    // The number member of that name if it is a whole number from min to max.
    std::optional<long long> IntegerMember(std::string_view name, long long min,
                                           long long max) const;

    friend bool operator==(const JsonValue&, const JsonValue&);

  private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_string;
    JsonArray m_items;
    std::vector<JsonMember> m_members;
};

// Arrays and objects nested deeper than this are refused: a hostile line of "[[[[..."
// must not run the reader out of stack.
inline constexpr int kJsonMaxDepth = 64;

struct JsonParse {
    std::optional<JsonValue> value;
    std::string error; // "at byte N: what was expected", when value is empty
};

// One whole JSON text (surrounding white space allowed, nothing else after it). Strings
// must be valid UTF-8; \u escapes (with surrogate pairs) become UTF-8.
JsonParse ParseJson(std::string_view text, int maxDepth = kJsonMaxDepth);

// Compact form on one line, no white space. Numbers that are whole and within 2^53 are
// written without a fraction; non-finite numbers (which JSON cannot hold) become null.
std::string WriteJson(const JsonValue& value);
// A string literal with its quotes: '"', '\\' and control characters escaped. Bytes that
// are not valid UTF-8 become U+FFFD, so the line stays valid JSON whatever a module sent.
std::string JsonQuote(std::string_view text);

// The length of the well-formed UTF-8 sequence that starts at text[i] (1 to 4; no
// overlong forms, surrogates or values above U+10FFFF), or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

} // namespace q7
