// Elapsed times in the log use the locale's separators and always group thousands.

#include "link/NumberText.h"
#include "platform/QtNumberFormat.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* name;
    QLocale locale;
    double value;
    int decimals;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class QtNumberFormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(QtNumberFormatCases, Formats) {
    const FormatCase& c = GetParam();
    q7::QtNumberFormat format(c.locale);
    EXPECT_EQ(format.Fixed(c.value, c.decimals), c.expected);
}

// QLocale::c() leaves out group separators by default, so "1,234.568" shows that the formatter
// turns them on. Values are rounded, not cut: 1234.5678 ends in .568 at three decimals, and
// 12345.04 keeps its zero as "12,345.0" at one.
INSTANTIATE_TEST_SUITE_P(
    Locales, QtNumberFormatCases,
    ::testing::Values(FormatCase{"SmallTime", QLocale::c(), 0.016, 3, "0.016"},
                      FormatCase{"ZeroTime", QLocale::c(), 0.0, 3, "0.000"},
                      FormatCase{"CLocaleStillGroups", QLocale::c(), 1234.5678, 3, "1,234.568"},
                      FormatCase{"German", QLocale(QLocale::German, QLocale::Germany), 1234.5678, 3,
                                 "1.234,568"},
                      FormatCase{"OneDecimal", QLocale::c(), 12345.04, 1, "12,345.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// "%6.1n" and "%3.3n" of the transfers' end lines: the locale's separators, blanks in
// front up to the width.
TEST(FormatNumber, UsesTheLocaleAndPadsOnTheLeft) {
    q7::QtNumberFormat german(QLocale(QLocale::German, QLocale::Germany));
    q7::QtNumberFormat c(QLocale::c());
    EXPECT_EQ(q7::FormatNumber(german, 1234.5, 6, 1), "1.234,5");
    // 12.26 rounds to "12,3", four characters, so two blanks fill it up to the width of 6.
    EXPECT_EQ(q7::FormatNumber(german, 12.26, 6, 1), "  12,3");
    // The width is a minimum: "0.250" has five characters against a width of 3 and is neither cut
    // nor padded.
    EXPECT_EQ(q7::FormatNumber(c, 0.25, 3, 3), "0.250");
    EXPECT_EQ(q7::FormatNumber(c, 2560000.0, 6, 1), "2,560,000.0");
}

} // namespace
