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
using q7emu::FindProfile;
using q7emu::ModuleModel;

ByteString Text(std::string_view text) {
    ByteString bytes(text.begin(), text.end());
    bytes.push_back(0x00);
    return bytes;
}
ByteString Data(std::size_t n) {
    ByteString data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<Byte>(0x30 + i);
    return data;
}
ByteString Size(std::uint32_t n) {
    return B({static_cast<int>(n >> 24), static_cast<int>((n >> 16) & 0xFF),
              static_cast<int>((n >> 8) & 0xFF), static_cast<int>(n & 0xFF)});
}

// A FAT module: the Vireon panel has FAT in its status byte.
struct Card : testing::Test {
    ModuleModel module{*FindProfile("vireon-240x320")};

    std::vector<ByteString> Send(const ByteString& bytes) {
        std::vector<ByteString> replies;
        for (auto& unit : module.Receive(bytes))
            replies.push_back(unit.reply);
        return replies;
    }
    // Sends in pieces of `chunk` bytes and gathers every reply.
    std::vector<ByteString> SendInPieces(const ByteString& bytes, std::size_t chunk) {
        std::vector<ByteString> replies;
        for (std::size_t i = 0; i < bytes.size(); i += chunk) {
            const auto end = std::min(bytes.size(), i + chunk);
            for (auto& r : Send(ByteString(bytes.begin() + static_cast<long>(i),
                                           bytes.begin() + static_cast<long>(end))))
                replies.push_back(r);
        }
        return replies;
    }
    ByteString Write(int handshake, std::string_view name, std::uint32_t size) {
        return Cat(Cat(B({'@', 't', handshake}), Text(name)), Size(size));
    }
};

const ByteString kAck = {0x06};

// 25 bytes in blocks of 10: the start byte, one after each block but the last, and the
// final byte; however the bytes arrive.
TEST_F(Card, WriteAcknowledgesEveryBlockAndTheEnd) {
    EXPECT_EQ(Send(Write(0x0A, "F.TXT", 25)), std::vector<ByteString>{kAck});
    const ByteString data = Data(25);
    EXPECT_EQ(SendInPieces(data, 7), (std::vector<ByteString>{kAck, kAck, kAck}));
    ASSERT_EQ(module.Files().count("F.TXT"), 1u);
    EXPECT_EQ(module.Files().at("F.TXT"), data);
    // Back to commands afterwards.
    EXPECT_EQ(Send(B({'E'})), std::vector<ByteString>{kAck});
}

struct WriteCase {
    int handshake;
    std::uint32_t size;
    std::size_t acksAfterStart;
};

TEST_F(Card, WriteBlockCounts) {
    // 20 bytes of 10: one after the first block and the final one; block size 0: only the
    // final one; bit 6 (no double ack) changes nothing on the module's side.
    for (const WriteCase c : {WriteCase{0x0A, 20, 2}, WriteCase{0x00, 20, 1},
                              WriteCase{0x4A, 25, 3}, WriteCase{0x01, 3, 3}}) {
        module = ModuleModel{*FindProfile("vireon-240x320")};
        EXPECT_EQ(Send(Write(c.handshake, "G", c.size)), std::vector<ByteString>{kAck});
        EXPECT_EQ(Send(Data(c.size)).size(), c.acksAfterStart) << c.handshake;
        EXPECT_EQ(module.Files().at("G"), Data(c.size));
    }
}

TEST_F(Card, WriteEmptyAndAppend) {
    EXPECT_EQ(Send(Write(0x0A, "E.TXT", 0)), std::vector<ByteString>{B({0x06, 0x06})});
    EXPECT_TRUE(module.Files().at("E.TXT").empty());

    module.PutFile("LOG.TXT", Data(3));
    Send(Write(0xCA, "log.txt", 2)); // append, names compare without case
    Send(B({'x', 'y'}));
    EXPECT_EQ(module.Files().size(), 2u);
    EXPECT_EQ(module.Files().at("log.txt"), Cat(Data(3), B({'x', 'y'})));
}

TEST_F(Card, ReadSendsABlockPerAcknowledgement) {
    const ByteString data = Data(25);
    module.PutFile("Object.obj", data);
    EXPECT_EQ(Send(Cat(B({'@', 'a', 10}), Text("Object.obj"))), std::vector<ByteString>{Size(25)});
    // Double acknowledgement at the start: two blocks back to back; then the last block
    // comes with the final byte.
    const auto first = Send(B({0x06, 0x06}));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Cat(first[0], first[1]), ByteString(data.begin(), data.begin() + 20));
    EXPECT_EQ(Send(kAck),
              std::vector<ByteString>{Cat(ByteString(data.begin() + 20, data.end()), kAck)});
    EXPECT_EQ(Send(B({'E'})), std::vector<ByteString>{kAck});
}

TEST_F(Card, ReadWholeFileMissingAndEmpty) {
    module.PutFile("A", Data(5));
    EXPECT_EQ(Send(Cat(B({'@', 'a', 0}), Text("A"))), std::vector<ByteString>{Size(5)});
    EXPECT_EQ(Send(kAck), std::vector<ByteString>{Cat(Data(5), kAck)});

    EXPECT_EQ(Send(Cat(B({'@', 'a', 10}), Text("NONE"))), std::vector<ByteString>{Size(0)});
    EXPECT_EQ(Send(kAck), std::vector<ByteString>{B({0x15})});

    module.PutFile("EMPTY", {});
    EXPECT_EQ(Send(Cat(B({'@', 'a', 10}), Text("EMPTY"))), std::vector<ByteString>{Size(0)});
    EXPECT_EQ(Send(kAck), std::vector<ByteString>{kAck});
}

// A PC that stops acknowledging and sends a command ends the transfer.
TEST_F(Card, ReadEndsAtAnyOtherByte) {
    module.PutFile("A", Data(30));
    Send(Cat(B({'@', 'a', 10}), Text("A")));
    Send(kAck);
    EXPECT_EQ(Send(B({'U'})), std::vector<ByteString>{kAck});
}

TEST_F(Card, DirectoryAndErase) {
    module.PutFile("A.TXT", {});
    module.PutFile("B.txt", {});
    module.PutFile("C.BMP", {});
    EXPECT_EQ(Send(Cat(B({'@', 'd'}), Text("*.TXT"))),
              std::vector<ByteString>{Cat(
                  ByteString{'A', '.', 'T', 'X', 'T', '\n', 'B', '.', 't', 'x', 't', '\n'}, kAck)});
    EXPECT_EQ(Send(Cat(B({'@', 'd'}), Text("?.BMP"))),
              std::vector<ByteString>{B({'C', '.', 'B', 'M', 'P', '\n', 0x06})});
    EXPECT_EQ(Send(Cat(B({'@', 'e'}), Text("a.txt"))), std::vector<ByteString>{kAck});
    EXPECT_EQ(Send(Cat(B({'@', 'e'}), Text("a.txt"))), std::vector<ByteString>{B({0x15})});
    EXPECT_EQ(module.Files().size(), 2u);
}

// Without FAT on its card the module refuses the file commands.
TEST(CardWithoutFat, RefusesFileCommands) {
    ModuleModel module{*FindProfile("dv-128-k1")};
    const auto units = module.Receive(Cat(Cat(B({'@', 't', 10}), Text("F")), Size(3)));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].reply, B({0x15}));
    // The would-be data is read as commands again.
    EXPECT_EQ(module.Receive(B({'E'}))[0].reply, kAck);
}

} // namespace
