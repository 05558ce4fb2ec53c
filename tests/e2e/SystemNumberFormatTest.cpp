// The runner's numbers without Qt: the same texts as the window's, which come from Qt's
// locale data.

#include "platform/SystemNumberFormat.h"
#include "platform/QtNumberFormat.h"
#include "platform/StandardFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

// Every value with every count of decimals the log uses and a few more: halves that
// printf would round to even, values just off a half, carries into a new digit, signs
// of zero, and what is no number.
TEST(CLocaleFixed, WritesWhatTheCLocaleWrites) {
    // 0.125 is exact in binary and so a true half at two decimals, while its two nextafter
    // neighbours lie just above and just below it and must round by what they really hold.
    // 999999.5 without decimals carries into a seventh digit, which also brings a second group.
    // 1.005 only looks like a half: the stored double is slightly smaller.
    const double values[] = {0.0,
                             -0.0,
                             0.016,
                             1234.5678,
                             0.125,
                             0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.0005,
                             1e-7,
                             -1e-7,
                             -0.0004,
                             999.9995,
                             999999.5,
                             9.995,
                             1.005,
                             4.35,
                             0.30000000000000004,
                             123456789.123456,
                             1e20,
                             -1234567.891,
                             std::nextafter(0.125, 1.0),
                             std::nextafter(0.125, 0.0),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    // Qt's own "C" locale supplies the expected text, so none is written out here.
    q7::QtNumberFormat qt{QLocale::c()};
    for (const double value : values)
        for (int decimals = 0; decimals <= 6; ++decimals)
            EXPECT_EQ(q7::CLocaleFixed(value, decimals), qt.Fixed(value, decimals))
                << value << " with " << decimals << " decimals";
}

// A name absent from vars counts as unset; readsAsC is the answer expected for that set.
struct Environment {
    const char* name;
    std::map<std::string, std::string> vars;
    bool readsAsC;
};

void PrintTo(const Environment& c, std::ostream* os) {
    *os << c.name;
}

class NumbersReadAsCCases : public ::testing::TestWithParam<Environment> {};

TEST_P(NumbersReadAsCCases, FollowsTheVariablesQtReads) {
    const Environment& c = GetParam();
    // Stands in for getenv, with nullptr for an unset name, so the process environment stays
    // untouched and needs no restoring. The returned pointer refers to the string in the
    // parameter's map, which outlives the call.
    const auto env = [&](const char* name) -> const char* {
        const auto it = c.vars.find(name);
        return it == c.vars.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(q7::NumbersReadAsC(env), c.readsAsC);
}

// Several cases set variables that disagree, to fix which one wins. With LC_ALL "C" and LANG
// "de_DE" the answer is true, with the languages swapped round it is false. A LANGUAGE list with
// one entry outside English, "en_GB:de", is enough for false, and English alone does not guarantee
// true, as en_ZA shows.
INSTANTIATE_TEST_SUITE_P(
    Environments, NumbersReadAsCCases,
    ::testing::Values(
        Environment{"NothingSet", {}, true}, Environment{"CUtf8", {{"LANG", "C.UTF-8"}}, true},
        Environment{"UsEnglish", {{"LANG", "en_US.UTF-8"}}, true},
        Environment{"German", {{"LANG", "de_DE.UTF-8"}}, false},
        Environment{"AllOverridesLang", {{"LC_ALL", "de_DE"}, {"LANG", "en_US"}}, false},
        Environment{"AllCOverridesLang", {{"LC_ALL", "C"}, {"LANG", "de_DE"}}, true},
        Environment{"NumericAlone", {{"LC_NUMERIC", "fr_FR.UTF-8"}, {"LANG", "C"}}, false},
        Environment{"MessagesAlone", {{"LC_MESSAGES", "es_ES"}, {"LANG", "en_GB"}}, false},
        Environment{"LanguageList", {{"LANG", "en_US"}, {"LANGUAGE", "en_GB:de"}}, false},
        Environment{"EnglishLanguageList", {{"LANG", "en_US"}, {"LANGUAGE", "en_GB:en"}}, true},
        Environment{"SouthAfricanEnglish", {{"LANG", "en_ZA.UTF-8"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A locale taken for "C" must write every number as "C" does in Qt's own data.
TEST(NumbersReadAsC, OnlyForLocalesThatWriteAsC) {
    const char* names[] = {"C",     "POSIX", "en",    "en_US", "en_GB", "en_AU", "en_CA",
                           "en_IE", "en_NZ", "en_ZA", "en_IN", "en_DK", "en_CH", "de_DE",
                           "fr_CA", "es",    "hi_IN", "ar_EG", "sv_SE", "de_CH"};
    // Chosen to bring out differences in sign, grouping and decimal mark. The seven-digit value
    // shows grouping such as 12,34,567 in Indian locales, and 1234.5 beside 12345.04 shows locales
    // that start grouping only at five digits.
    const double values[] = {-1234567.891, 0.5, 12345.04, 1234.5};
    q7::QtNumberFormat c{QLocale::c()};
    for (const char* name : names) {
        // Only LANG is answered and every other variable reads as unset, so the name under test
        // decides alone.
        const bool fast = q7::NumbersReadAsC(
            [&](const char* var) { return std::string(var) == "LANG" ? name : nullptr; });
        // Just the answer true makes a promise about the texts, so a locale judged false has
        // nothing to compare here.
        if (!fast)
            continue;
        q7::QtNumberFormat locale{QLocale(QString::fromLatin1(name))};
        for (const double value : values)
            EXPECT_EQ(locale.Fixed(value, 3), c.Fixed(value, 3)) << name;
    }
}

// Outside the "C" form the texts come from the module, which gives the window's; without
// the module they fall back to the "C" form.
TEST(SystemNumberFormat, TakesTheLocalesTextsFromTheModule) {
    const char* lang = std::getenv("LANG");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards lang is only
    // tested for null, to tell an unset variable from an empty one.
    const std::string saved = lang != nullptr ? lang : "";
    ::setenv("LANG", "de_DE.UTF-8", 1);
    // Both formats are constructed while LANG names German, and LANG is put back before any check
    // runs, so a failing check cannot leave it changed for later tests.
    q7::SystemNumberFormat loaded(q7::ModuleFolders(q7::ToolFolder()));
    // A folder that does not exist makes the load fail, which leads to the fallback text and the
    // error checked below.
    q7::SystemNumberFormat missing({"/nonexistent-q7/"});
    if (lang != nullptr)
        ::setenv("LANG", saved.c_str(), 1);
    else
        ::unsetenv("LANG");

    // The expected text comes from Qt here, whereas the fallback is spelled out: 1234.5678 at
    // three decimals rounds to 1,234.568.
    q7::QtNumberFormat window;
    EXPECT_EQ(loaded.Fixed(1234.5678, 3), window.Fixed(1234.5678, 3));
    EXPECT_EQ(loaded.LoadError(), "");
    EXPECT_EQ(missing.Fixed(1234.5678, 3), "1,234.568");
    EXPECT_NE(missing.LoadError().find("libq7numbers.so"), std::string::npos)
        << missing.LoadError();
}

} // namespace
