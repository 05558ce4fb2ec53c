// The commands of the panels outside the drawing and text table of BuilderRoundTripTest
// (display control, sleep, scroll, touch, joystick, sound, I/O, pointer and the script
// commands) list with their fields and assemble back, on every device class. The string
// and CSV variable commands have no length rule: from them on a listing is raw bytes,
// which still assemble back.
#include "commands/GeneralCommands.h"
#include "commands/PeripheralCommands.h"
#include "q7test/ListingRoundTrip.h"
#include "script/ScriptCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace q7 {
namespace {

// Builds one command of each kind, with coordinates fitted to the class: x goes past 255 (300,
// 310) for classes 1, 2 and 4, y goes past 255 (290, 270) for class 1 alone, and the other cases
// stay below 255. Both tests' classes come from the suite's parameter, so a class added there
// needs its widths decided here.
std::vector<CommandBytes> PanelCommands(int cls) {
    const bool wideX = cls == 1 || cls == 2 || cls == 4;
    const bool wideY = cls == 1;
    SleepPanel sleep;
    sleep.offUsd = true;
    sleep.wakeSerial = true;
    sleep.seconds = 42;
    DetectRegionPanel region{wideX ? 300 : 10, wideY ? 290 : 20, 30, 40};
    GetJoystickPanel joystick{6, true, 3};
    WaitJoystickPanel waitJoystick{2, true, 5, 1234};
    // The quotes inside the file name make the listing carry a string that holds its own delimiter
    // and still has to assemble back.
    PlayWavPanel wav{1, "Song \"B\".wav"};
    PointerAppearancePanel pointer{1, 1, 0, colors::kTeal};
    MovePointerPanel move{wideX ? 310 : 11, wideY ? 270 : 12};
    return {
        BuildBacklight(true),
        BuildDisplayOn(false),
        BuildPower(true),
        BuildTouchEnable(true),
        BuildNewImageFormat(false),
        BuildContrast(kContrastDefault),
        BuildIndent(true),
        BuildOrientation(OrientationEntry::LandscapeR),
        BuildSleep(sleep),
        BuildScroll(ScrollAction::Left),
        BuildScrollSpeed(3),
        BuildGetTouch(5),
        BuildDetectRegion(region, cls),
        BuildWaitTouch(kWaitMsDefault),
        BuildGetJoystick(joystick),
        BuildWaitJoystick(waitJoystick),
        BuildSetVolume(kVolumeDefault),
        BuildVolumeStep(VolumeStep::Down8),
        BuildPlayWav(wav),
        BuildReadBus(),
        BuildReadPin(7),
        BuildWriteBus(0xA5),
        BuildWritePin(3, 1),
        BuildPointerAppearance(pointer),
        BuildMovePointer(move, cls),
        BuildPointerCoordinates(),
        BuildVsyncLock(),
        BuildDelay(100),
        BuildSetCounter(300),
        BuildDecrementCounter(),
        BuildGotoIfNot0(0, 0), // back to the first command: a label
        BuildGoto(1, 2),       // beyond the script: a number
        BuildConditionalGoto(1, CompareOp::NotEqual, 5, 0, 0),
        BuildTraceOn(),
        BuildTraceOff(),
        BuildManipulateVariable(3, VariableOp::Sub32, 999),
        BuildReadVariable(1, 1, 0),
        BuildWriteVariable(15, 500, 65535),
        BuildFormattedVariable(1, 2, 0, 0xFFFF, 1),
        BuildFormattedVariableWithFormat(0, 0, 0, 0xFFFF, 1, 12).bytes,
        BuildExit(),
    };
}

// The parameter is the device class handed to the builders and to the lister.
class PanelListing : public testing::TestWithParam<int> {};

// Checks each command alone first, so a failure names the bytes of the one at fault, then all of
// them joined, where every command must end exactly where the next begins and the jump to 0 meets
// a whole script.
TEST_P(PanelListing, EveryCommandListsWithItsFieldsAndAssemblesBack) {
    const int cls = GetParam();
    ByteString script;
    for (const CommandBytes& command : PanelCommands(cls)) {
        // An empty command would add nothing to the joined script and so go unnoticed there; the
        // assertion ends the test instead.
        ASSERT_FALSE(command.empty());
        EXPECT_TRUE(q7test::ListsAndAssemblesBack(command, cls)) << HexOfBytes(command);
        script.insert(script.end(), command.begin(), command.end());
    }
    EXPECT_TRUE(q7test::ListsAndAssemblesBack(script, cls));
}

// Puts a measured command (erase) before each unmeasured one and a further byte, 0x0C, after it.
// The lister cannot tell where the unmeasured command ends, so it must report the problem and
// leave the last line raw, trailing byte included.
TEST_P(PanelListing, CommandsWithoutALengthRuleLeaveTheRestRaw) {
    const int cls = GetParam();
    const std::vector<CommandBytes> unmeasured{
        BuildManipulateString(StringOp::Append, 2, 0, "AB"),
        BuildReadCsv("S1 x1 x2", CsvReadMode::Next, false, ",", "abcd").bytes,
        BuildWriteCsv("S1 S2 1 2", CsvWriteMode::Append, true, ",", "abcd").bytes,
    };
    for (const CommandBytes& command : unmeasured) {
        ByteString script = BuildErase();
        script.insert(script.end(), command.begin(), command.end());
        script.push_back(0x0C);
        const ScriptListing listing = ListScript(script, cls);
        EXPECT_NE(listing.problem.find("no length rule"), std::string::npos) << listing.problem;
        EXPECT_TRUE(listing.lines.back().raw);
        EXPECT_TRUE(q7test::ListsAndAssemblesBack(script, cls, false));
    }
}

// The name generator turns the parameter into a suffix, so class 4 runs as Class4.
INSTANTIATE_TEST_SUITE_P(DeviceClasses, PanelListing, testing::Values(0, 1, 2, 4),
                         [](const auto& info) { return "Class" + std::to_string(info.param); });

} // namespace
} // namespace q7
