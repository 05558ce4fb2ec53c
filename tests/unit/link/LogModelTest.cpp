#include "link/LogModel.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// Ten pixels a character keeps the arithmetic visible.
LogModel TenPixelLog() {
    return LogModel([](std::string_view t) { return static_cast<int>(t.size()) * 10; });
}

TEST(LogModel, WidestGrowsOnlyForWiderLinesAndSurvivesClear) {
    LogModel log = TenPixelLog();
    log.Append("abcd");
    EXPECT_EQ(log.Widest(), 46);
    log.Append("ab");
    EXPECT_EQ(log.Widest(), 46);
    log.Append("abcdef");
    EXPECT_EQ(log.Widest(), 66);
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(log.Widest(), 66);
}

TEST(LogModel, CopyEndsEveryLineWithCrLf) {
    LogModel log = TenPixelLog();
    EXPECT_EQ(log.CopyText(), "");
    log.Append("one");
    log.Append("two");
    EXPECT_EQ(log.CopyText(), "one\r\ntwo\r\n");
}

// The text sits in shared blocks: lines that fill a block exactly, overflow it, are
// longer than a block or empty all come back as they went in, also after a Clear.
TEST(LogModel, LinesComeBackWhole) {
    LogModel log;
    std::vector<std::string> expected;
    auto add = [&](std::string line) {
        log.Append(line);
        expected.push_back(std::move(line));
    };
    for (int round = 0; round < 2; ++round) {
        expected.clear();
        add("");
        for (int i = 0; i < 20000; ++i)
            add(std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)));
        add(std::string(300 * 1024, 'L')); // longer than a block
        add("after the long one");
        add(std::string(256 * 1024, 'B')); // exactly a block
        add("");
        ASSERT_EQ(log.Size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(log.Line(i), expected[i]) << "line " << i;
        EXPECT_EQ(log.Back(), "");
        log.Clear();
        EXPECT_TRUE(log.Empty());
        EXPECT_EQ(log.Back(), "");
    }
}

} // namespace
} // namespace q7
