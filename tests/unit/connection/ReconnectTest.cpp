// A link that drops and comes back: which names are waited for, and the session's wait,
// on the fakes' virtual clock.

#include "connection/Session.h"

#include "q7test/Fakes.h"
#include "q7test/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

using q7::ByteString;

struct NameCase {
    const char* label;
    std::string name;
    bool comesBack;
};

TEST(PortCanComeBack, NetworkPortsAndLinksButNotPlainDevices) {
    q7test::TempDir dir;
    const std::string device = dir.WriteFile("pts7", {});
    const std::string link = dir.File("module");
    std::filesystem::create_symlink(device, link);
    const std::string dangling = dir.File("gone");
    std::filesystem::create_symlink(dir.File("nothing"), dangling);
    const NameCase cases[] = {
        {"raw TCP", "tcp://127.0.0.1:4002", true},
        {"RFC 2217, any case", "RFC2217://bench:4001", true},
        {"by-id name, even while it is missing", "/dev/serial/by-id/usb-Maker_A1-if00", true},
        {"a symbolic link", link, true},
        {"a link whose device is gone", dangling, true},
        {"a plain device", device, false},
        {"a missing plain path", dir.File("missing"), false},
        {"no name", "", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(q7::PortCanComeBack(c.name), c.comesBack) << c.label;
}

// A small-panel module that acknowledges everything.
void AnswerAsAModule(q7test::FakeWorld& world) {
    world.port.respond = [](const ByteString& w) {
        if (w[0] == 'V')
            return ByteString{0x00, 0x11, 0x12, 0x28, 0x28};
        return ByteString{0x06};
    };
}

struct DroppedLink : ::testing::Test {
    q7test::FakeWorld world;
    q7::Session& session = world.session;

    void SetUp() override {
        AnswerAsAModule(world);
        const q7::SessionOpen opened = session.Open({"tcp://bench:4002", "9600"}, [this] {
            session.Rom().isLoaded = true;
            return true;
        });
        ASSERT_TRUE(opened.portOpen);
        ASSERT_TRUE(session.CanReconnect());
        // The bridge goes away under the open port; the command on the line is cut short.
        world.port.Vanish();
        world.port.openError = ECONNREFUSED;
        world.port.openErrorText = "Connection refused";
        ASSERT_EQ(session.Send({'E'}).outcome, q7::Outcome::DeviceLost);
        ASSERT_TRUE(world.engine.LinkLost());
        world.log.lines.clear();
    }
    // The port opens again once the virtual clock reaches `ms` from now.
    void ComesBackAfter(std::uint32_t ms) {
        const std::uint32_t at = world.clock.now + ms;
        world.pump.onPump = [this, at] {
            if (world.clock.now >= at)
                world.port.openError = 0;
        };
    }
    long Count(const std::string& line) const {
        return std::count(world.log.lines.begin(), world.log.lines.end(), line);
    }
};

TEST_F(DroppedLink, OpensAgainAsOpenDidOnceThePortIsBack) {
    ComesBackAfter(1200);
    const int opensBefore = world.port.openCalls;
    const q7::SessionReconnect r = session.Reconnect(5);
    ASSERT_TRUE(r.wait.back);
    EXPECT_TRUE(r.open.portOpen);
    EXPECT_FALSE(r.open.open.statusLine.empty());
    EXPECT_GT(r.wait.attempts, 1);
    EXPECT_EQ(world.port.openCalls - opensBefore, r.wait.attempts);
    EXPECT_FALSE(world.engine.LinkLost());
    EXPECT_EQ(world.engine.Link().portName, "tcp://bench:4002");
    // Identified again at the speed of the first Open.
    EXPECT_EQ(world.port.baud, 9600);
    EXPECT_NE(std::find(world.port.writes.begin(), world.port.writes.end(), ByteString{'V', 0}),
              world.port.writes.end());

    const std::vector<std::string>& lines = world.log.lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Link dropped on tcp://bench:4002: waiting up to 5 s for it to come "
                             "back");
    // The reason for the failed attempts once, not once an attempt; nothing shown.
    EXPECT_EQ(Count("Open error on tcp://bench:4002 Connection refused"), 1);
    EXPECT_TRUE(world.prompts.messages.empty());
    const auto back = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("Link back on tcp://bench:4002 after ");
    });
    EXPECT_NE(back, lines.end());

    EXPECT_EQ(session.Send({'E'}).outcome, q7::Outcome::Ack);
}

TEST_F(DroppedLink, APortThatNeverComesBackEndsAfterTheWait) {
    const std::uint32_t start = world.clock.now;
    const q7::SessionReconnect r = session.Reconnect(2);
    EXPECT_FALSE(r.wait.back);
    EXPECT_DOUBLE_EQ(r.wait.seconds, 2.0);
    EXPECT_EQ(world.clock.now - start, 2000U);
    EXPECT_FALSE(world.port.open);
    EXPECT_TRUE(world.engine.LinkLost());
    EXPECT_EQ(world.log.lines.back(), "Link not back on tcp://bench:4002 after 2.0 s");
    EXPECT_TRUE(world.prompts.messages.empty());
}

// Stop (the window's button, Escape) ends the wait at once.
TEST_F(DroppedLink, StopEndsTheWait) {
    world.pump.onPump = [this] { world.engine.StopWaits(); };
    const q7::SessionReconnect r = session.Reconnect(60);
    EXPECT_FALSE(r.wait.back);
    EXPECT_LE(r.wait.attempts, 2);
    EXPECT_LT(r.wait.seconds, 1.0);
}

// A module that opens but does not answer yet (still starting) is tried again.
TEST_F(DroppedLink, AModuleNotYetAnsweringIsTriedAgain) {
    world.port.openError = 0;
    world.port.respond = [](const ByteString&) { return ByteString{}; };
    // Five silent autobaud attempts take some 10 s; it answers after the first round.
    const std::uint32_t at = world.clock.now + 11000;
    world.pump.onPump = [this, at] {
        if (world.clock.now >= at)
            AnswerAsAModule(world);
    };
    const q7::SessionReconnect r = session.Reconnect(30);
    EXPECT_TRUE(r.wait.back);
    EXPECT_GT(r.wait.attempts, 1);
    EXPECT_TRUE(world.port.open);
    EXPECT_EQ(Count("Autobaud failed"), 1);
}

} // namespace
