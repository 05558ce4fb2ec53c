#include "protocol/CommandDescription.h"
#include "protocol/CommandWriter.h"
#include "protocol/OpcodeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace q7 {
namespace {

std::string Name(const OpcodeKey& key) {
    std::string text(1, static_cast<char>(key.opcode));
    if (key.sub)
        text.push_back(static_cast<char>(*key.sub));
    return text;
}

// Every command the tool keeps a row for, written out: a description more or less than
// these would add or drop a row of the opcode table.
std::vector<OpcodeKey> KeptRows() {
    std::vector<OpcodeKey> keys;
    for (int op = 0x07; op <= 0x12; ++op)
        keys.push_back(PlainKey(static_cast<Byte>(op)));
    for (char op : std::string_view("$ABCDEFGIJLNOPQRSTUVWXYZabcegijnoprstuvwyz"))
        keys.push_back(PlainKey(static_cast<Byte>(op)));
    for (char sub : std::string_view("SPMCV"))
        keys.push_back(PointerKey(static_cast<Byte>(sub)));
    for (char sub : std::string_view("ACDIMOPRVWacdeilmprtw"))
        keys.push_back(CardKey(static_cast<Byte>(sub)));
    return keys;
}

TEST(CommandDescriptions, DescribeExactlyTheKeptRowsOnceEach) {
    const std::vector<OpcodeKey> kept = KeptRows();
    const auto all = AllDescriptions();
    EXPECT_EQ(all.size(), kept.size());
    for (const OpcodeKey& key : kept) {
        const auto count =
            std::count_if(all.begin(), all.end(), [&](const auto& d) { return d.key == key; });
        EXPECT_EQ(count, 1) << Name(key);
        const CommandDescription* d = FindDescription(key);
        ASSERT_NE(d, nullptr) << Name(key);
        EXPECT_EQ(d->key, key);
    }
}

// The opcode table reaches every description by the bytes of its key, and answers with
// the description's row (the commands whose reply or time-out come from their
// parameters are checked with those in the table's own test).
TEST(CommandDescriptions, TheOpcodeTableIsReadFromThem) {
    for (const CommandDescription& d : AllDescriptions()) {
        ByteString bytes{d.key.opcode};
        if (d.key.sub)
            bytes.push_back(*d.key.sub);
        bytes.resize(4, 0x01);
        const OpcodeEntry entry = LookupOpcode(bytes);
        EXPECT_EQ(entry.name, d.name) << Name(d.key);
        EXPECT_EQ(entry.action, d.action) << Name(d.key);
        if (d.rule == ReplyRule::Fixed) {
            EXPECT_EQ(entry.replyLength, d.replyLength) << Name(d.key);
            EXPECT_EQ(entry.timeoutMs, d.timeoutMs) << Name(d.key);
        }
        EXPECT_EQ(d.meaning == ReplyMeaning::PcSide, entry.ExecutedOnPc()) << Name(d.key);
    }
}

TEST(CommandDescriptions, KeysOfUnknownCommandsFindNothing) {
    EXPECT_EQ(FindDescription(PlainKey('@')), nullptr);
    EXPECT_EQ(FindDescription(PlainKey('H')), nullptr);
    EXPECT_EQ(FindDescription(CardKey('Z')), nullptr);
    EXPECT_EQ(FindDescription(PointerKey('X')), nullptr);
    EXPECT_EQ(FindDescription({'C', Byte{'C'}}), nullptr); // only "@" and "$" have subs
}

struct EncodeCase {
    std::string_view name;
    OpcodeKey key;
    int deviceClass;
    std::vector<FieldValue> values;
    ByteString expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

const ByteString kTwoBytes{0xAB, 0xCD};

// The field kinds the panels' builders do not all reach, each in its width.
const EncodeCase kEncodeCases[] = {
    {"a sector is three bytes", CardKey('R'), 0, {0x123456}, {'@', 'R', 0x12, 0x34, 0x56}},
    {"an address is four bytes", CardKey('A'), 0, {0x01020304}, {'@', 'A', 1, 2, 3, 4}},
    {"a jump target is four bytes", PlainKey(0x0B), 0, {0x10}, {0x0B, 0, 0, 0, 0x10}},
    {"a text ends with 0x00", CardKey('e'), 0, {"ab"}, {'@', 'e', 'a', 'b', 0x00}},
    {"a size field steers the data after it",
     CardKey('t'),
     0,
     {1, "f", 2, kTwoBytes},
     {'@', 't', 1, 'f', 0x00, 0, 0, 0, 2, 0xAB, 0xCD}},
    {"coordinates are words where the class has them",
     PlainKey('R'),
     1,
     {300, 2},
     {'R', 0x01, 0x2C, 0x00, 0x02}},
    {"x alone is a word on class 2", PlainKey('R'), 2, {300, 2}, {'R', 0x01, 0x2C, 0x02}},
    {"the glyph group is left out without groups",
     PlainKey('D'),
     0,
     {65, 1, 2, 0x001F},
     {'D', 65, 1, 2, 0x00, 0x1F}},
    {"a count repeats its group",
     PlainKey('n'),
     0,
     {2, 0x0102, 0x0304, 0x0506, 0x0708},
     {'n', 2, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"missing values leave their fields out", PlainKey('P'), 0, {1}, {'P', 1}},
};

class EncodeCommandTable : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCommandTable, WritesTheDescribedFields) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(EncodeCommand(c.key, c.deviceClass, c.values), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EncodeCommandTable, testing::ValuesIn(kEncodeCases));

} // namespace
} // namespace q7
