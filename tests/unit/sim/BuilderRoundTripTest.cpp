// The simulator reads every command the panels build to its last byte, on every
// device class: a field written in one width and read in another would shift every
// later field (and the next command's bytes would be taken as parameters).
#include "RomFixture.h"
#include "commands/GeneralCommands.h"
#include "commands/GlyphSamples.h"
#include "commands/GraphicsCommands.h"
#include "commands/PeripheralCommands.h"
#include "commands/TextCommands.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "sim/CommandSimulator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace q7;
using namespace simtest;

namespace {

std::vector<std::pair<std::string, CommandBytes>> BuiltCommands(int cls) {
    PolygonPanel three;
    three.vertexCount = 3;
    // Groups exist only on classes 1 and 2; elsewhere every glyph is 8 x 8.
    const int group = HasGlyphGroups(cls) ? 2 : 0;
    return {
        {"Circle", BuildCircle({300, 260, 280}, cls)},
        {"Triangle", BuildTriangle({}, cls)},
        {"Line", BuildLine({}, cls)},
        {"Rectangle", BuildRectangle({}, cls)},
        {"Ellipse", BuildEllipse({}, cls)},
        {"Polygon", BuildPolygon({}, cls)},
        {"PolygonOfThree", BuildPolygon(three, cls)},
        {"PutPixel", BuildPutPixel({}, cls)},
        {"ReadPixel", BuildReadPixel({}, cls)},
        {"BlockCopy", BuildBlockCopy({}, cls)},
        {"PenStyle", BuildPenStyle(PenStyle::Empty)},
        {"AddChar", BuildAddChar({group, 1, GlyphSampleText(group, 0)}, cls).bytes},
        {"DrawChar", BuildDrawChar({group, 1}, cls)},
        {"UnformattedString", BuildUnformattedString({}, cls)},
        {"FormattedString", BuildFormattedString({})},
        {"FormattedChar", BuildFormattedChar({}).bytes},
        {"UnformattedChar", BuildUnformattedChar({}, cls).bytes},
        {"Opacity", BuildOpacity(TextOpacity::Opaque)},
        {"FontSize", BuildFontSize(1)},
        {"TextButton", BuildTextButton({}, cls)},
        {"Background", BuildBackground(colors::kRed)},
        {"Erase", BuildErase()},
        {"Note", BuildNote({})},
        {"Tune", BuildTune(kDefaultTune).bytes},
    };
}

class BuilderRoundTrip : public testing::TestWithParam<int> {};

TEST_P(BuilderRoundTrip, SimulatorReadsEveryBuiltCommandToItsEnd) {
    const int cls = GetParam();
    RomRecipe recipe;
    recipe.fonts.push_back(TinyFont());
    RomImage rom = ParseRomImage(SmallRom(recipe)).image;
    q7test::FakeWorld w;
    SimPanel panel;
    q7test::FakeSimHost host{w};
    CommandSimulator sim{DisplayState{panel, rom, w.engine.Link(), w.engine.Settings()}, host};
    w.engine.Link().deviceClass = cls;
    panel.SetSize(64, 64);
    for (const auto& [name, command] : BuiltCommands(cls)) {
        ASSERT_FALSE(command.empty()) << name << " was refused";
        ParamCursor cursor(command);
        sim.Simulate(command, cursor);
        EXPECT_FALSE(cursor.Overrun()) << name;
        EXPECT_EQ(cursor.Position(), command.size()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(DeviceClasses, BuilderRoundTrip, testing::Values(0, 1, 2, 4),
                         [](const auto& info) { return "Class" + std::to_string(info.param); });

} // namespace
