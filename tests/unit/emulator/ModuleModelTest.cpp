/*
 * Drives ModuleModel with raw command bytes and checks what comes back: how the stream is cut into
 * units, the reply and trace of each unit, speed changes, and the state that outlives a command,
 * such as status bits, card contents and echo mode. Most tests build a fresh model by profile name
 * and pass bytes through Feed, which flattens the units into replies and traces. Bytes of an
 * unfinished command stay in the model between calls, so the order of the calls within a test
 * matters.
 */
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
using q7emu::Faults;
using q7emu::FindProfile;
using q7emu::Framed;
using q7emu::ModuleModel;

ModuleModel Model(std::string_view name, Faults faults = {}) {
    const auto* profile = FindProfile(name);
    EXPECT_NE(profile, nullptr) << name;
    return ModuleModel(*profile, faults);
}

// Everything the model sends back for a stream, and the trace lines.
struct Exchange {
    std::vector<ByteString> replies;
    std::vector<std::string> trace;
};
// Both lists get one entry per unit, so the same index means the same command in each. A unit
// without a reply still adds an empty string, which lets the fault tests tell a silent answer from
// a command that was never framed.
Exchange Feed(ModuleModel& model, const ByteString& bytes) {
    Exchange e;
    for (auto& unit : model.Receive(bytes)) {
        e.replies.push_back(unit.reply);
        e.trace.push_back(unit.trace);
    }
    return e;
}

struct ReplyCase {
    const char* name;
    const char* model;
    ByteString command;
    ByteString reply;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name << " on " << c.model;
}

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AnswersWholeCommand) {
    auto model = Model(GetParam().model);
    const auto e = Feed(model, GetParam().command);
    // One unit and nothing pending together prove that the framing took the command at exactly its
    // full length, also for refused ones: "@Q" is dropped as a pair, not as two separate bytes.
    ASSERT_EQ(e.replies.size(), 1u);
    EXPECT_EQ(e.replies[0], GetParam().reply);
    EXPECT_EQ(model.Pending(), 0u);
}

// No command hook is set here, so these are the model's own answers; a pixel reads as 00 00. The
// byte after an opcode can change the kind of reply: X with 0 returns a 512-byte page, X with 1
// only an acknowledgement.
INSTANTIATE_TEST_SUITE_P(
    Table, Replies,
    testing::Values(
        ReplyCase{"autobaud", "dv-128-k1", B("U"), B({0x06})},
        ReplyCase{"version", "dv-128-k1", B({'V', 0}), B({0x00, 0x11, 0x12, 0x28, 0x28})},
        ReplyCase{"version", "vireon-240x320", B({'V', 1}), B({0x01, 0x01, 0x12, 0x24, 0x32})},
        ReplyCase{"version", "sorva-4", B({'V', 0}), B({0x03, 0x01, 0x22, 0x00, 0x00})},
        ReplyCase{"version", "dv-320-k2", B({'V', 0}), B({0x01, 0x01, 0x10, 0x24, 0x32})},
        ReplyCase{"version", "dv-96-k1", B({'V', 0}), B({0x00, 0x11, 0x12, 0x96, 0x64})},
        ReplyCase{"version", "dv-160-k1", B({'V', 0}), B({0x00, 0x11, 0x12, 0x60, 0x28})},
        ReplyCase{"status", "dv-128-k1", B("z"), B({0xA0})},
        ReplyCase{"read pixel", "dv-128-k1", B({'R', 1, 2}), B({0, 0})},
        ReplyCase{"get touch", "vireon-240x320", B({'o', 5}), B({0, 0, 0, 0})},
        ReplyCase{"flash page", "dv-128-k1", B({'X', 0, 3}), ByteString(512, 0xFF)},
        ReplyCase{"flash other", "dv-128-k1", B({'X', 1, 3}), B({0x06})},
        ReplyCase{"control read", "dv-128-k1", B({'Y', 0xFF, 0}), B({0, 0, 0, 0})},
        ReplyCase{"control", "dv-128-k1", B({'Y', 1, 0}), B({0x06})},
        ReplyCase{"unwritten sector", "dv-128-k1", B({'@', 'R', 0, 0, 7}), ByteString(512, 0)},
        ReplyCase{"circle class 0", "dv-128-k1", B({'C', 10, 10, 5, 0xF8, 0x00}), B({0x06})},
        ReplyCase{"circle class 1", "vireon-240x320", B({'C', 0, 10, 0, 10, 0, 5, 0xF8, 0}),
                  B({0x06})},
        ReplyCase{"unknown opcode", "dv-128-k1", B({0x00}), B({0x15})},
        ReplyCase{"ctrl held", "dv-128-k1", B({0xC5}), B({0x15})},
        ReplyCase{"read csv", "vireon-240x320",
                  Cat(B({0x13, 0x00, ',', 3, 0x81, 0x41, 0x42}), B({'a', 'b', 0})), B({0x06})},
        ReplyCase{"write csv", "dv-128-k1", Cat(B({0x14, 0x80, ',', 1, 0x81}), B({'f', 0})),
                  B({0x06})},
        ReplyCase{"string variable", "dv-128-k1", B({0x15, 3, 2, 'A', 'B', 0}), B({0x06})},
        ReplyCase{"manipulate variable", "dv-128-k1", B({0x0D, 0x43, 0, 5}), B({0x06})},
        ReplyCase{"write raw variable", "dv-128-k1", B({0x12, 1, 0, 1, 0, 0}), B({0x06})},
        ReplyCase{"unknown card command", "dv-128-k1", B("@Q"), B({0x15})},
        ReplyCase{"pointer coordinates", "vireon-240x320", B("$C"), B({0, 0, 0})},
        ReplyCase{"sleep", "vireon-240x320", B({'Z', 0x81, 0x3C}), B({0x06})},
        ReplyCase{"speed index unused", "dv-128-k1", B({'Q', 9}), B({0x15})}));

// A command is answered only once its last parameter byte has come, however the bytes
// are split, and the next command's bytes stay for the next frame.
TEST(ModuleModel, WaitsForAllParameterBytes) {
    auto model = Model("vireon-240x320");
    const ByteString circle = B({'C', 0, 10, 0, 10, 0, 5, 0xF8, 0});
    for (std::size_t i = 0; i + 1 < circle.size(); ++i)
        EXPECT_TRUE(model.Receive(std::span(&circle[i], 1)).empty()) << "byte " << i;
    // The leading 0x00 is the ninth and last byte of the circle. After it and the E, 13 - 2 = 11
    // bytes of the string command remain. The zeros among its first nine bytes are parameters and
    // must not be taken for the terminator.
    const auto e = Feed(model, B({0x00, 'E', 'S', 0, 1, 0, 1, 0, 0, 0xFF, 0xFF, 'H', 'i'}));
    ASSERT_EQ(e.replies.size(), 2u);
    EXPECT_EQ(e.trace[0], "43 00 0A 00 0A 00 05 F8 00");
    EXPECT_EQ(e.trace[1], "45");
    EXPECT_EQ(model.Pending(), 11u); // the string waits for its 0x00
    EXPECT_EQ(Feed(model, B({0x00})).trace,
              std::vector<std::string>{"53 00 01 00 01 00 00 FF FF 48 69 00"});
}

// An unknown byte is refused and dropped; the command after it is framed as usual.
TEST(ModuleModel, ResyncsAfterUnknownBytes) {
    auto model = Model("dv-128-k1");
    const auto e = Feed(model, Cat(B({0x00, 0xC5, '@', 'Q'}), B("E")));
    EXPECT_EQ(e.trace, (std::vector<std::string>{"00", "C5", "40 51", "45"}));
    EXPECT_EQ(e.replies, (std::vector<ByteString>{{0x15}, {0x15}, {0x15}, {0x06}}));
}

// An image too large to buffer is refused at once instead of swallowing the link.
TEST(ModuleModel, RefusesCommandTooLargeToBuffer) {
    auto model = Model("vireon-240x320");
    const auto e = Feed(model, B({'I', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_FALSE(e.replies.empty());
    // Only the opcode is dropped. The eight size and position bytes after it are read as commands
    // again, so fewer than nine bytes can be left waiting.
    EXPECT_EQ(e.trace[0], "49");
    EXPECT_EQ(e.replies[0], B({0x15}));
    EXPECT_LT(model.Pending(), 9u);
}

TEST(ModuleModel, SpeedChangeOnlyWhenAcknowledged) {
    auto model = Model("dv-128-k1");
    // Receive is called directly because Feed does not keep newBaud.
    auto units = model.Receive(B({'Q', 14, 'Q', 13, 'Q', 9}));
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].newBaud, 129032u);
    EXPECT_EQ(units[0].reply, B({0x06}));
    EXPECT_EQ(units[1].newBaud, 115200u);
    EXPECT_FALSE(units[2].newBaud);

    auto refusing = Model("dv-128-k1", Faults{.nak = true});
    // The index is a request to change speed, but the reply is turned into a refusal, so no new
    // speed may be reported; otherwise the two ends of the link would run at different speeds.
    EXPECT_FALSE(refusing.Receive(B({'Q', 15}))[0].newBaud);
}

TEST(ModuleModel, FaultsChangeOnlyTheReplies) {
    // Four commands, since V takes the 0 as its parameter. V and z normally answer with data, so
    // the faults are tried on more than plain acknowledgements.
    const ByteString stream = Cat(B({'U', 'V', 0, 'z'}), B("E"));
    auto silent = Model("dv-128-k1", Faults{.silent = true});
    auto e = Feed(silent, stream);
    EXPECT_EQ(e.trace.size(), 4u);
    for (const auto& r : e.replies)
        EXPECT_TRUE(r.empty());

    auto nak = Model("dv-128-k1", Faults{.nak = true});
    for (const auto& r : Feed(nak, stream).replies)
        EXPECT_EQ(r, B({0x15}));

    auto garbage = Model("dv-128-k1", Faults{.garbage = true});
    e = Feed(garbage, stream);
    ASSERT_EQ(e.replies.size(), 4u);
    // Garbage keeps the length of the true reply, here the five version bytes, but may not contain
    // 0x06 or 0x15, which a reader could take for a real answer.
    EXPECT_EQ(e.replies[1].size(), 5u);
    for (const auto& r : e.replies) {
        ASSERT_FALSE(r.empty());
        for (Byte b : r) {
            EXPECT_NE(b, 0x06);
            EXPECT_NE(b, 0x15);
        }
    }

    auto dropping = Model("dv-128-k1", Faults{.dropAfter = 2});
    e = Feed(dropping, stream);
    // The first two replies pass unchanged. The later commands are still framed and keep their
    // places with empty replies.
    EXPECT_EQ(e.replies, (std::vector<ByteString>{{0x06}, {0x00, 0x11, 0x12, 0x28, 0x28}, {}, {}}));
}

// The card register reads as a real one: version 2, C_SIZE 2047 (1 GiB), 512-byte blocks,
// TAAC 1 ms, 25 Mbit/s, and a CRC7 that checks.
TEST(ModuleModel, CardRegisterIsConsistent) {
    auto model = Model("dv-128-k1");
    const ByteString csd = Feed(model, B("@D")).replies.at(0);
    ASSERT_EQ(csd.size(), 16u);
    EXPECT_EQ(csd[0] >> 6, 1);
    EXPECT_EQ(csd[1], 0x0E);
    EXPECT_EQ(csd[3], 0x32);
    EXPECT_EQ(csd[5] & 0x0F, 9);
    // The capacity is (2047 + 1) x 512 KiB = 1 GiB.
    EXPECT_EQ((csd[7] & 0x3F) << 16 | csd[8] << 8 | csd[9], 2047);
    unsigned crc = 0;
    for (std::size_t i = 0; i < 15; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const unsigned in = (csd[i] >> bit) & 1u;
            // The top bit has to be taken before the shift, because the mask to seven bits then
            // discards it. The bits go in highest first, and 0x09 stands for the low terms of x^7
            // + x^3 + 1.
            const unsigned top = (crc >> 6) & 1u;
            crc = (crc << 1) & 0x7F;
            if (in ^ top)
                crc ^= 0x09;
        }
    // The seven CRC bits sit above an end bit that is set, hence the shift and the 1.
    EXPECT_EQ(csd[15], (crc << 1) | 1u);
}

TEST(ModuleModel, EchoTestSendsEveryPacketBack) {
    auto model = ModuleModel(*FindProfile("dv-128-k1"), {}, q7emu::Modes{.echoOnZ = true});
    auto e = Feed(model, B({'Z', 0x01, 0xFE, 0x45}));
    // With echoOnZ the Z is a whole command without a reply, and what follows comes back as it is:
    // 0x45 is not run as E. The mode lasts into the next call, where U is echoed and not
    // acknowledged.
    EXPECT_EQ(e.replies, (std::vector<ByteString>{{}, {0x01, 0xFE, 0x45}}));
    e = Feed(model, B({'U'}));
    EXPECT_EQ(e.replies, std::vector<ByteString>{{'U'}});

    auto sleeping = Model("dv-128-k1");
    // Without echoOnZ the same opcode takes two parameter bytes and is acknowledged as one
    // command.
    EXPECT_EQ(Feed(sleeping, B({'Z', 0x01, 0x3C})).replies, std::vector<ByteString>{{0x06}});
}

TEST(ModuleModel, StatusFollowsSetValueAndSwitches) {
    auto model = Model("dv-128-k1");
    model.SetStatus(0xC8);
    EXPECT_EQ(Feed(model, B("z")).replies[0], B({0xC8}));
    // Old image format, indent all, FAT protected; then back.
    Feed(model, B({'Y', 6, 1, 'Y', 7, 1, 'Y', 8, 1}));
    // The three switches cover the bits 0x1C: 0xC8 | 0x1C = 0xDC. Bit 0x08 was already set, and
    // switching all three off clears it too, which leaves 0xC0 below and not the first value.
    EXPECT_EQ(Feed(model, B("z")).replies[0], B({0xDC}));
    Feed(model, B({'Y', 6, 0, 'Y', 7, 0, 'Y', 8, 0}));
    EXPECT_EQ(Feed(model, B("z")).replies[0], B({0xC0}));
}

// Class 2 modules take x as a word and y as a byte, as the tool writes them.
TEST(ModuleModel, FramesClass2WithWordX) {
    auto model = Model("dv-320-k2");
    const auto e = Feed(model, B({'C', 0, 120, 50, 10, 0xF8, 0x00, 'E'}));
    // x is 0x0078 = 120, y 0x32 = 50 and the radius 0x0A. The E as a unit of its own shows that
    // the circle took seven bytes, not the six of class 0 or the nine of class 1.
    EXPECT_EQ(e.trace, (std::vector<std::string>{"43 00 78 32 0A F8 00", "45"}));
}

TEST(ModuleModel, CardKeepsWrittenSectorsAndBytes) {
    auto model = Model("dv-128-k1");
    ByteString data(512);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<Byte>(i * 7);
    auto e = Feed(model, Cat(B({'@', 'W', 0x01, 0x00, 0x02}), data));
    ASSERT_EQ(e.replies, std::vector<ByteString>{{0x06}});
    EXPECT_EQ(Feed(model, B({'@', 'R', 0x01, 0x00, 0x02})).replies[0], data);
    // Sector 0x000002 differs from the written 0x010002 only in its high byte, so this read fails
    // if that byte is ignored.
    EXPECT_EQ(Feed(model, B({'@', 'R', 0x00, 0x00, 0x02})).replies[0], ByteString(512, 0));

    // Byte 0x01000205 lies in sector 0x010002 (as written above) at offset 5.
    e = Feed(model, B({'@', 'A', 0x02, 0x00, 0x04, 0x05, '@', 'r', '@', 'A', 0x00, 0x00, 0x00, 0x10,
                       '@', 'w', 'z', '@', 'r'}));
    EXPECT_EQ(e.replies, (std::vector<ByteString>{{0x06}, {data[5]}, {0x06}, {0x06}, {'z'}}));
    EXPECT_EQ(model.ReadSector(0)[0x10], 'z');
}

TEST(ModuleModel, HookSeesCommandsAndMayReplace) {
    auto model = Model("dv-128-k1");
    std::vector<std::string> seen;
    // The hook gets the reply by reference: assigning to it replaces the model's answer, and
    // leaving it alone keeps it.
    model.SetCommandHook([&](std::span<const Byte> command, ByteString& reply) {
        seen.push_back(q7::HexOfBytes(command));
        if (command[0] == 'R')
            reply = {0xF8, 0x00};
    });
    const auto e = Feed(model, B({'E', 0x00, 'R', 3, 4}));
    // The refused 0x00 yields a unit but never reaches the hook, so R is the second command seen
    // and yet the third reply.
    EXPECT_EQ(seen, (std::vector<std::string>{"45", "52 03 04"}));
    EXPECT_EQ(e.replies[2], B({0xF8, 0x00}));
}

} // namespace
