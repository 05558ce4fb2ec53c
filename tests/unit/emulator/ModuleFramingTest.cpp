/*
 * Checks where ModuleCommandLength ends the command at the front of a byte stream, by device class
 * and image format. Each table row is padded to a full command and followed by one more byte that
 * must not be counted, then tried again one byte short, which must ask for more. A separate test
 * covers opcodes that are not handled.
 */
#include "ModuleFraming.h"

#include <gtest/gtest.h>

namespace {

using q7::Byte;
using q7::ByteString;
using Kind = q7::CommandLengthResult::Kind;

ByteString B(std::initializer_list<int> values) {
    ByteString bytes;
    for (int v : values)
        bytes.push_back(static_cast<Byte>(v));
    return bytes;
}

struct FrameCase {
    const char* name;
    int deviceClass;
    bool newImageFormat;
    ByteString head; // padded with 0x01 up to length
    std::size_t length;
};
// Names recur in the table under another class, so a failure prints the class as well.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name << " class " << c.deviceClass;
}

class ModuleFraming : public testing::TestWithParam<FrameCase> {};

// The commands as the tool's builders write them; one byte fewer waits for the rest.
TEST_P(ModuleFraming, CutsCommandsAsTheToolWritesThem) {
    const auto& c = GetParam();
    ByteString bytes = c.head;
    bytes.resize(c.length, 0x01);
    bytes.push_back('E'); // the next command
    const auto whole = q7emu::ModuleCommandLength(bytes, c.deviceClass, c.newImageFormat);
    ASSERT_EQ(whole.kind, Kind::Ok);
    EXPECT_EQ(whole.length, c.length);
    // For the bare $ this cut is empty, so empty input has to ask for more too.
    const ByteString cut(bytes.begin(), bytes.begin() + static_cast<long>(c.length) - 1);
    EXPECT_EQ(q7emu::ModuleCommandLength(cut, c.deviceClass, c.newImageFormat).kind,
              Kind::NeedMore);
}

// The class sets the width of the coordinates: a region is the opcode and four of them, 1 + 4 = 5
// bytes on class 0 and 1 + 8 = 9 on class 1. Class 2 has a word x and a byte y, so its pointer
// move takes 2 + 2 + 1 = 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleFraming,
    testing::Values(
        // 13 00 2C 03 81 41 42 "abcd" 00, the default "Read CSV".
        FrameCase{"read csv", 0, true,
                  B({0x13, 0x00, 0x2C, 0x03, 0x81, 0x41, 0x42, 'a', 'b', 'c', 'd', 0}), 12},
        FrameCase{"write csv none", 1, true, B({0x14, 0x80, 0x2C, 0x00, 'f', 0}), 6},
        FrameCase{"string variable", 0, true, B({0x15, 3, 2, 'A', 'B', 0}), 6},
        FrameCase{"string from variable 0", 0, true, B({0x15, 3, 2, 0, 0}), 5},
        FrameCase{"scroll", 0, true, B({'$', 'S', 2, 7}), 4},
        FrameCase{"pointer look", 1, true, B({'$', 'P'}), 7},
        FrameCase{"pointer move", 1, true, B({'$', 'M'}), 6},
        FrameCase{"pointer move", 2, true, B({'$', 'M'}), 5},
        FrameCase{"pointer coordinates", 0, true, B({'$', 'C'}), 2},
        FrameCase{"vsync lock", 0, true, B({'$', 'V'}), 2},
        FrameCase{"bare $", 0, true, B({'$'}), 1}, FrameCase{"sleep", 1, true, B({'Z'}), 3},
        FrameCase{"region", 1, true, B({'u'}), 9}, FrameCase{"region", 0, true, B({'u'}), 5},
        FrameCase{"card to screen short", 1, true, B({'@', 'I'}), 9},
        FrameCase{"card to screen long", 1, false, B({'@', 'I'}), 14},
        FrameCase{"card to screen long", 0, false, B({'@', 'I'}), 10},
        FrameCase{"video short", 0, true, B({'@', 'V'}), 8},
        FrameCase{"video long", 1, false, B({'@', 'V'}), 17},
        FrameCase{"dma video", 0, true, B({'@', 'M'}), 13},
        FrameCase{"circle", 2, true, B({'C'}), 7}, FrameCase{"circle", 1, true, B({'C'}), 9}));

TEST(ModuleFramingUnknown, KeepsTheScriptRulesRefusals) {
    EXPECT_EQ(q7emu::ModuleCommandLength(B({0xC5}), 0, true).kind, Kind::Unhandled);
    EXPECT_EQ(q7emu::ModuleCommandLength(B({'@', 'Q'}), 0, true).kind, Kind::Unhandled);
    // This opcode is known, but the count byte that decides the length has not come yet, so the
    // answer is to wait and not to refuse.
    EXPECT_EQ(q7emu::ModuleCommandLength(B({0x13, 0, ','}), 0, true).kind, Kind::NeedMore);
}

} // namespace
