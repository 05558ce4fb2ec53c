/*
 * The tests compare the bytes built for touch, joystick, sound, pin and pointer commands with
 * their expected hex text. Fixed builders go through one table of cases, each built while the
 * suite is set up. BuildTune has its own tests because it parses text and returns messages and a
 * time-out along with the bytes. The last test checks reply lengths in the opcode table, which
 * decide how much of an answer is waited for.
 */
#include "commands/PeripheralCommands.h"
#include "BytesCase.h"
#include "commands/GeneralCommands.h"
#include "protocol/OpcodeTable.h"

namespace {

using namespace q7;
using q7test::BytesCase;

// A class of its own gives these cases their own suite name while the case type and the naming
// stay shared.
class PeripheralBytes : public q7test::BytesCaseTest {};

TEST_P(PeripheralBytes, Match) {
    EXPECT_EQ(HexOfBytes(GetParam().actual), GetParam().expectedHex);
}

// Words go out high byte first: 500 becomes 01 F4. In the joystick wait, F5 is variable 15 in the
// upper four bits and 5 in the lower four; with the flag off the variable leaves no trace, so the
// byte is 01. The outer two boxes of the bus byte give 81, the highest and lowest bits.
INSTANTIATE_TEST_SUITE_P(
    Builders, PeripheralBytes,
    testing::Values(
        BytesCase{"GetTouchCoordinates", BuildGetTouch(5), "6F 05"},
        BytesCase{"DetectRegionClass1", BuildDetectRegion({}, 1), "75 00 00 00 00 00 64 00 64"},
        BytesCase{"WaitTouchDefault", BuildWaitTouch(kWaitMsDefault), "77 27 10"},
        BytesCase{"WaitTouchLongest", BuildWaitTouch(65535), "77 FF FF"},
        BytesCase{"JoystickReturnImmediately", BuildGetJoystick({6, false, 1}), "4A 08"},
        BytesCase{"JoystickCycledToVariable2", BuildGetJoystick({7, true, 2}), "4A 2F"},
        BytesCase{"JoystickVariableIgnoredWhenClear", BuildGetJoystick({7, false, 2}), "4A 0F"},
        BytesCase{"WaitJoystickUp500", BuildWaitJoystick({1, false, 1, 500}), "6A 01 01 F4"},
        BytesCase{"WaitJoystickFireToVariable15", BuildWaitJoystick({5, true, 15, 65535}),
                  "6A F5 FF FF"},
        BytesCase{"NoteDefault", BuildNote({}), "4E 01 F4 03 E8"},
        BytesCase{"SetVolumeDefault", BuildSetVolume(kVolumeDefault), "76 64"},
        BytesCase{"Mute", BuildVolumeStep(VolumeStep::Mute), "76 00"},
        BytesCase{"Unmute", BuildVolumeStep(VolumeStep::Unmute), "76 FF"},
        BytesCase{"VolumeUp", BuildVolumeStep(VolumeStep::Up), "76 FD"},
        BytesCase{"VolumeDown", BuildVolumeStep(VolumeStep::Down), "76 02"},
        BytesCase{"VolumeUp8", BuildVolumeStep(VolumeStep::Up8), "76 FE"},
        BytesCase{"VolumeDown8", BuildVolumeStep(VolumeStep::Down8), "76 01"},
        BytesCase{"PlayWavDefault", BuildPlayWav({}), "40 6C 00 44 65 6D 6F 2E 77 61 76 00"},
        BytesCase{"PlayWavLoop", BuildPlayWav({5, "a"}), "40 6C 05 61 00"},
        BytesCase{"ReadBus", BuildReadBus(), "61"}, BytesCase{"ReadPin", BuildReadPin(15), "69 0F"},
        BytesCase{"WriteBusOuterBoxes",
                  BuildWriteBus(BusByte({true, false, false, false, false, false, false, true})),
                  "57 81"},
        BytesCase{"WritePin", BuildWritePin(3, 1), "79 03 01"},
        BytesCase{"PointerDefault", BuildPointerAppearance({}), "24 50 00 00 00 04 10"},
        BytesCase{"PointerShownSolidLarge", BuildPointerAppearance({1, 1, 1, colors::kWhite}),
                  "24 50 01 01 01 FF FF"},
        BytesCase{"MovePointerClass2", BuildMovePointer({300, 7}, 2), "24 4D 01 2C 07"},
        BytesCase{"PointerCoordinates", BuildPointerCoordinates(), "24 43"},
        BytesCase{"BareDollar", BuildBareDollar(), "24"},
        BytesCase{"VsyncLock", BuildVsyncLock(), "24 56"}),
    q7test::CaseName);

TEST(Tune, DefaultLine) {
    const BuiltCommand built = BuildTune(kDefaultTune);
    EXPECT_TRUE(built.messages.empty());
    EXPECT_EQ(HexOfBytes(built.bytes), "6E 07 00 0D 00 FA 00 0D 00 FA 00 0F 00 FA 00 11 00 FA "
                                       "00 0D 00 FA 00 11 00 FA 00 0F 00 FA");
    // Seven notes of 250 ms make 1750 ms, plus a margin of 100.
    EXPECT_EQ(built.timeoutOverrideMs, 1850);
}

// The unpaired 15 is not simply dropped: the whole command is withheld and the message says why.
TEST(Tune, OddCountSendsNothing) {
    const BuiltCommand built = BuildTune("13 250 15");
    EXPECT_FALSE(built.Sends());
    EXPECT_EQ(built.messages,
              std::vector<std::string>{"There must be an even number of Note / Duration Pairs"});
}

// The good number 13 is lost with the bad one. A count of 0 still goes out, unlike the odd count
// above, and the time-out shrinks to the margin of 100 alone.
TEST(Tune, InvalidNumberSendsAnEmptyTune) {
    const BuiltCommand built = BuildTune("13 25o");
    EXPECT_EQ(built.messages, std::vector<std::string>{"Invalid number 25o"});
    EXPECT_EQ(HexOfBytes(built.bytes), "6E 00");
    EXPECT_EQ(built.timeoutOverrideMs, 100);
}

std::string PairsText(int pairs) {
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "1 2 ";
    return text;
}

// 255 pairs of two words each make 1020 bytes after the opcode and the count. With 256 pairs the
// count byte would wrap to 0, so nothing is sent.
TEST(Tune, PairCountFitsOneByte) {
    const BuiltCommand full = BuildTune(PairsText(255));
    ASSERT_TRUE(full.Sends());
    EXPECT_EQ(full.bytes.size(), 2u + 255u * 4u);
    EXPECT_EQ(full.bytes[1], 0xFF);
    EXPECT_EQ(full.timeoutOverrideMs, 255 * 2 + 100);

    const BuiltCommand over = BuildTune(PairsText(256));
    EXPECT_FALSE(over.Sends());
    EXPECT_EQ(over.messages, std::vector<std::string>{TooManyPairsMessage(256)});
}

// 70000 is 0x11170, of which 11 70 remains. The time-out is worked out from the 255 that is sent,
// not from the -1 that was typed.
TEST(Tune, ValuesKeepTheirLow16BitsAndTheWaitFollowsThem) {
    // The word encoder truncates toward zero: -1 goes out as 00 FF, played as 255 ms.
    const BuiltCommand built = BuildTune("70000 -1");
    EXPECT_EQ(HexOfBytes(built.bytes), "6E 01 11 70 00 FF");
    EXPECT_EQ(built.timeoutOverrideMs, 255 + 100);
}

TEST(PointerCoordinates, TheWaitCoversTheThreeByteAnswer) {
    // Three bytes here against one for the scroll speed show that the two commands are looked up
    // separately.
    EXPECT_EQ(LookupOpcode(BuildPointerCoordinates()).replyLength, 3);
    EXPECT_EQ(LookupOpcode(BuildScrollSpeed(7)).replyLength, 1);
}

} // namespace
