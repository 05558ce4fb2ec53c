// Touches and joystick buttons of a watched module: the commands that wait for them
// hold their replies until the input comes.

#include "PanelInput.h"
#include "ModuleModel.h"

#include "q7test/ByteLists.h"

#include <gtest/gtest.h>

namespace {

using q7::ByteString;
using q7emu::ModuleModel;
using q7emu::PanelInput;
using q7emu::TouchKind;
using q7test::B;

struct Watched {
    PanelInput input;
    ModuleModel model{*q7emu::FindProfile("dv-128-k1")};
    Watched() { model.SetPanelInput(&input); }

    // The one unit a command makes.
    q7emu::Framed Send(const ByteString& command) {
        auto units = model.Receive(command);
        EXPECT_EQ(units.size(), 1u);
        return units.empty() ? q7emu::Framed{} : units.front();
    }
};

TEST(PanelInput, AWaitingTouchCommandIsAnsweredByTheMatchingTouch) {
    Watched w;
    // "Wait until Release": a press does not do, the release does, with its place.
    const auto unit = w.Send(B({'o', 0x02}));
    EXPECT_TRUE(unit.held);
    EXPECT_TRUE(unit.reply.empty());
    w.input.Touch(TouchKind::Press, 10, 20);
    EXPECT_FALSE(w.model.HeldReply(false));
    w.input.Touch(TouchKind::Release, 300, 7);
    EXPECT_EQ(w.model.HeldReply(false), B({0x01, 0x2C, 0x00, 0x07}));
    EXPECT_FALSE(w.model.HeldReply(false)) << "answered once";

    // Status and coordinates come at once, from the last touch.
    EXPECT_EQ(w.Send(B({'o', 0x04})).reply, B({0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(w.Send(B({'o', 0x05})).reply, B({0x01, 0x2C, 0x00, 0x07}));
}

TEST(PanelInput, TimedWaitsEndWithTheirOwnReply) {
    Watched w;
    auto unit = w.Send(B({'w', 0x01, 0xF4}));
    EXPECT_TRUE(unit.held);
    EXPECT_EQ(unit.holdMs, 500);
    EXPECT_EQ(w.model.HeldReply(true), B({0x15}));

    unit = w.Send(B({'j', 0x03, 0x00, 0x64}));
    EXPECT_EQ(unit.holdMs, 100);
    w.input.Joystick(q7emu::kJoystickDown, true);
    EXPECT_FALSE(w.model.HeldReply(false)) << "\"Down Released\" waits for the release";
    w.input.Joystick(q7emu::kJoystickDown, false);
    EXPECT_EQ(w.model.HeldReply(false), B({q7emu::kJoystickDown}));

    unit = w.Send(B({'j', 0x00, 0x00, 0x64}));
    EXPECT_EQ(w.model.HeldReply(true), B({0x00}));
}

TEST(PanelInput, JoystickStateNowAndANewCommandEndsAWait) {
    Watched w;
    w.input.Joystick(q7emu::kJoystickUp, true);
    w.input.Joystick(q7emu::kJoystickFire, true);
    EXPECT_EQ(w.Send(B({'J', 0x08})).reply, B({0x11}));

    EXPECT_TRUE(w.Send(B({'J', 0x00})).held);
    // The host gave up and sent something else: the wait is over, the press answers
    // nothing.
    EXPECT_EQ(w.Send(B({'E'})).reply, B({0x06}));
    w.input.Joystick(q7emu::kJoystickLeft, true);
    EXPECT_FALSE(w.model.HeldReply(false));
}

TEST(PanelInput, WithoutAWatcherTheModuleAnswersAtOnce) {
    ModuleModel model(*q7emu::FindProfile("dv-128-k1"));
    const auto units = model.Receive(B({'o', 0x00}));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_FALSE(units[0].held);
    EXPECT_EQ(units[0].reply, ByteString(4, 0x00));
}

} // namespace
