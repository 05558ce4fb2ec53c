#include "runner/StepLog.h"

#include "link/LogModel.h"
#include "json/Json.h"

#include <cstdio>
#include <ctime>

namespace q7 {

namespace {

// A report keeps this many lines of one step; a long script keeps its first lines and
// the log (and --log) keeps them all.
constexpr std::size_t kStepLinesKept = 2000;

} // namespace

std::string WallTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms));
    return buffer;
}

StepLog::StepLog(Engine& engine, LogSink out, std::function<void(const JsonValue&)> json)
    : m_engine(engine), m_out(std::move(out)), m_json(std::move(json)) {
    m_sink = [this](std::string_view text) { Line(text); };
}

void StepLog::Line(std::string_view text) {
    // A transaction's own line: its name and bytes go into its JSON record.
    if (const LineFields* fields = m_engine.FieldsOfLineBeingLogged(text)) {
        m_lastName.assign(text.substr(0, fields->nameEnd));
        while (!m_lastName.empty() && m_lastName.back() == ' ')
            m_lastName.pop_back();
        m_lastBytes.assign(text.substr(fields->bytesBegin, fields->bytesEnd - fields->bytesBegin));
        m_lastLine.assign(text);
    }
    if (m_inStep) {
        if (m_current.lines.size() < kStepLinesKept)
            m_current.lines.emplace_back(text);
        else
            m_current.linesCut = true;
    }
    if (m_out)
        m_out(text);
}

void StepLog::OnTransaction(const Transaction& t) {
    if (t.Failed()) {
        if (m_failedCommands == 0)
            m_firstFailed = m_lastLine;
        ++m_failedCommands;
    }
    if (m_json && !t.unrequested.empty()) {
        // What came before the command, outside any transaction: a record of its own, as
        // it has a log line of its own.
        JsonValue received;
        received.Set("time", WallTimeNow())
            .Set("type", "received")
            .Set("bytes", HexOfBytes(t.unrequested))
            .Set("count", static_cast<double>(t.unrequested.size()))
            .Set("step", m_inStep ? JsonValue(m_current.index) : JsonValue());
        m_json(received);
    }
    if (m_json) {
        JsonValue record;
        record.Set("time", WallTimeNow())
            .Set("type", "transaction")
            .Set("command", m_lastName)
            .Set("bytes", m_lastBytes)
            .Set("outcome", Decoderesp(t))
            .Set("reply", HexOfBytes(t.reply))
            .Set("ms", t.elapsedSeconds * 1000.0)
            .Set("step", m_inStep ? JsonValue(m_current.index) : JsonValue());
        m_json(record);
    }
    m_lastName.clear();
    m_lastBytes.clear();
    m_lastLine.clear();
    if (m_hook)
        m_hook(t);
}

void StepLog::Begin(std::string title) {
    m_current = StepRecord{};
    m_current.index = ++m_stepsRun;
    m_current.title = std::move(title);
    m_inStep = true;
    m_started = std::chrono::steady_clock::now();
    m_failedCommands = 0;
    m_firstFailed.clear();
}

const StepRecord& StepLog::End(const StepEnd& end) {
    m_current.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    m_current.failed = end.failed;
    m_current.failure = end.failure;
    m_current.expected = end.expected;
    m_current.actual = end.actual;
    m_current.artifact = end.artifact;
    // The outcome line belongs to the step's lines too (the report's system-out).
    std::string line = "Step " + std::to_string(m_current.index) + " (" + m_current.title +
                       "): " + (end.failed ? "FAILED: " + end.failure : std::string("passed"));
    Line(line);
    m_inStep = false;
    if (m_json) {
        JsonValue record;
        record.Set("time", WallTimeNow())
            .Set("type", "step")
            .Set("step", m_current.index)
            .Set("name", m_current.title)
            .Set("ok", !end.failed)
            .Set("seconds", m_current.seconds);
        if (end.failed)
            record.Set("error", end.failure);
        if (!end.expected.empty())
            record.Set("expected", end.expected).Set("actual", end.actual);
        if (!end.artifact.empty())
            record.Set("diff", end.artifact);
        m_json(record);
    }
    m_anyFailed = m_anyFailed || end.failed;
    if (!m_keepRecords)
        m_records.clear();
    m_records.push_back(std::move(m_current));
    return m_records.back();
}

} // namespace q7
