// Expect lines in a script's text: taken out for the assembler, placed after the
// command they follow.

#include "runner/ScriptExpectations.h"

#include "script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using q7::TakeExpectations;

TEST(ScriptExpectations, BlankedForTheAssemblerAndPlacedAfterTheirCommand) {
    // A listing's own lines: addresses, a header, a label, comments with ';' in texts.
    const std::string text = "; a script\n"
                             ".class 0\n"
                             "     0  E                ; Erase Screen: 45\n"
                             "expect ack ; erased\n"
                             "top:   V value=0\n"
                             "  expect 00 ?? ?? ?? ??\n"
                             "S x=4 y=96 font=2 color=#FFFF magX=1 magY=1 text=\"a;b\" ; c\n"
                             "expect screen g/one.png\n"
                             "expect screen /abs/two.png\n"
                             "0x0C\n";
    q7::ScriptTextExpectations taken = TakeExpectations(text, "dir/");
    ASSERT_TRUE(taken.errors.empty()) << taken.errors.front();
    EXPECT_EQ(taken.commandLines, 4);
    ASSERT_EQ(taken.expectations.size(), 4u);
    EXPECT_EQ(taken.expectations[0].line, 4);
    EXPECT_EQ(taken.expectations[2].golden, "dir/g/one.png");
    EXPECT_EQ(taken.expectations[3].golden, "/abs/two.png");
    // Same line count, the expect lines empty: errors keep the file's line numbers.
    EXPECT_EQ(std::count(taken.text.begin(), taken.text.end(), '\n'), 10);
    EXPECT_EQ(taken.text.find("expect"), std::string::npos);

    const q7::AssembledScript object = q7::AssembleScript(taken.text);
    ASSERT_TRUE(object.Ok()) << q7::AssembleErrorText("t", object.errors);
    ASSERT_FALSE(q7::PlaceExpectations(taken, object.bytes, object.deviceClass));
    EXPECT_EQ(taken.expectations[0].endAddress, 1); // after the one byte of "E"
    EXPECT_EQ(taken.expectations[1].endAddress, 3); // after "V" 00
    EXPECT_EQ(taken.expectations[2].endAddress, static_cast<long>(object.bytes.size()) - 1);
    EXPECT_EQ(taken.expectations[3].endAddress, taken.expectations[2].endAddress);
}

TEST(ScriptExpectations, MistakesNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"expect ack\nE\n", "1: an expect line goes after a command"},
        {"E\nexpect maybe\n", "2: expect needs ack, nak, none"},
        {"E\nexpect screen\n", "2: expect screen needs a GOLDEN.png"},
        {"E\nexpect 0\n", "2: expect needs"},
    };
    for (const auto& c : cases) {
        const q7::ScriptTextExpectations taken = TakeExpectations(c.text, {});
        ASSERT_FALSE(taken.errors.empty()) << c.text;
        EXPECT_EQ(taken.errors.front().rfind(c.error, 0), 0u) << taken.errors.front();
    }
    // "expected" and a label named expect are commands' business, not expect lines.
    EXPECT_TRUE(TakeExpectations("E ; expected\n", {}).expectations.empty());
}

} // namespace
