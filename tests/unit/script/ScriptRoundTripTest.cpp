// A drawing recorded in No Display mode, saved, loaded and run again paints the same
// panel, pixel for pixel.
#include "q7test/TempDir.h"

#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "sim/CommandSimulator.h"
#include "sim/ToneGenerator.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

TEST(ScriptRoundTrip, RecordedDrawingRunsToTheSamePanel) {
    q7test::FakeWorld w;
    Engine& e = w.engine;
    RomImage rom;
    SimPanel panel;
    q7test::FakeSimHost host{w};
    CommandSimulator sim(DisplayState{panel, rom, e.Link(), e.Settings()}, host);
    e.AttachSimulator(&sim);
    panel.SetSize(48, 40);
    auto send = [&](const ByteString& c) { e.sendcmd(c, SendOptions{}, w.log.Sink()); };

    // Class 0: one-byte coordinates, colours high byte first.
    send({'B', 0x00, 0x1F});                       // blue background
    send({'E'});                                   // erase to it
    send({'C', 20, 20, 10, 0xF8, 0x00});           // red circle
    send({'L', 0, 0, 47, 39, 0x07, 0xE0});         // green diagonal
    send({'p', 0x01});                             // outline pen
    send({'r', 2, 30, 40, 38, 0xFF, 0xFF});        // white frame
    send({'G', 30, 2, 44, 2, 37, 14, 0xFF, 0xE0}); // yellow triangle
    // Three pixels in a counting loop: the body's address is the length so far.
    send({0x08, 0x03});
    const auto body = static_cast<Byte>(w.script.recorded.size());
    send({'P', 5, 5, 0xF8, 0x1F});
    send({0x09});
    send({0x0A, 0x00, 0x00, 0x00, body});
    const ByteString recorded = w.script.recorded;
    const std::vector<PcColor> drawn = panel.Pixels();

    q7test::TempDir dir;
    w.prompts.fileAnswers.push_back(dir.File("drawing"));
    ASSERT_TRUE(SaveScript(w.script, w.prompts, dir.Path().string()));

    panel.SetSize(48, 40);
    panel.ResetDrawingState();
    ASSERT_NE(panel.Pixels(), drawn);
    w.prompts.fileAnswers.push_back(dir.File("drawing.Q7ScrpObj"));
    ASSERT_TRUE(LoadScript(w.script, w.prompts, dir.Path().string()));
    ScriptRunner runner(e, w.script, w.log.Sink());
    runner.Run();

    EXPECT_EQ(w.script.status, ScriptStatus::NoScript);
    EXPECT_TRUE(w.prompts.messages.empty());
    EXPECT_TRUE(panel.Pixels() == drawn);
    // Running records nothing: the buffer holds the drawing and the saved exit.
    ByteString expected = recorded;
    expected.push_back(0x0C);
    EXPECT_EQ(w.script.recorded, expected);
}

} // namespace
} // namespace q7
