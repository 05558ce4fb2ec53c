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

} // namespace
} // namespace q7
