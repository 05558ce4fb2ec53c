// What the "Script Execution" group shows for each script status.
#include "script/ScriptBuffer.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// A script that has been loaded and stepped once: labels that only "No Script Loaded"
// may change.
ScriptBuffer LoadedAndStepped() {
    ScriptBuffer script;
    script.setscrpstat(ScriptStatus::Loaded);
    // Address 4 and the name "demo" are values that no status sets by itself, so a change to
    // either one shows up in the tests.
    script.SetAddressLabel(4);
    script.display.name = "demo";
    return script;
}

TEST(ScriptStatusDisplay, IndicatorButtonsAndLabelsPerStatus) {
    // Running leaves only Pause enabled, and Paused disables only Pause. Loaded and PauseRequested
    // look the same on screen. NoScript disables all three buttons and is the only row that
    // replaces the address and clears the name.
    const struct {
        ScriptStatus status;
        Indicator indicator;
        bool run, step, pause;
        const char* address;
        const char* name;
    } cases[] = {
        {ScriptStatus::Loaded, Indicator::Yellow, true, true, true, "Address: 4", "demo"},
        {ScriptStatus::PauseRequested, Indicator::Yellow, true, true, true, "Address: 4", "demo"},
        {ScriptStatus::Running, Indicator::Lime, false, false, true, "Address: 4", "demo"},
        {ScriptStatus::Paused, Indicator::Yellow, true, true, false, "Address: 4", "demo"},
        {ScriptStatus::NoScript, Indicator::Red, false, false, false, "No Script Loaded", ""},
    };
    for (const auto& c : cases) {
        const auto label = static_cast<int>(c.status);
        ScriptBuffer script = LoadedAndStepped();
        int notified = 0;
        // Attached after the setup, so that only the status change under test is counted. One
        // change must notify once, however many display fields it touches.
        script.changed = [&] { ++notified; };
        script.setscrpstat(c.status);
        const ScriptDisplay& d = script.display;
        EXPECT_EQ(script.status, c.status) << label;
        EXPECT_EQ(d.indicator, c.indicator) << label;
        EXPECT_EQ(d.runEnabled, c.run) << label;
        EXPECT_EQ(d.stepEnabled, c.step) << label;
        EXPECT_EQ(d.pauseEnabled, c.pause) << label;
        EXPECT_EQ(d.address, c.address) << label;
        EXPECT_EQ(d.name, c.name) << label;
        EXPECT_EQ(notified, 1) << label;
    }
}

// Stepping keeps the look of whatever came before it, from every earlier status.
TEST(ScriptStatusDisplay, SteppingChangesNothingOnScreen) {
    // NoScript is included too: stepping from it must not bring back an address or enable a
    // button.
    for (ScriptStatus before : {ScriptStatus::Loaded, ScriptStatus::Running, ScriptStatus::Paused,
                                ScriptStatus::NoScript, ScriptStatus::PauseRequested}) {
        ScriptBuffer script = LoadedAndStepped();
        script.setscrpstat(before);
        // This has to be a copy. A reference would follow the change below, and the display would
        // be compared with itself.
        const ScriptDisplay shown = script.display;
        script.setscrpstat(ScriptStatus::Stepping);
        const ScriptDisplay& d = script.display;
        const auto label = static_cast<int>(before);
        // The status itself does change; only the display stays as it was.
        EXPECT_EQ(script.status, ScriptStatus::Stepping) << label;
        EXPECT_EQ(d.indicator, shown.indicator) << label;
        EXPECT_EQ(d.runEnabled, shown.runEnabled) << label;
        EXPECT_EQ(d.stepEnabled, shown.stepEnabled) << label;
        EXPECT_EQ(d.pauseEnabled, shown.pauseEnabled) << label;
        EXPECT_EQ(d.address, shown.address) << label;
        EXPECT_EQ(d.name, shown.name) << label;
    }
}

} // namespace
} // namespace q7
