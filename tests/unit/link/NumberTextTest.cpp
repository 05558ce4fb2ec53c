/*
 * Checks that a formatted number is padded on the left to a minimum width counted in characters,
 * whichever format supplies the separators.
 */
#include "link/NumberText.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// A locale whose separators differ from the plain form, with a multi-byte one.
struct SpacedNumbers : NumberFormat {
    std::string Fixed(double value, int decimals) override {
        std::string plain = PlainNumberFormat().Fixed(value, decimals);
        std::string out;
        // Both separators are swapped in one pass; replacing one after the other could turn the
        // new decimal comma into a space.
        for (char c : plain) {
            if (c == ',')
                out += "\u202F"; // narrow no-break space: 3 bytes, one character
            else
                out += c == '.' ? ',' : c;
        }
        return out;
    }
};

TEST(FormatNumber, PadsToItsWidthInCharacters) {
    PlainNumberFormat plain;
    SpacedNumbers spaced;
    struct Case {
        NumberFormat& numbers;
        double value;
        int width;
        int decimals;
        const char* text;
    };
    // The width never cuts: "1,234.568" stays whole at width 3. The spaced 1234.5 has 7 characters
    // in 9 bytes, so width 8 adds one space, where counting bytes would add none.
    const Case cases[] = {
        {plain, 0.5, 3, 3, "0.500"},
        {plain, 1234.5678, 3, 3, "1,234.568"},
        {plain, 12.34, 6, 1, "  12.3"},
        {plain, 0.0, 6, 1, "   0.0"},
        {plain, 2816000.0, 6, 1, "2,816,000.0"},
        {spaced, 1234.5, 8, 1, " 1\u202F234,5"},
        {spaced, 5.0, 6, 1, "   5,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.numbers, c.value, c.width, c.decimals), c.text) << c.text;
}

} // namespace
} // namespace q7
