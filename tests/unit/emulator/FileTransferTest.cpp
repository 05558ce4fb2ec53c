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

using q7test::Size;
using q7test::Text;
ByteString Data(std::size_t n) {
    return q7test::Pattern(n, 1, 0x30);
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

// Everything the module sends back for a stream, joined.
ByteString Joined(const std::vector<ByteString>& replies) {
    ByteString all;
    for (const auto& r : replies)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

struct WriteCase {
    const char* name;
    int handshake;
    std::uint32_t size;
    ByteString start;     // the reply to "@t"
    std::size_t dataAcks; // bytes sent back during the data, final byte included
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteAcks : public Card, public testing::WithParamInterface<WriteCase> {};

// Bit 6 clear and 1 < block size < file size: two bytes at the start and one
// acknowledgement ahead of the PC, so the one after the last block but one is left out.
// Whatever the mode, the bytes in all are one per block the PC waits after plus the
// start and the final byte, however the data arrives.
TEST_P(WriteAcks, StartAndBlockAcknowledgements) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(Joined(Send(Write(c.handshake, "F.TXT", c.size))), c.start);
    const ByteString data = Data(c.size);
    EXPECT_EQ(Joined(SendInPieces(data, 7)), ByteString(c.dataAcks, 0x06));
    ASSERT_EQ(module.Files().count("F.TXT"), 1u);
    EXPECT_EQ(module.Files().at("F.TXT"), data);
    EXPECT_EQ(Send(B({'E'})), std::vector<ByteString>{kAck}); // back to commands
}

INSTANTIATE_TEST_SUITE_P(Table, WriteAcks,
                         testing::Values(WriteCase{"Double25of10", 0x0A, 25, B({6, 6}), 2},
                                         WriteCase{"Single25of10", 0x4A, 25, B({6}), 3},
                                         WriteCase{"Double20of10", 0x0A, 20, B({6, 6}), 1},
                                         WriteCase{"Single20of10", 0x4A, 20, B({6}), 2},
                                         WriteCase{"BlockIsFile", 0x0A, 10, B({6}), 1},
                                         WriteCase{"BlockOverFile", 0x32, 10, B({6}), 1},
                                         WriteCase{"WholeFile", 0x00, 20, B({6}), 1},
                                         WriteCase{"OneByteBlocks", 0x01, 3, B({6}), 3},
                                         WriteCase{"Double3of2", 0x02, 3, B({6, 6}), 1},
                                         WriteCase{"AppendDouble", 0x8A, 25, B({6, 6}), 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The PC's side of a write as the tool runs it: after each block but the last it takes
// one byte, then one final byte. Against the module it never waits for a byte that is
// not coming, and nothing is left over, for any block size, file size and mode.
TEST_F(Card, WriteNeverLeavesThePcWaitingOrBytesOver) {
    for (const int block : {0, 1, 2, 10, 50}) {
        for (const std::uint32_t size : {1u, 2u, 9u, 10u, 11u, 20u, 25u, 100u, 513u}) {
            for (const int bit6 : {0x00, 0x40}) {
                SCOPED_TRACE(testing::Message()
                             << "block " << block << " size " << size << " bit6 " << bit6);
                module = ModuleModel{*FindProfile("vireon-240x320")};
                ByteString received = Joined(Send(Write(block | bit6, "W", size)));
                ASSERT_FALSE(received.empty());
                received.erase(received.begin()); // the start byte
                const ByteString data = Data(size);
                for (std::uint32_t p = 0; p < size;) {
                    const std::uint32_t n =
                        block == 0 ? size : std::min<std::uint32_t>(block, size - p);
                    const ByteString piece(data.begin() + p, data.begin() + p + n);
                    const ByteString more = Joined(Send(piece));
                    received.insert(received.end(), more.begin(), more.end());
                    p += n;
                    if (p < size) { // the wait after a block with more to follow
                        ASSERT_FALSE(received.empty()) << "waiting after " << p;
                        received.erase(received.begin());
                    }
                }
                EXPECT_EQ(received, B({6})) << "the final byte alone";
                EXPECT_EQ(module.Files().at("W"), data);
            }
        }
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
