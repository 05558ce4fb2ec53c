/*
 * Runs commands against a fake port and checks that a step is told twice, as text lines and as
 * JSON records, in the same order. The session's observer passes transactions to the StepLog while
 * the engine writes to its sink, and Begin and End enclose the step.
 */
#include "runner/StepLog.h"
#include "json/Json.h"

#include "q7test/Fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q7 {
namespace {

// Bytes that came before a command reach the step's lines and the JSON log as their
// own line and record, ahead of the command's.
TEST(StepLog, BytesBeforeACommandHaveALineAndARecordOfTheirOwn) {
    q7test::FakeWorld w;
    ASSERT_TRUE(w.port.Open("/dev/ttyFAKE"));
    w.AckEverything();
    std::vector<std::string> out;
    std::vector<JsonValue> records;
    StepLog steps(
        w.engine, [&out](std::string_view line) { out.emplace_back(line); },
        [&records](const JsonValue& record) { records.push_back(record); });
    w.session.SetTransactionObserver([&steps](const Transaction& t) { steps.OnTransaction(t); });

    steps.Begin("--send 45");
    // Waiting in the port before the command starts. The leading 0x15 must not be taken for its
    // reply, which stays an Ack.
    w.port.Feed({0x15, 0x41});
    w.engine.sendcmd({'E'}, SendOptions{}, steps.Sink());
    const StepRecord& record = steps.End({});

    const std::vector<std::string> lines = {"Received outside a command: 2 bytes [15 41]",
                                            "Erase Screen 0.000 [45] <Ack>",
                                            "Step 1 (--send 45): passed"};
    EXPECT_EQ(record.lines, lines);
    EXPECT_EQ(out, lines);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].StringMember("type"), "received");
    EXPECT_EQ(records[0].StringMember("bytes"), "15 41");
    EXPECT_EQ(records[0].IntegerMember("count", 0, 1 << 20), 2);
    EXPECT_EQ(records[0].IntegerMember("step", 0, 10), 1);
    EXPECT_EQ(records[1].StringMember("type"), "transaction");
    EXPECT_EQ(records[1].StringMember("bytes"), "45");
    EXPECT_EQ(records[1].StringMember("reply"), "06");

    // Nothing waiting: no record of that kind.
    records.clear();
    // Sent without feeding the port first, so only the transaction is recorded.
    w.engine.sendcmd({'E'}, SendOptions{}, steps.Sink());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].StringMember("type"), "transaction");
    // The observer refers to steps, which is destroyed before w, so it is removed first.
    w.session.SetTransactionObserver({});
}

} // namespace
} // namespace q7
