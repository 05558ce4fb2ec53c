// The card's slot states and the transfer faults, as the PC sees them on the line.

#include "EmulatorOptions.h"
#include "ModuleModel.h"

#include "q7test/ByteLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q7test::B;
using q7test::Cat;

using q7::Byte;
using q7::ByteString;
using q7emu::CardFaults;
using q7emu::CardState;
using q7emu::Faults;
using q7emu::FindProfile;
using q7emu::ModuleModel;

using q7test::Size;
using q7test::Text;
ByteString Data(std::size_t n) {
    return q7test::Pattern(n, 1, 0x30);
}
// The low bits of the handshake byte give the block size: 0x4A and 0x0A both mean blocks of 10.
// With 0x40 set the module acknowledges a block after it has arrived; without it, it grants one
// block ahead. The name ends in a zero byte and the size follows in four bytes, highest first.
ByteString WriteCommand(int handshake, std::string_view name, std::uint32_t size) {
    return Cat(Cat(B({'@', 't', handshake}), Text(name)), Size(size));
}
ByteString ReadCommand(int block, std::string_view name) {
    return Cat(B({'@', 'a', block}), Text(name));
}
// The sector number goes out as three bytes, highest first, so sector 100 is sent as 0, 0, 100.
ByteString Sector(int command, std::uint32_t sector) {
    return B({'@', command, static_cast<int>(sector >> 16), static_cast<int>((sector >> 8) & 0xFF),
              static_cast<int>(sector & 0xFF)});
}

// A FAT module (the Vireon) with the faults given as on the command line.
struct Module {
    explicit Module(std::vector<std::string> faults = {}, CardState state = {}) {
        Faults f;
        for (const auto& fault : faults) {
            const q7::Status parsed = q7emu::ParseFault(fault, f.card);
            EXPECT_TRUE(parsed) << parsed.Message();
        }
        model = std::make_unique<ModuleModel>(*FindProfile("vireon-240x320"), f);
        model->SetCardState(state);
    }
    ByteString Send(const ByteString& bytes) {
        ByteString all;
        for (auto& unit : model->Receive(bytes)) {
            all.insert(all.end(), unit.reply.begin(), unit.reply.end());
            delays.push_back(unit.delayMs);
        }
        return all;
    }
    bool BackToCommands() { return Send(B({'E'})) == B({6}); }
    std::unique_ptr<ModuleModel> model;
    std::vector<int> delays;
};

struct WriteFault {
    const char* name;
    std::vector<std::string> faults;
    int handshake;
    std::uint32_t size;
    std::uint32_t pcSends; // data bytes the PC sends before it stops
    ByteString start;      // the reply to "@t"
    ByteString afterData;  // everything sent back while the PC sends them
    bool stored;           // the card holds the file afterwards
};
// The test framework finds this by the argument's type, so it has to stay in the struct's
// namespace. Failures then show the case name instead of a dump of the fields.
void PrintTo(const WriteFault& c, std::ostream* os) {
    *os << c.name;
}

class WriteFaults : public testing::TestWithParam<WriteFault> {};

// The module is back at its commands once the PC stops sending, whichever way the file
// failed.
TEST_P(WriteFaults, ReplyAndStoredFile) {
    // The order matters: the start reply is checked first, then the replies to the data, then the
    // card, and last the return to commands, which sends a byte of its own.
    const WriteFault& c = GetParam();
    Module m(c.faults);
    EXPECT_EQ(m.Send(WriteCommand(c.handshake, "F", c.size)), c.start);
    const ByteString data = Data(c.size);
    // Only a prefix of the file is sent, so pcSends must not exceed size. With 0, as after a
    // refused start, nothing is sent and nothing may come back.
    EXPECT_EQ(m.Send(ByteString(data.begin(), data.begin() + c.pcSends)), c.afterData);
    // A refused final byte means no file, although all 20 bytes arrived. A silent one hides only
    // the acknowledgement, and the file is kept.
    EXPECT_EQ(m.model->Files().count("F"), c.stored ? 1u : 0u);
    EXPECT_TRUE(m.BackToCommands());
}

// Each block but the last is answered with a block acknowledgement, the last with the final byte.
// So 30 bytes in blocks of 10 normally bring 6, 6 and the final 6; OtherByteGoesOn replaces the
// second with 0x41 and the transfer still completes. Case names become test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteFaults,
    testing::Values(
        WriteFault{"SilentStart", {"start=silent"}, 0x4A, 30, 0, {}, {}, false},
        WriteFault{"WrongStart", {"start=0x15"}, 0x4A, 30, 0, B({0x15}), {}, false},
        // The PC sends block 2, waits in vain and stops.
        WriteFault{"MissingSecondAck", {"block-ack=2:silent"}, 0x4A, 30, 20, B({6}), B({6}), false},
        WriteFault{"RefusedFirstAck", {"block-ack=1:0x15"}, 0x4A, 30, 10, B({6}), B({0x15}), false},
        // One ahead, the first block acknowledgement is the second start byte.
        WriteFault{"RefusedLeadAck", {"block-ack=1:0x15"}, 0x0A, 30, 10, B({6, 0x15}), {}, false},
        WriteFault{
            "OtherByteGoesOn", {"block-ack=2:0x41"}, 0x4A, 30, 30, B({6}), B({6, 0x41, 6}), true},
        WriteFault{"RefusedFinal", {"final=0x15"}, 0x4A, 20, 20, B({6}), B({6, 0x15}), false},
        WriteFault{"MissingFinal", {"final=silent"}, 0x4A, 20, 20, B({6}), B({6}), true},
        WriteFault{"ExtraBytes", {"extra=2"}, 0x4A, 20, 20, B({6}), B({6, 6, 6, 6}), true}),
    [](const auto& info) { return std::string(info.param.name); });

// One ahead of the PC, a dropped acknowledgement is the lead byte: the PC still sends its
// first block, which must not be read as commands.
TEST(WriteFaults, DoubleAckDropTakesInTheGrantedBlock) {
    Module m({"block-ack=1:silent"});
    EXPECT_EQ(m.Send(WriteCommand(0x0A, "F", 30)), B({6}));
    // The data is made of the command byte that BackToCommands sends, so a byte wrongly read as a
    // command would be answered with a 6 and fail the empty reply.
    EXPECT_EQ(m.Send(ByteString(10, 'E')), ByteString{}); // block 1, swallowed
    EXPECT_TRUE(m.BackToCommands());
    EXPECT_EQ(m.model->Files().count("F"), 0u);
}

TEST(WriteFaults, CorruptByteAndBlockDelay) {
    Module m({"corrupt=3", "block-delay=25"});
    m.Send(WriteCommand(0x4A, "F", 20));
    m.Send(Data(20));
    ByteString expected = Data(20);
    // Offsets count from 0, so corrupt=3 inverts the fourth byte. The cast is needed because ~
    // yields an int.
    expected[3] = static_cast<Byte>(~expected[3]);
    EXPECT_EQ(m.model->Files().at("F"), expected);
    EXPECT_EQ(m.delays.back(), 25); // the final byte waits too
}

struct ReadFault {
    const char* name;
    std::vector<std::string> faults;
    ByteString sizeReply;
    std::vector<ByteString> perAck; // what each of three acknowledgements gets
};
void PrintTo(const ReadFault& c, std::ostream* os) {
    *os << c.name;
}

class ReadFaults : public testing::TestWithParam<ReadFault> {};

// A 25-byte file read in blocks of 10.
TEST_P(ReadFaults, SizeAndBlocks) {
    const ReadFault& c = GetParam();
    Module m(c.faults);
    // Puts the file on the card directly, without a transfer over the line that the faults could
    // touch.
    m.model->PutFile("R", Data(25));
    EXPECT_EQ(m.Send(ReadCommand(10, "R")), c.sizeReply);
    // The size reply waits for an acknowledgement, and each one releases the next block. A case
    // with an empty list, such as ShortSize, skips the loop, so the module must be back at its
    // commands right after the shortened size.
    for (std::size_t i = 0; i < c.perAck.size(); ++i)
        EXPECT_EQ(m.Send(B({6})), c.perAck[i]) << "acknowledgement " << i;
    EXPECT_TRUE(m.BackToCommands());
}

// The same bytes the read test puts on the card as R, so expected blocks can be cut out by file
// offset. The end offset is excluded: Part(20, 25) is the last five bytes.
const ByteString kFile = Data(25);
ByteString Part(std::size_t from, std::size_t to) {
    return ByteString(kFile.begin() + static_cast<long>(from),
                      kFile.begin() + static_cast<long>(to));
}
// Takes its bytes by value, so the caller's stay unchanged. The position counts within the slice,
// not within the file.
ByteString Flipped(ByteString bytes, std::size_t at) {
    bytes[at] = static_cast<Byte>(~bytes[at]);
    return bytes;
}

// 25 bytes in blocks of 10 go out as 10, 10 and 5, and the final byte follows the last block
// without a further acknowledgement. LyingSize changes only the announced size; 25 bytes are still
// sent. Stall stops at file offset 15, halfway through the second block, and the third
// acknowledgement gets nothing. Corrupt hits offset 12, which is index 2 of the second block.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFaults,
    testing::Values(
        ReadFault{"Plain", {}, Size(25), {Part(0, 10), Part(10, 20), Cat(Part(20, 25), B({6}))}},
        ReadFault{"ShortSize", {"size-short=3"}, B({0, 0, 0}), {}},
        ReadFault{"LyingSize",
                  {"size=30"},
                  Size(30),
                  {Part(0, 10), Part(10, 20), Cat(Part(20, 25), B({6}))}},
        ReadFault{"Stall", {"stall=15"}, Size(25), {Part(0, 10), Part(10, 15), {}}},
        ReadFault{"DoubleFinal",
                  {"final=6,6"},
                  Size(25),
                  {Part(0, 10), Part(10, 20), Cat(Part(20, 25), B({6, 6}))}},
        ReadFault{"RefusedFinal",
                  {"final=0x15"},
                  Size(25),
                  {Part(0, 10), Part(10, 20), Cat(Part(20, 25), B({0x15}))}},
        ReadFault{
            "SilentFinal", {"final=silent"}, Size(25), {Part(0, 10), Part(10, 20), Part(20, 25)}},
        ReadFault{"Extra",
                  {"extra=1"},
                  Size(25),
                  {Part(0, 10), Part(10, 20), Cat(Part(20, 25), B({6, 6}))}},
        ReadFault{"Corrupt",
                  {"corrupt=12"},
                  Size(25),
                  {Part(0, 10), Flipped(Part(10, 20), 2), Cat(Part(20, 25), B({6}))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingFault, EachLineAndTheFinalByteComeLater) {
    Module m({"listing-delay=300"});
    m.model->PutFile("A.TXT", {});
    m.model->PutFile("BB.TXT", {});
    // Calls the model directly because Send drops the pause positions.
    const auto units = m.model->Receive(Cat(B({'@', 'd'}), Text("*")));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].pauseMs, 300);
    // Pauses are offsets into the reply. Each name is followed by one byte: A.TXT takes 6, so the
    // second line starts at 6; BB.TXT takes 7, so the final byte is at 13 and the reply is 14
    // bytes long.
    EXPECT_EQ(units[0].pauses, (std::vector<std::size_t>{0, 6, 13}));
    EXPECT_EQ(units[0].reply.size(), 14u);
}

struct SlotCase {
    const char* name;
    CardState state;
    std::vector<std::string> faults;
    ByteString command;
    ByteString reply;
};
void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

class Slot : public testing::TestWithParam<SlotCase> {};

TEST_P(Slot, Answers) {
    const SlotCase& c = GetParam();
    Module m(c.faults, c.state);
    // F is put there without a write command, so ProtectedStillReads can find its three bytes
    // although the slot refuses writes.
    m.model->PutFile("F", Data(3));
    EXPECT_EQ(m.Send(c.command), c.reply);
}

// Only the named fields differ from the defaults; each state changes just what its cases are
// about. With 100 sectors the valid numbers are 0 to 99.
const CardState kNoCard{.present = false};
const CardState kProtected{.writeProtected = true};
const CardState kSmall{.sectors = 100};
const CardState kSmallLong{.sectors = 100, .longSectorRefusal = true};
// Class 1: two-byte x and y.
const ByteString kScreenCopy = B({'@', 'C', 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0});
// The command and its 512 data bytes go in one send. A refusal must therefore take in the data as
// well: the expected reply is a single 0x15, with nothing added by the 0xAA bytes. Sector 7 is
// also the one named in sector-refuse=7.
const ByteString kSectorWrite = Cat(Sector('W', 7), ByteString(512, 0xAA));

// The limits are tested on both sides: sector 99 reads as zeros, sector 100 is refused.
// ByteReadPastTheEnd sets byte address 0xC800, which is 51200 = 100 × 512, the first byte after
// the card; setting it is acknowledged and only the read fails. The long refusal appends the
// sector number in three bytes to the 0x15.
INSTANTIATE_TEST_SUITE_P(
    Table, Slot,
    testing::Values(
        SlotCase{"NoCardStatus", kNoCard, {}, B("z"), B({0x60})},
        SlotCase{"NoCardInit", kNoCard, {}, B("@i"), B({6})},
        SlotCase{"NoCardRead", kNoCard, {}, Sector('R', 0), B({0x15})},
        SlotCase{"NoCardRegister", kNoCard, {}, B("@D"), B({0x15})},
        SlotCase{"NoCardFile", kNoCard, {}, ReadCommand(10, "F"), B({0x15})},
        SlotCase{"NoCardDir", kNoCard, {}, Cat(B("@d"), Text("*")), B({0x15})},
        SlotCase{"ProtectedSectorWrite", kProtected, {}, kSectorWrite, B({0x15})},
        SlotCase{"ProtectedFileWrite", kProtected, {}, WriteCommand(10, "G", 3), B({0x15})},
        SlotCase{"ProtectedErase", kProtected, {}, Cat(B("@e"), Text("F")), B({0x15})},
        SlotCase{"ProtectedScreenCopy", kProtected, {}, kScreenCopy, B({0x15})},
        SlotCase{"ProtectedStillReads", kProtected, {}, ReadCommand(10, "F"), Size(3)},
        SlotCase{"LastSector", kSmall, {}, Sector('R', 99), ByteString(512, 0)},
        SlotCase{"PastTheEnd", kSmall, {}, Sector('R', 100), B({0x15})},
        SlotCase{"PastTheEndLong", kSmallLong, {}, Sector('R', 100), B({0x15, 0, 0, 100})},
        SlotCase{
            "WritePastTheEnd", kSmall, {}, Cat(Sector('W', 100), ByteString(512, 1)), B({0x15})},
        SlotCase{
            "ByteReadPastTheEnd", kSmall, {}, B({'@', 'A', 0, 0, 0xC8, 0, '@', 'r'}), B({6, 0x15})},
        SlotCase{"RefusedSector", {}, {"sector-refuse=7"}, Sector('R', 7), B({0x15})},
        SlotCase{"RefusedSectorWrite", {}, {"sector-refuse=7"}, kSectorWrite, B({0x15})},
        SlotCase{"OtherSector", {}, {"sector-refuse=7"}, Sector('R', 8), ByteString(512, 0)},
        SlotCase{"ShortSector", {}, {"sector-short=5:300"}, Sector('R', 5), ByteString(300, 0)},
        SlotCase{"ScreenToFile",
                 {},
                 {},
                 Cat(B({'@', 'c', 0, 0, 0, 0, 0, 50, 0, 1}), Text("scr")),
                 B({6})},
        SlotCase{"ScreenToBadName",
                 {},
                 {},
                 Cat(B({'@', 'c', 0, 0, 0, 0, 0, 50, 0, 1}), Text("a/b")),
                 B({0x15})},
        SlotCase{"ScreenToFileProtected",
                 kProtected,
                 {},
                 Cat(B({'@', 'c', 0, 0, 0, 0, 0, 50, 0, 1}), Text("scr")),
                 B({0x15})},
        SlotCase{"RefusedScreenCopy", {}, {"screen-copy=refuse"}, kScreenCopy, B({0x15})}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    std::string fileName;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class BadNames : public testing::TestWithParam<NameCase> {};

// Refused before any file operation, by every command that names a file.
TEST_P(BadNames, RefusedByEveryFileCommand) {
    const std::string& name = GetParam().fileName;
    // One module takes all the commands in turn, so anything left over from one refusal would
    // spoil the reply to the next.
    Module m;
    EXPECT_EQ(m.Send(WriteCommand(0x4A, name, 2)), B({0x15}));
    EXPECT_TRUE(m.BackToCommands()); // the would-be data is not waited for
    EXPECT_EQ(m.Send(ReadCommand(10, name)), B({0x15}));
    EXPECT_EQ(m.Send(Cat(B("@e"), Text(name))), B({0x15}));
    EXPECT_EQ(m.Send(Cat(B("@p"), Text(name))), B({0x15}));
    EXPECT_TRUE(m.model->Files().empty());
}

// TooLong is one character over the limit of 255 that GoodNames accepts.
INSTANTIATE_TEST_SUITE_P(Table, BadNames,
                         testing::Values(NameCase{"Empty", ""}, NameCase{"Slash", "a/b"},
                                         NameCase{"Up", "../x"}, NameCase{"Backslash", "a\\b"},
                                         NameCase{"Control", "a\x01"}, NameCase{"Delete", "a\x7F"},
                                         NameCase{"Dot", "."}, NameCase{"DotDot", ".."},
                                         NameCase{"TooLong", std::string(256, 'a')},
                                         NameCase{"SectorImage", ".Q7CARD-sectors.img"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two dots are refused only as a whole name or as part of a path, and a leading dot alone is no
// reason to refuse.
TEST(GoodNames, LongestNameAndDotsInside) {
    Module m;
    for (const std::string& name :
         {std::string(255, 'n'), std::string("a..b"), std::string(".x")}) {
        EXPECT_EQ(m.Send(WriteCommand(0x4A, name, 1)), B({6})) << name;
        // The announced size is 1, so this byte completes the file and the 6 is the final byte,
        // not a block acknowledgement.
        EXPECT_EQ(m.Send(B({'x'})), B({6}));
    }
    EXPECT_EQ(m.model->Files().size(), 3u);
}

} // namespace
