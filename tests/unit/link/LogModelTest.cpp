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

// A progress line counts up in place; on an empty log the first rewrite appends.
TEST(LogModel, ReplaceLastRewritesTheNewestLineOnly) {
    LogModel log = TenPixelLog();
    log.ReplaceLast("Sector 1 of 3");
    log.Append("start");
    log.Append("Sector 1 of 3");
    log.ReplaceLast("Sector 2 of 3 and more");
    const auto range = log.Lines();
    EXPECT_EQ(std::vector<std::string>(range.begin(), range.end()),
              (std::vector<std::string>{"Sector 1 of 3", "start", "Sector 2 of 3 and more"}));
    // Rewritten again and again, a progress line takes no more room.
    const std::size_t bytes = log.MemoryBytes();
    for (int i = 0; i < 10000; ++i)
        log.ReplaceLast("Sector " + std::to_string(i) + " of 10000");
    EXPECT_EQ(log.MemoryBytes(), bytes);
    EXPECT_EQ(log.Widest(), 226);

    std::vector<std::string> lines;
    const LineLog appendOnly{[&](std::string_view t) { lines.emplace_back(t); }, {}};
    appendOnly.RewriteLast("a");
    appendOnly.RewriteLast("b");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace q7
