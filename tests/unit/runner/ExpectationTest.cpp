// Reply expectations, the golden-screen comparison and the JUnit report's escaping.

#include "runner/JUnitReport.h"
#include "runner/ReplyExpectation.h"
#include "runner/ScreenCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using q7::Outcome;
using q7::ReplyExpectation;
using q7::Transaction;

// Builds a transaction by hand, so the cases need no engine or port. moduleAsked is set for every
// outcome, NoResponse and NoDisplay included, so the transactions below differ only in outcome and
// reply bytes.
Transaction Reply(Outcome outcome, q7::ByteString bytes) {
    Transaction t;
    t.outcome = outcome;
    t.reply = std::move(bytes);
    t.moduleAsked = true;
    return t;
}

TEST(ReplyExpectation, MatchesTheOutcomeOrTheBytes) {
    const Transaction ack = Reply(Outcome::Ack, {0x06});
    const Transaction nak = Reply(Outcome::Nak, {0x15});
    const Transaction silent = Reply(Outcome::NoResponse, {});
    const Transaction noDisplay = Reply(Outcome::NoDisplay, {});
    const Transaction data = Reply(Outcome::Data, {0x06, 0x41, 0x42});
    const struct {
        const char* expect;
        // Refers to one of the transactions named above, which have to outlive the table.
        const Transaction& reply;
        bool matches;
    } cases[] = {
        {"ack", ack, true},        {"ACK", ack, true},           {"ack", nak, false},
        {"ack", noDisplay, false}, {"nak", nak, true},           {"none", silent, true},
        {"none", noDisplay, true}, {"none", ack, false},         {"06", ack, true},
        {"06 41 42", data, true},  {"06 ?? 42", data, true},     {"06 ?? 43", data, false},
        {"06 41", data, false},    {"06 41 42 00", data, false}, {"0x06,0x41,??", data, true},
    };
    for (const auto& c : cases) {
        // Parse returns an optional; the assertion after it stops the test before an empty one is
        // dereferenced.
        const auto e = ReplyExpectation::Parse(c.expect);
        ASSERT_TRUE(e) << c.expect;
        EXPECT_EQ(e->Matches(c.reply), c.matches)
            << c.expect << " vs " << q7::DescribeReply(c.reply);
    }
    // Half a byte, a single "?", a prefix without digits and a semicolon are refused while
    // parsing, as are the empty text and an unknown word.
    for (const char* bad : {"", "yes", "0", "06 4", "?", "0x", "06;41"})
        EXPECT_FALSE(ReplyExpectation::Parse(bad)) << bad;
    // The description is normalised: 0a comes back as 0A, in angle brackets, with the wildcard
    // kept.
    EXPECT_EQ(ReplyExpectation::Parse("06 ?? 0a")->Describe(), "<06 ?? 0A>");
    EXPECT_EQ(q7::DescribeReply(nak), "<Nak>");
}

// The pixel count has to agree with width and height. Casting w first makes the product a
// std::size_t instead of an int.
q7::RgbImage Filled(int w, int h, q7::PcColor c) {
    return q7::RgbImage{w, h, std::vector<q7::PcColor>(static_cast<std::size_t>(w) * h, c)};
}

TEST(ScreenCompare, GoldenTable) {
    const q7::PcColor grey{100, 100, 100};
    const q7::RgbImage golden = Filled(8, 6, grey);
    q7::RgbImage onePixel = golden;
    onePixel.At(5, 2) = q7::PcColor{100, 100, 140};
    q7::RgbImage slightly = golden;
    // The channels are off by +3, -3 and 0. Tolerance 3 accepts this and 2 does not, so the limit
    // is inclusive and applies to each channel, not to the sum of 6.
    slightly.At(1, 1) = q7::PcColor{103, 97, 100};
    q7::RgbImage block = golden;
    // Changes x 2..5 and y 1..3, which is 4 * 3 = 12 pixels. A mask over x 2..3 hides 6 of them,
    // and the box then starts at x 4.
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 6; ++x)
            block.At(x, y) = q7::PcColor{};
    const struct {
        const char* name;
        const q7::RgbImage& actual;
        // Held by value because two rows build their golden in place; actual can be a reference
        // since it names an image above.
        q7::RgbImage expected;
        // The initialisers give the tolerance, the number of differing pixels allowed and the
        // masks, in that order.
        q7::CompareOptions options;
        bool passed;
        // Counts the pixels beyond the tolerance and outside the masks, even when the allowance
        // lets the comparison pass. With none left the box is empty.
        long long differing;
        q7::PixelRect box;
    } cases[] = {
        {"identical", golden, golden, {}, true, 0, {}},
        {"one pixel off", onePixel, golden, {}, false, 1, {5, 2, 1, 1}},
        {"one pixel allowed", onePixel, golden, {0, 1, {}}, true, 1, {5, 2, 1, 1}},
        {"within tolerance", slightly, golden, {3, 0, {}}, true, 0, {}},
        {"just beyond tolerance", slightly, golden, {2, 0, {}}, false, 1, {1, 1, 1, 1}},
        {"masked", block, golden, {0, 0, {{2, 1, 4, 3}}}, true, 0, {}},
        {"partly masked", block, golden, {0, 0, {{2, 1, 2, 3}}}, false, 6, {4, 1, 2, 3}},
        {"block", block, golden, {}, false, 12, {2, 1, 4, 3}},
        // Each pixel in only one of the two counts; the diff covers both.
        {"other size", golden, Filled(8, 7, grey), {0, 1000, {}}, false, 8, {0, 6, 8, 1}},
        {"empty golden", golden, q7::RgbImage{}, {}, false, 48, {0, 0, 8, 6}},
    };
    for (const auto& c : cases) {
        const q7::ScreenDifference d = q7::CompareScreens(c.actual, c.expected, c.options);
        EXPECT_EQ(d.passed, c.passed) << c.name;
        EXPECT_EQ(d.differing, c.differing) << c.name;
        EXPECT_EQ(d.box, c.box) << c.name;
        // The diff takes the larger extent of the two images, so rows found in only one of them
        // still have a place in it. Different sizes fail even with 1000 pixels allowed.
        EXPECT_EQ(d.diff.width, std::max(c.actual.width, c.expected.width)) << c.name;
        EXPECT_EQ(d.diff.pixels.size(),
                  static_cast<std::size_t>(d.diff.width) * static_cast<std::size_t>(d.diff.height))
            << c.name;
    }
    const q7::ScreenDifference d = q7::CompareScreens(onePixel, golden, {});
    // A differing pixel is painted red, and a matching one is kept but darkened, here from 100 to
    // 25.
    EXPECT_EQ(d.diff.At(5, 2), (q7::PcColor{255, 0, 0}));
    EXPECT_EQ(d.diff.At(0, 0), (q7::PcColor{25, 25, 25}));
    // The ranges include both ends: a box at x 5 with width 1 reads 5..5.
    EXPECT_EQ(q7::DescribeDifference(d, onePixel, golden, {}),
              "1 pixel differs (tolerance 0, 0 allowed), within x 5..5, y 2..2");
    const q7::RgbImage taller = Filled(8, 7, grey);
    EXPECT_EQ(q7::DescribeDifference(q7::CompareScreens(golden, taller, {}), golden, taller, {}),
              "the screen is 8x6, the golden 8x7; 8 pixels differ (tolerance 0, 0 allowed), "
              "within x 0..7, y 6..6");
}

TEST(JUnitReport, AnyReplyOrNameStaysValidXml) {
    EXPECT_EQ(q7::XmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    // Control bytes and broken UTF-8 cannot stand in XML 1.0, even as references.
    EXPECT_EQ(q7::XmlEscape(std::string("\x01\xFF\xC3\xA9", 4)),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
    // An XML parser turns a literal line break inside an attribute into a space, so by default it
    // is written as a reference. Passing false keeps it for element text.
    EXPECT_EQ(q7::XmlEscape("1\n2"), "1&#10;2");
    EXPECT_EQ(q7::XmlEscape("1\n2", false), "1\n2");
    q7::StepRecord step;
    step.index = 2;
    step.title = "--send 45 --expect ack";
    step.failed = true;
    step.failure = "expected <Ack>, got <Nak>";
    step.expected = "<Ack>";
    step.actual = "<Nak>";
    step.lines = {"Erase [45] <Nak>"};
    const std::string xml = q7::JUnitXml("q7trellon-run", {step}, 1.5);
    // The index is padded to three digits in front of the title, so step 2 becomes 002.
    EXPECT_NE(xml.find("<testcase classname=\"q7trellon-run\" name=\"002 --send 45 --expect ack\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("expected: &lt;Ack&gt;\nactual:   &lt;Nak&gt;"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<system-out>Erase [45] &lt;Nak&gt;\n</system-out>"), std::string::npos);
    EXPECT_NE(xml.find("failures=\"1\""), std::string::npos);
}

} // namespace
