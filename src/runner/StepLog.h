#pragma once
// What each runner step did, as it happens: the log lines it wrote, the transactions it
// made, how long it took and how it ended. The outcome lines, the JUnit report and the
// JSON log are all made from this.

#include "link/Engine.h"
#include "link/Transaction.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace q7 {

class JsonValue;

struct StepRecord {
    int index = 0; // 1, 2, ... in the order the steps ran
    std::string title;
    double seconds = 0.0;
    bool failed = false;
    std::string failure; // why, for the outcome line and the report's message
    std::string expected;
    std::string actual;
    std::string artifact; // the diff picture of a screen mismatch
    std::vector<std::string> lines;
    bool linesCut = false; // more lines than a report keeps
};

// How a step ended, as the step itself sees it.
struct StepEnd {
    bool failed = false;
    std::string failure;
    std::string expected;
    std::string actual;
    std::string artifact;
};

class StepLog {
  public:
    // out: where every line goes (stdout or stderr, and the --log file). json: called
    // with each transaction's and each step's record for --log-json (may be empty).
    StepLog(Engine& engine, LogSink out, std::function<void(const JsonValue&)> json);

    // The sink the steps log through: lines go on to out and are kept for the step.
    const LogSink& Sink() const { return m_sink; }
    // For the engine's transaction observer.
    void OnTransaction(const Transaction& transaction);
    // Told of every transaction after its record, while set (a script's expectations).
    void SetTransactionHook(std::function<void(const Transaction&)> hook) {
        m_hook = std::move(hook);
    }

    void Begin(std::string title);
    // Commands of this step a module was asked and failed (for --strict), and the log
    // line of the first of them.
    long FailedCommands() const { return m_failedCommands; }
    const std::string& FirstFailedCommand() const { return m_firstFailed; }
    // Writes the step's outcome line and keeps its record.
    const StepRecord& End(const StepEnd& end);

    // The records of every step, for a report; without one only the last is kept, so a
    // long session does not grow with its requests.
    void KeepRecords(bool keep) { m_keepRecords = keep; }
    const std::vector<StepRecord>& Records() const { return m_records; }
    int StepsRun() const { return m_stepsRun; }
    bool AnyFailed() const { return m_anyFailed; }

  private:
    void Line(std::string_view text);

    Engine& m_engine;
    LogSink m_out;
    std::function<void(const JsonValue&)> m_json;
    std::function<void(const Transaction&)> m_hook;
    LogSink m_sink;
    std::vector<StepRecord> m_records;
    bool m_keepRecords = true;
    int m_stepsRun = 0;
    bool m_anyFailed = false;
    StepRecord m_current;
    bool m_inStep = false;
    std::chrono::steady_clock::time_point m_started;
    long m_failedCommands = 0;
    std::string m_firstFailed;
    // The name and bytes of the transaction whose line was logged last, for its record.
    std::string m_lastName;
    std::string m_lastBytes;
    std::string m_lastLine;
};

// The wall time now in UTC, "2027-01-02T10:02:07.123Z".
std::string WallTimeNow();

} // namespace q7
