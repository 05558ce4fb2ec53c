// How the module cuts each host's byte stream: the terminal's and the TCP host's apart,
// long commands that come in pieces, file data that looks like a command, and the
// listing's name patterns.
#include "ModuleModel.h"

#include "q7test/ByteLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q7test::B;
using q7test::Cat;
using q7test::Size;
using q7test::Text;

using q7::Byte;
using q7::ByteString;
using q7emu::FindProfile;
using q7emu::Framed;
using q7emu::Host;
using q7emu::ModuleModel;

const ByteString kVersion = {0x01, 0x01, 0x12, 0x24, 0x32}; // the Vireon's "V" reply

ModuleModel Vireon(q7emu::Modes modes = {}) {
    return ModuleModel(*FindProfile("vireon-240x320"), {}, modes);
}

std::vector<ByteString> Replies(const std::vector<Framed>& units) {
    std::vector<ByteString> replies;
    for (const auto& unit : units)
        replies.push_back(unit.reply);
    return replies;
}

TEST(HostStreams, EachHostsHalfSentCommandStaysItsOwn) {
    auto model = Vireon();
    // The terminal's card-to-screen command is half-sent when the TCP host's comes.
    const ByteString image = {'@', 'I', 0, 0, 0, 0, 0, 0, 2};
    const ByteString half(image.begin(), image.begin() + 5);
    EXPECT_TRUE(model.Receive(half, Host::Terminal).empty());
    EXPECT_EQ(Replies(model.Receive(B({'V', 0x00}), Host::Tcp)), std::vector<ByteString>{kVersion});
    EXPECT_EQ(model.Pending(Host::Terminal), half.size());
    // The TCP host leaves with half a command of its own: only that goes.
    EXPECT_TRUE(model.Receive(B({'V'}), Host::Tcp).empty());
    EXPECT_EQ(model.DropPartial(Host::Tcp), 1u);
    EXPECT_EQ(model.Pending(Host::Terminal), half.size());
    const auto rest = model.Receive(ByteString(image.begin() + 5, image.end()), Host::Terminal);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].command, image);
    EXPECT_FALSE(model.Waiting(Host::Tcp));
}

// A long command comes in pieces; however it is cut, it is framed once and whole, and the
// next command follows it.
struct PiecesCase {
    const char* name;
    ByteString command;
    std::size_t piece;
};
void PrintTo(const PiecesCase& c, std::ostream* os) {
    *os << c.name;
}
class LongCommandInPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(LongCommandInPieces, IsFramedOnceAndWhole) {
    const auto& c = GetParam();
    auto model = Vireon();
    const ByteString stream = Cat(c.command, B({'V', 0x00}));
    std::vector<Framed> units;
    for (std::size_t at = 0; at < stream.size(); at += c.piece) {
        const auto to = std::min(stream.size(), at + c.piece);
        for (auto& unit : model.Receive(std::span<const Byte>(stream).subspan(at, to - at)))
            units.push_back(std::move(unit));
    }
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].command.size(), c.command.size());
    EXPECT_EQ(units[0].command, c.command);
    EXPECT_EQ(units[1].reply, kVersion);
}

ByteString LongText(std::size_t n) {
    // "S", x and y words, five bytes of colours and font, then the text up to its 0x00.
    ByteString text = {'S', 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1};
    text.insert(text.end(), n, 'a');
    text.push_back(0x00);
    return text;
}

ByteString LongImage() {
    // x, y, 200 x 100 as words, a colour-mode byte, then two bytes a pixel.
    ByteString image = {'I', 0, 0, 0, 0, 0, 200, 0, 100, 0};
    image.resize(image.size() + 200 * 100 * 2, 0x5A);
    return image;
}

ByteString LongNameWrite() {
    // A name far past the fixed fields, then the size bytes after its 0x00, one by one.
    return Cat(Cat(B({'@', 't', 0x4A}), Text(std::string(700, 'n'))), Size(0x01020304));
}

INSTANTIATE_TEST_SUITE_P(Cases, LongCommandInPieces,
                         testing::Values(PiecesCase{"text in 4 KiB pieces", LongText(200000), 4096},
                                         PiecesCase{"text byte by byte", LongText(3000), 1},
                                         PiecesCase{"image in 1000-byte pieces", LongImage(), 1000},
                                         PiecesCase{"image byte by byte", LongImage(), 1},
                                         PiecesCase{"write header byte by byte", LongNameWrite(),
                                                    1}));

TEST(HostStreams, OnlyAZAtACommandStartBeginsTheEchoTest) {
    auto model = Vireon(q7emu::Modes{.echoOnZ = true});
    // A file whose block starts with "Z": the whole file in one block, then its final 0x06.
    EXPECT_EQ(Replies(model.Receive(Cat(Cat(B({'@', 't', 0x40}), Text("F")), Size(3)))),
              std::vector<ByteString>{{0x06}});
    EXPECT_EQ(Replies(model.Receive(B({'Z', 0x01, 0x02}))), std::vector<ByteString>{{0x06}});
    EXPECT_EQ(model.Files().at("F"), B({'Z', 0x01, 0x02}));
    // Commands again, not echoes.
    EXPECT_EQ(Replies(model.Receive(B({'V', 0x00}))), std::vector<ByteString>{kVersion});
    // A "Z" where a command starts does begin it.
    EXPECT_EQ(Replies(model.Receive(B({'Z', 0x01, 0xFE}))),
              (std::vector<ByteString>{{}, {0x01, 0xFE}}));
}

// The listing's patterns: "*" any run, "?" one character, case ignored.
struct PatternCase {
    std::string pattern;
    bool matches; // "Report.Txt"
};
void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << (c.pattern.size() > 40 ? c.pattern.substr(0, 40) + "..." : c.pattern);
}
class ListingPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(ListingPattern, MatchesTheNameOrNot) {
    auto model = Vireon();
    model.PutFile("Report.Txt", B("x"));
    const auto units = model.Receive(Cat(B({'@', 'd'}), Text(GetParam().pattern)));
    ASSERT_EQ(units.size(), 1u);
    const ByteString listing = GetParam().matches ? B("Report.Txt\n\x06") : B({0x06});
    EXPECT_EQ(units[0].reply, listing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingPattern,
    testing::Values(PatternCase{"*", true}, PatternCase{"report.txt", true},
                    PatternCase{"*.TXT", true}, PatternCase{"R?port.*", true},
                    PatternCase{"*t", true}, PatternCase{"*r*t*", true}, PatternCase{"**.**", true},
                    PatternCase{"Report.Txt*", true}, PatternCase{"?", false},
                    PatternCase{"*.bmp", false}, PatternCase{"Report.Tx", false},
                    PatternCase{"Report.Txt?", false}, PatternCase{"*x*x*x", false},
                    // Once minutes of work, or a stack overflow, for the recursive match.
                    PatternCase{std::string(200000, '*'), true},
                    PatternCase{std::string(200000, '*') + "b", false},
                    PatternCase{"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?b", false}));

TEST(HostStreams, ManyStarsAgainstALongNameEndQuickly) {
    auto model = Vireon();
    model.PutFile(std::string(200, 'a'), B("x"));
    const auto units = model.Receive(Cat(B({'@', 'd'}), Text("******b")));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].reply, B({0x06}));
}

} // namespace
