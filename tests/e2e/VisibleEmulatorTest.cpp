// The emulator as a visible module (--show) and as a module on the network (--listen).

#include "Emulator.h"
#include "RealWorld.h"
#include "Ser2net.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using q7e2e::Emulator;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The test's environment without any display.
QProcessEnvironment NoDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: with a platform such as offscreen named there, --show works
    // without a display, as the next test shows.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    return env;
}

TEST(VisibleEmulator, HeadlessNeedsNoDisplayAndShowSaysWhyItCannot) {
    {
        Emulator headless({"--model", "dv-128-k1"}, NoDisplay());
        ASSERT_FALSE(headless.SlavePath().empty()) << headless.Error();
        q7e2e::RealWorld world;
        ASSERT_TRUE(world.OpenDirect(headless.SlavePath()));
        world.Send({'E'});
        EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
        world.port.Close();
    }
    // The block above has already ended the headless emulator. This one prints no path, so Start
    // puts its stderr into Error() behind a prefix of its own, which is why the text is searched
    // for and not compared whole.
    Emulator shown({"--show"}, NoDisplay());
    EXPECT_TRUE(shown.SlavePath().empty());
    EXPECT_NE(shown.Error().find("--show needs a display"), std::string::npos) << shown.Error();
}

TEST(VisibleEmulator, AWatchedModuleAnswersAndItsTouchCommandsWait) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    Emulator emulator({"--model", "dv-128-k1", "--show", "--zoom", "2"}, env);
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    q7e2e::RealWorld world;
    ASSERT_TRUE(world.OpenDirect(emulator.SlavePath()));
    world.Send({'E'});
    EXPECT_TRUE(EndsWith(world.LastLine(), " [45] <Ack>")) << world.LastLine();
    world.Send({'J', 0x08}); // the buttons now: none held
    EXPECT_TRUE(EndsWith(world.LastLine(), " [4A 08] <00>")) << world.LastLine();
    // Nobody touches the panel: "Wait until Touch" is still waiting when the tool gives up.
    world.Send({'o', 0x00});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<No response>")) << world.LastLine();
    world.Send({'o', 0x04});
    EXPECT_TRUE(EndsWith(world.LastLine(), "<00 00 00 00>")) << world.LastLine();
    world.port.Close();
    // Checked after the port is closed: the emulator must outlive the tool's end of the terminal.
    EXPECT_TRUE(emulator.Running());
}

TEST(VisibleEmulator, ListensForOneTcpHostBesidesTheTerminal) {
    const int port = q7e2e::FreeLoopbackPort();
    // 0 is how FreeLoopbackPort reports failure, so the test ends here before it reaches --listen.
    ASSERT_NE(port, 0);
    const std::string trace =
        testing::TempDir() + "q7-listen-trace-" + std::to_string(::getpid()) + ".txt";
    Emulator emulator({"--listen", std::to_string(port), "--trace", trace});
    ASSERT_FALSE(emulator.SlavePath().empty()) << emulator.Error();
    const std::string name = "tcp://127.0.0.1:" + std::to_string(port);

    q7e2e::RealWorld host;
    ASSERT_TRUE(host.OpenDirect(name));
    host.Send({'V', 0x00});
    EXPECT_TRUE(EndsWith(host.LastLine(), "<00 11 12 28 28>")) << host.LastLine();
    // A second host is turned away while the first is connected: its port is lost.
    q7e2e::RealWorld second;
    // Opening succeeds even for the host that is turned away; the loss shows only at its first
    // command.
    ASSERT_TRUE(second.OpenDirect(name));
    second.Send({'E'});
    EXPECT_TRUE(EndsWith(second.LastLine(), "<Device lost>")) << second.LastLine();
    // The terminal still serves, and the first host too.
    q7e2e::RealWorld local;
    ASSERT_TRUE(local.OpenDirect(emulator.SlavePath()));
    local.Send({'E'});
    EXPECT_TRUE(EndsWith(local.LastLine(), " [45] <Ack>")) << local.LastLine();
    host.Send({'E'});
    EXPECT_TRUE(EndsWith(host.LastLine(), " [45] <Ack>")) << host.LastLine();
    host.port.Close();
    local.port.Close();
    // Stop waits for the process to end, so it has to come before the trace is read.
    emulator.Stop();
    std::ifstream in(trace);
    // A trace that can't be opened gives an empty text, and both searches below then fail.
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("connected"), std::string::npos) << text;
    EXPECT_NE(text.find("turned away"), std::string::npos) << text;
    std::remove(trace.c_str());
}

} // namespace
