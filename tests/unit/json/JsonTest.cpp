// The JSON reader and writer of the runner's sessions and reports.

#include "json/Json.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

using q7::JsonValue;
using q7::ParseJson;
using q7::WriteJson;

struct RoundTrip {
    const char* name;
    std::string text;    // read
    std::string written; // what the writer makes of it
};

const RoundTrip kRoundTrips[] = {
    {"request", R"( {"op": "send", "hex": "45", "n": 3} )", R"({"op":"send","hex":"45","n":3})"},
    {"nested", R"([1, [true, false, null], {"a": {}}, []])",
     R"([1,[true,false,null],{"a":{}},[]])"},
    {"numbers", "[-0.5, 1e3, 2.25E-1, 0, -7]", "[-0.5,1000,0.225,0,-7]"},
    {"escapes", R"("a\"b\\c\/d\n\t\u0001\u00e9")", "\"a\\\"b\\\\c/d\\n\\t\\u0001\xC3\xA9\""},
    {"surrogate pair", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
    {"raw utf-8", "\"\xC3\xA9\"", "\"\xC3\xA9\""},
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class JsonRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JsonRoundTrip, ReadsAndWritesBack) {
    const q7::JsonParse parsed = ParseJson(GetParam().text);
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(WriteJson(*parsed.value), GetParam().written);
    // What the writer makes is read back as the same value.
    const q7::JsonParse again = ParseJson(GetParam().written);
    ASSERT_TRUE(again.value) << again.error;
    EXPECT_EQ(*again.value, *parsed.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ' || c == '-')
                                     c = '_';
                             return n;
                         });

struct Refusal {
    const char* text;
    const char* error; // the start of the message
};

const Refusal kRefusals[] = {
    {"", "at byte 0: expected a value"},
    {"{\"op\": }", "at byte 7: expected a value"},
    {"{\"op\" \"send\"}", "at byte 6: expected ':'"},
    {"[1, 2", "at byte 5: expected ',' or ']'"},
    {"{op: 1}", "at byte 1: expected a member name in quotes"},
    {"\"open", "at byte 5: expected '\"' to end the string"},
    {"\"a\nb\"", "at byte 2: expected no control character"},
    {"\"\\x\"", "at byte 2: expected an escape"},
    {"\"\\ud800\"", "at byte 7: expected the low half"},
    {"\"\\udc00\"", "at byte 7: expected a high surrogate"},
    {"\"\xC0\xAF\"", "at byte 1: expected valid UTF-8"},
    {"01", "at byte 1: expected end of input"},
    {"1.", "at byte 2: expected digits after '.'"},
    {"1e999", "at byte 0: expected a number within range"},
    {"tru", "at byte 0: expected a value"},
    {"{} {}", "at byte 3: expected end of input"},
};

TEST(Json, RefusesMalformedTextsSayingWhere) {
    for (const Refusal& r : kRefusals) {
        const q7::JsonParse parsed = ParseJson(r.text);
        EXPECT_FALSE(parsed.value) << r.text;
        EXPECT_TRUE(parsed.error.starts_with(r.error)) << r.text << " -> " << parsed.error;
    }
}

TEST(Json, DeepNestingIsRefusedNotRecursedInto) {
    // A million brackets would run a reader without a bound out of stack.
    for (const char open : {'[', '{'}) {
        std::string hostile;
        for (int i = 0; i < 1000000; ++i)
            hostile += open == '[' ? "[" : "{\"a\":";
        const q7::JsonParse parsed = ParseJson(hostile);
        EXPECT_FALSE(parsed.value);
        EXPECT_NE(parsed.error.find("nesting no deeper than 64"), std::string::npos)
            << parsed.error;
    }
    std::string deepest(q7::kJsonMaxDepth, '[');
    deepest += std::string(q7::kJsonMaxDepth, ']');
    EXPECT_TRUE(ParseJson(deepest).value);
    EXPECT_FALSE(ParseJson("[" + deepest + "]").value);
}

TEST(Json, QuotingKeepsAnyBytesValidJson) {
    // Module replies and file names can hold anything; the line must stay one valid line.
    const std::string bytes("\x00\x1F\x7F\xFF\"\\\r", 7);
    const std::string quoted = q7::JsonQuote(bytes);
    EXPECT_EQ(quoted, "\"\\u0000\\u001f\\u007f\xEF\xBF\xBD\\\"\\\\\\r\"");
    const q7::JsonParse parsed = ParseJson(quoted);
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(quoted.find('\n'), std::string::npos);
}

TEST(Json, MembersByName) {
    const q7::JsonParse parsed =
        ParseJson(R"({"op":"send","n":3,"half":2.5,"big":1e20,"op":"close","s":5})");
    ASSERT_TRUE(parsed.value);
    const JsonValue& v = *parsed.value;
    EXPECT_EQ(v.StringMember("op"), "close"); // the last of a repeated name
    EXPECT_EQ(v.IntegerMember("n", 0, 10), 3);
    EXPECT_FALSE(v.IntegerMember("n", 4, 10));
    EXPECT_FALSE(v.IntegerMember("half", 0, 10));
    EXPECT_FALSE(v.IntegerMember("big", 0, 1000000));
    EXPECT_FALSE(v.StringMember("s"));
    EXPECT_FALSE(v.StringMember("missing"));
    EXPECT_EQ(JsonValue(1.0).Find("x"), nullptr);
    JsonValue built;
    built.Set("ok", false).Set("error", "no \"op\"");
    EXPECT_EQ(WriteJson(built), R"({"ok":false,"error":"no \"op\""})");
    EXPECT_EQ(WriteJson(JsonValue(std::numeric_limits<double>::quiet_NaN())), "null");
}

} // namespace
