/*
 * Checks how a log of command lines becomes CSV or plain text, and how its per-line records and
 * search behave. The engine hands each finished line to a sink, which asks it for the field
 * offsets and stores both in the model. The export then cuts columns by those offsets, and a line
 * without them stays whole.
 */
#include "link/LogExport.h"

#include "link/Engine.h"
#include "q7test/Fakes.h"

#include <gtest/gtest.h>

namespace q7 {
namespace {

// A log filled as the window fills it: each transaction's line with its fields.
struct LoggedWorld {
    q7test::FakeWorld w;
    LogModel model;
    // The lambda holds this, so the struct must stay where it was built. Fields are asked for
    // inside the call, while the engine is still logging that line.
    LogSink sink = [this](std::string_view text) {
        model.Append(text, 3723004u, w.engine.FieldsOfLineBeingLogged(text));
    };
};

TEST(LogExport, CsvSplitsTransactionsIntoTheirColumns) {
    LoggedWorld l;
    l.w.AckEverything();
    l.w.port.open = true;
    l.w.engine.sendcmd(CommandBytes{'C', 0x10, 0x10, 0x08, 0x00, 0x1F}, l.sink);
    l.w.engine.sendcmd(CommandBytes{'E'}, SendOptions{.showOutcome = false}, l.sink);
    // Appended without fields, so the whole text lands in the name column; its comma forces quotes
    // and its own quotes are doubled. The time is 3600000 + 120000 + 3000 + 4 ms, hence
    // 01:02:03.004.
    l.model.Append("Write File: 1,024 bytes, \"a.txt\"", 3723004u);
    const std::string csv = LogCsv(l.model);
    EXPECT_EQ(csv, "time,name,elapsed,command bytes,outcome\r\n"
                   "01:02:03.004,Circle,0.000,43 10 10 08 00 1F,<Ack>\r\n"
                   "01:02:03.004,Erase Screen,0.000,45,\r\n"
                   "01:02:03.004,\"Write File: 1,024 bytes, \"\"a.txt\"\"\",,,\r\n");
}

TEST(LogExport, FieldsAreOnlyTrustedForTheLineTheyDescribe) {
    LoggedWorld l;
    // A sink that adds to the line: its offsets would not fit, so no fields are kept.
    l.w.engine.sendcmd(CommandBytes{'E'}, [&](std::string_view text) {
        const std::string longer = "> " + std::string(text);
        l.model.Append(longer, 0, l.w.engine.FieldsOfLineBeingLogged(longer));
    });
    ASSERT_EQ(l.model.Size(), 1u);
    EXPECT_EQ(l.model.FieldsOfLine(0), nullptr);
    EXPECT_EQ(l.w.engine.FieldsOfLineBeingLogged("Erase 0.000 [45] <No Display>"), nullptr);
    // Offsets past the text are refused whole.
    const LineFields wild{5, 60, 70};
    // The text has 16 characters: 5 alone would fit, but 60 and 70 do not, so the name is the full
    // line.
    const LineColumns c = SplitLine("Erase 0.000 [45]", &wild);
    EXPECT_EQ(c.name, "Erase 0.000 [45]");
    EXPECT_TRUE(c.bytes.empty());
}

TEST(LogExport, TextWithAndWithoutTimes) {
    LogModel model;
    model.Append("a", 0);
    // One millisecond short of 24 hours, the last time of day.
    model.Append("b", 86399999u);
    EXPECT_EQ(LogText(model, false, "\r\n"), "a\r\nb\r\n");
    EXPECT_EQ(LogText(model, true, "\r\n"), "00:00:00.000 a\r\n23:59:59.999 b\r\n");
    // Saved as the system's text files are: LF here, CR LF on Windows.
    EXPECT_EQ(LogText(model, false), std::string("a") + std::string(kPlatformLineEnd) + "b" +
                                         std::string(kPlatformLineEnd));
#ifndef _WIN32
    EXPECT_EQ(LogText(model, false), "a\nb\n");
#endif
}

TEST(LogModelRecords, ReplaceLastDropsTheOldLinesRecords) {
    LogModel model;
    const LineFields f{1, 4, 6};
    model.Append("x 1 [06] <Ack>", 10, &f);
    model.ReplaceLast("progress 1 of 2", 20);
    EXPECT_EQ(model.FieldsOfLine(0), nullptr);
    EXPECT_EQ(model.TimeOfLine(0), 20u);
    model.ReplaceLast("x 1 [06] <Ack>", 30, &f);
    ASSERT_NE(model.FieldsOfLine(0), nullptr);
    model.Clear();
    model.Append("y");
    EXPECT_EQ(model.FieldsOfLine(0), nullptr);
}

TEST(LogModelFind, IgnoresCaseAndWraps) {
    LogModel model;
    for (const char* line : {"Circle 0.000 [43] <Ack>", "Erase 0.000 [45] <Nak>", "circle again"})
        model.Append(line);
    EXPECT_EQ(model.Find("CIRCLE", 0), 0);
    EXPECT_EQ(model.Find("circle", 1), 2);
    EXPECT_EQ(model.Find("circle", 2, true), 2);
    EXPECT_EQ(model.Find("nak", 2), 1); // wraps past the end
    EXPECT_EQ(model.Find("circle", 1, false), 0);
    EXPECT_EQ(model.Find("absent", 0), -1);
    EXPECT_EQ(model.Find("", 0), -1);
    EXPECT_EQ(LogModel().Find("x", 0), -1);
}

} // namespace
} // namespace q7
