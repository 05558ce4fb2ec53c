/*
 * Checks how getvals turns a line of text into 32-bit integers. One table holds lines that parse
 * completely, the other lines where a bad token must produce a message and leave no values behind.
 */
#include "commands/Getvals.h"

#include <gtest/gtest.h>

namespace {

using q7::getvals;

struct ValuesCase {
    const char* name;
    const char* text;
    std::vector<std::int32_t> values;
};

class GetvalsValues : public testing::TestWithParam<ValuesCase> {};

// The message is dereferenced only if the check fails, which is exactly when it exists.
TEST_P(GetvalsValues, Parses) {
    const auto result = getvals(GetParam().text);
    EXPECT_FALSE(result.message.has_value()) << *result.message;
    EXPECT_EQ(result.values, GetParam().values);
}

// Decimal input is held to the signed range, but hex is taken as a bit pattern, so $FFFFFFFF
// becomes -1. Runs of blanks count as one separator, and tabs or line ends are dropped at the
// outer edges.
INSTANTIATE_TEST_SUITE_P(
    Tokens, GetvalsValues,
    testing::Values(ValuesCase{"DollarHex", "$CC", {204}}, ValuesCase{"ZeroXHex", "0x1F", {31}},
                    ValuesCase{"MinusOne", "-1", {-1}}, ValuesCase{"PlusSign", "+7", {7}},
                    ValuesCase{"XPrefixes", "x1f X1F 0X1f", {31, 31, 31}},
                    ValuesCase{"LeadingZeros", "00 07 08", {0, 7, 8}},
                    ValuesCase{"SeveralBlanksAndOuterWhitespace", " \t 1   2  3 \r\n", {1, 2, 3}},
                    ValuesCase{"Int32Limits", "2147483647 -2147483648", {2147483647, INT32_MIN}},
                    ValuesCase{"HexIsA32BitPattern", "$FFFFFFFF $80000000", {-1, INT32_MIN}}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    const char* text;
    const char* message;
};

class GetvalsInvalid : public testing::TestWithParam<InvalidCase> {};

// Without a message the test must stop, since the next line dereferences it.
TEST_P(GetvalsInvalid, NamesTheTokenAndEmptiesTheList) {
    const auto result = getvals(GetParam().text);
    ASSERT_TRUE(result.message.has_value());
    EXPECT_EQ(*result.message, GetParam().message);
    EXPECT_TRUE(result.values.empty());
}

// Only a blank separates tokens, so a comma or an inner tab stays in the reported token. A line
// without tokens is an error with nothing after "Invalid number ". In "1 2 zz" the good 1 and 2
// are dropped too. 2147483648 is one above the signed maximum and fails, although the same bits
// written as $80000000 are accepted.
INSTANTIATE_TEST_SUITE_P(
    Tokens, GetvalsInvalid,
    testing::Values(InvalidCase{"EmptyLine", "", "Invalid number "},
                    InvalidCase{"OnlyBlanks", "   ", "Invalid number "},
                    InvalidCase{"CommaSeparator", "1,2", "Invalid number 1,2"},
                    InvalidCase{"TabSeparator", "1\t2", "Invalid number 1\t2"},
                    InvalidCase{"LaterTokenClearsEarlierValues", "1 2 zz", "Invalid number zz"},
                    InvalidCase{"PrefixWithoutDigits", "$", "Invalid number $"},
                    InvalidCase{"ZeroXWithoutDigits", "0x", "Invalid number 0x"},
                    InvalidCase{"SignAlone", "-", "Invalid number -"},
                    InvalidCase{"DecimalOverflow", "2147483648", "Invalid number 2147483648"},
                    InvalidCase{"HexOverNineDigits", "$100000000", "Invalid number $100000000"},
                    InvalidCase{"TrailingLetter", "12a", "Invalid number 12a"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
