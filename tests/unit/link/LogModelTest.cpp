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
    log.Append("a");
    EXPECT_EQ(log.ListHeight(15), 2 * 15 + 4);
}

TEST(LogModel, CopyEndsEveryLineWithCrLf) {
    LogModel log = TenPixelLog();
    EXPECT_EQ(log.CopyText(), "");
    log.Append("one");
    log.Append("two");
    EXPECT_EQ(log.CopyText(), "one\r\ntwo\r\n");
}

// A progress line counts up in place; on an empty log the first rewrite appends.
TEST(LogModel, ReplaceLastRewritesTheNewestLineOnly) {
    LogModel log = TenPixelLog();
    log.ReplaceLast("Sector 1 of 3");
    log.Append("start");
    log.Append("Sector 1 of 3");
    log.ReplaceLast("Sector 2 of 3 and more");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Sector 1 of 3", "start", "Sector 2 of 3 and more"}));
    EXPECT_EQ(log.Widest(), 226);

    std::vector<std::string> lines;
    const LineLog appendOnly{[&](std::string_view t) { lines.emplace_back(t); }, {}};
    appendOnly.RewriteLast("a");
    appendOnly.RewriteLast("b");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace q7
