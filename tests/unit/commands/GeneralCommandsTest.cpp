/*
 * Compares the bytes of the general display, sleep and scroll builders with fixed hex text, one
 * table row per setting. The builders run when the table is made, and a single test body then
 * compares each result. Orientation codes are separate from the bytes on the wire, so their
 * mapping has its own test in both directions.
 */
#include "commands/GeneralCommands.h"
#include "BytesCase.h"

namespace {

using namespace q7;
using q7test::BytesCase;

class GeneralBytes : public q7test::BytesCaseTest {};

TEST_P(GeneralBytes, Match) {
    EXPECT_EQ(HexOfBytes(GetParam().actual), GetParam().expectedHex);
}

// These two boxes together give the flag byte 81; the second value stays at its default, 3C or 60.
SleepPanel UsdAndSerial() {
    SleepPanel p;
    p.offUsd = true;
    p.wakeSerial = true;
    return p;
}

// Filled by position: seven flags, then the value 255. All seven set give EF, which is FF without
// 10 hex, so a reordered struct would change what this builds.
SleepPanel EveryBox() {
    return SleepPanel{true, true, true, true, true, true, true, 255};
}

// Some switches are inverted on the wire: touch on sends 00 and off sends 01, while power down
// sends 01 for true. The scroll actions share the prefix 24 53, and the two bytes after it tell
// enable, disable, left and right apart.
INSTANTIATE_TEST_SUITE_P(
    Builders, GeneralBytes,
    testing::Values(
        BytesCase{"BackgroundDefault", BuildBackground(colors::kBlack), "42 00 00"},
        BytesCase{"BackgroundRed", BuildBackground(colors::kRed), "42 F8 00"},
        BytesCase{"Erase", BuildErase(), "45"},
        BytesCase{"BacklightUp", BuildBacklight(false), "59 00 00"},
        BytesCase{"DisplayLifted", BuildDisplayOn(false), "59 01 00"},
        BytesCase{"ContrastDefault", BuildContrast(kContrastDefault), "59 02 08"},
        BytesCase{"PowerDown", BuildPower(true), "59 03 01"},
        BytesCase{"TouchOnSendsZero", BuildTouchEnable(true), "59 05 00"},
        BytesCase{"TouchOffSendsOne", BuildTouchEnable(false), "59 05 01"},
        BytesCase{"NewImagesDownSendsZero", BuildNewImageFormat(true), "59 06 00"},
        BytesCase{"IndentFirst", BuildIndent(false), "59 07 00"},
        BytesCase{"IndentAll", BuildIndent(true), "59 07 01"},
        BytesCase{"Landscape", BuildOrientation(OrientationEntry::Landscape), "59 04 01"},
        BytesCase{"LandscapeR", BuildOrientation(OrientationEntry::LandscapeR), "59 04 02"},
        BytesCase{"Portrait", BuildOrientation(OrientationEntry::Portrait), "59 04 03"},
        BytesCase{"PortraitR", BuildOrientation(OrientationEntry::PortraitR), "59 04 04"},
        BytesCase{"SleepDefault", BuildSleep({}), "5A 00 3C"},
        BytesCase{"SleepUsdAndSerial", BuildSleep(UsdAndSerial()), "5A 81 3C"},
        BytesCase{"SleepEveryBoxLeavesBit4Clear", BuildSleep(EveryBox()), "5A EF FF"},
        BytesCase{"ScrollEnable", BuildScroll(ScrollAction::Enable), "24 53 00 01"},
        BytesCase{"ScrollDisable", BuildScroll(ScrollAction::Disable), "24 53 00 00"},
        BytesCase{"ScrollLeft", BuildScroll(ScrollAction::Left), "24 53 01 00"},
        BytesCase{"ScrollRight", BuildScroll(ScrollAction::Right), "24 53 01 01"},
        BytesCase{"ScrollSpeedDefault", BuildScrollSpeed(kScrollSpeedDefault), "24 53 02 07"}),
    q7test::CaseName);

// The array is indexed by the enum's numeric value, so its order must follow the enum's. Each code
// must also lead back to the same entry.
TEST(OrientationEntries, MapToCodesAndBack) {
    const int codes[] = {250, 248, 249, 247};
    for (int i = 0; i < 4; ++i) {
        const auto entry = static_cast<OrientationEntry>(i);
        EXPECT_EQ(OrientationCode(entry), codes[i]);
        EXPECT_EQ(OrientationEntryOf(codes[i]), entry);
    }
    // A code outside the four yields no entry rather than a default one.
    EXPECT_FALSE(OrientationEntryOf(0).has_value());
}

} // namespace
