#include "link/LogModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

namespace q7 {
namespace {

// A store in memory that can be made to refuse, as a full disk does.
class MemorySpill : public LogSpill {
  public:
    explicit MemorySpill(bool& full) : m_full(full) {}
    std::optional<std::uint64_t> Append(std::span<const char> bytes) override {
        if (m_full)
            return std::nullopt;
        const std::uint64_t at = data.size();
        data.insert(data.end(), bytes.begin(), bytes.end());
        return at;
    }
    bool Read(std::uint64_t at, std::span<char> into) override {
        if (at + into.size() > data.size())
            return false;
        std::copy_n(data.begin() + static_cast<long>(at), into.size(), into.begin());
        return true;
    }
    void Reset() override { data.clear(); }
    std::vector<char> data;

  private:
    bool& m_full;
};

struct SpillCase {
    const char* name;
    bool useTemporaryFile;
    bool storeFullAfterHalf; // the store stops taking blocks half-way
};

class LogModelSpill : public ::testing::TestWithParam<SpillCase> {};

// Beyond the window in memory, lines, times and fields still come back, searching
// reaches them and the newest line can still be rewritten; memory stays at the window
// unless the store refuses, and then nothing is lost.
TEST_P(LogModelSpill, EveryLineStaysReachable) {
    const SpillCase& c = GetParam();
    bool full = false;
    LogModel log;
    if (c.useTemporaryFile)
        log.SetSpill(std::make_unique<TemporaryFileSpill>(), 2);
    else
        log.SetSpill(std::make_unique<MemorySpill>(full), 2);
    constexpr int kLines = 200000;
    const auto text = [](int i) {
        return "Put Pixel 0.000 [50 " + std::to_string(i) + "] <No Display>";
    };
    for (int i = 0; i < kLines; ++i) {
        if (c.storeFullAfterHalf && i == kLines / 2)
            full = true;
        const std::string line = text(i);
        const LineFields fields{9, 17, static_cast<std::uint16_t>(line.find(']'))};
        log.Append(line, static_cast<std::uint32_t>(i), i % 2 == 0 ? &fields : nullptr);
    }
    log.ReplaceLast("last", 7);
    ASSERT_EQ(log.Size(), static_cast<std::size_t>(kLines));
    EXPECT_GT(log.SpilledBlocks(), 0u);
    for (int i : {0, 1, 5000, kLines / 2, kLines - 2}) {
        EXPECT_EQ(log.Line(static_cast<std::size_t>(i)), text(i)) << i;
        EXPECT_EQ(log.TimeOfLine(static_cast<std::size_t>(i)), static_cast<std::uint32_t>(i));
        const LineFields* f = log.FieldsOfLine(static_cast<std::size_t>(i));
        ASSERT_EQ(f != nullptr, i % 2 == 0) << i;
        if (f) {
            EXPECT_EQ(f->bytesBegin, 17);
        }
    }
    EXPECT_EQ(log.Back(), "last");
    EXPECT_EQ(log.TimeOfLine(kLines - 1), 7u);
    EXPECT_EQ(log.Find("[50 17]", kLines - 1), 17);
    EXPECT_EQ(log.Find("[50 17]", 18, false), 17);
    const std::string copy = log.CopyText();
    EXPECT_EQ(copy.rfind(text(0) + "\r\n" + text(1) + "\r\n", 0), 0u);
    if (!c.storeFullAfterHalf) {
        EXPECT_LT(log.MemoryBytes(), 3u << 20); // two blocks and four read back, of 14 MB
    }
    log.Clear();
    EXPECT_TRUE(log.Empty());
    log.Append("again");
    EXPECT_EQ(log.Line(0), "again");
}

INSTANTIATE_TEST_SUITE_P(Stores, LogModelSpill,
                         ::testing::Values(SpillCase{"TemporaryFile", true, false},
                                           SpillCase{"Memory", false, false},
                                           SpillCase{"StoreFillsUp", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace q7
