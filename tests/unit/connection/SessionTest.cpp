#include "connection/Session.h"

#include "q7test/Fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using q7::ByteString;

// A 128 x 128 small-panel module that acknowledges every command and answers "@R"
// with a whole sector.
void AnswerAsAModule(q7test::FakeWorld& world) {
    world.port.respond = [](const ByteString& w) {
        if (w[0] == 'V')
            return ByteString{0x00, 0x11, 0x12, 0x28, 0x28};
        if (w.size() == 5 && w[0] == '@' && w[1] == 'R')
            return ByteString(512, 0xA5);
        return ByteString{0x06};
    };
}

std::function<bool()> RomLoader(q7::Session& session) {
    return [&session] {
        session.Rom().isLoaded = true;
        return true;
    };
}

// One open, any number of operations on the same link, one close: the port is opened
// and closed once, and every operation's bytes go out on it in order.
TEST(Session, KeepsOneLinkAcrossManyOperations) {
    q7test::FakeWorld world;
    AnswerAsAModule(world);
    q7::Session& session = world.session;

    const q7::SessionOpen opened = session.Open({"p", "9600"}, RomLoader(session));
    ASSERT_TRUE(opened.open.opened);
    EXPECT_TRUE(opened.portOpen);
    EXPECT_TRUE(session.IsOpen());
    const std::size_t writesAfterOpen = world.port.writes.size();

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session.Send({'o', 0x04}).reply, ByteString{0x06});
    EXPECT_EQ(session.ReadSectors(std::nullopt, 7, 2, false).kind, q7::TransferEnd::Kind::Done);
    EXPECT_EQ(session.Send({'o', 0x04}).reply, ByteString{0x06});
    session.Close();
    session.Close(); // nothing left to close

    EXPECT_EQ(world.port.openCalls, 1);
    EXPECT_EQ(world.port.closeCalls, 1);
    EXPECT_FALSE(session.IsOpen());
    const std::vector<ByteString> after(
        world.port.writes.begin() + static_cast<long>(writesAfterOpen), world.port.writes.end());
    EXPECT_EQ(after, (std::vector<ByteString>{{'o', 0x04},
                                              {'o', 0x04},
                                              {'o', 0x04},
                                              {'@', 'R', 0, 0, 7},
                                              {'@', 'R', 0, 0, 8},
                                              {'o', 0x04}}));
    EXPECT_EQ(std::count(world.log.lines.begin(), world.log.lines.end(), "p Closed"), 1);
}

// A port that cannot be opened leaves the session closed, and Close then says nothing.
TEST(Session, AFailedOpenLeavesNothingToClose) {
    q7test::FakeWorld world;
    world.port.openError = 2;
    q7::Session& session = world.session;
    const q7::SessionOpen opened = session.Open({"p", "9600"}, RomLoader(session));
    EXPECT_FALSE(opened.open.opened);
    EXPECT_FALSE(session.IsOpen());
    session.Close();
    EXPECT_EQ(std::count(world.log.lines.begin(), world.log.lines.end(), "p Closed"), 0);
}

} // namespace
