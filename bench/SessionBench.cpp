// One link for many checks: 100 single-command checks as 100 runner runs against the
// same 100 through one --session, and the session's cost per request beside a --send
// within one run. Against the emulator on a pseudo-terminal.
//
//   <build>/bin/bench_session

#include "Emulator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kChecks = 100;

QString RunnerPath() {
    return QString::fromUtf8(Q7_RUNNER_PATH);
}

QStringList LinkArgs(const q7e2e::Emulator& emu) {
    return {"--port", QString::fromStdString(emu.SlavePath()), "--rom",
            QFileInfo(RunnerPath()).absoluteDir().filePath("Disp/H/Dv-128-K1.Q7Rom")};
}

// Runs the runner to its end; false when it did not exit with 0 (its stderr is printed).
bool RunRunner(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(RunnerPath(), args);
    if (!p.waitForStarted(10000))
        return false;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(600000))
        return false;
    // A session's replies fill the pipe otherwise; they are not looked at here.
    p.readAllStandardOutput();
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "runner exit %d: %s\n", p.exitCode(),
                     p.readAllStandardError().toStdString().c_str());
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

QByteArray SendRequests(int count) {
    QByteArray requests;
    for (int i = 0; i < count; ++i)
        requests += "{\"op\": \"send\", \"hex\": \"45\", \"expect\": \"ack\"}\n";
    return requests;
}

// 100 checks, each a runner run of its own: an open and a close every time.
void BM_ChecksAsRunnerRuns(benchmark::State& state) {
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    if (emu.SlavePath().empty()) {
        state.SkipWithError(emu.Error().c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kChecks; ++i)
            if (!RunRunner(LinkArgs(emu) + QStringList{"--send", "45", "--expect", "ack"})) {
                state.SkipWithError("a runner run failed");
                return;
            }
        state.SetIterationTime(Seconds(start));
    }
    state.counters["checks"] = kChecks;
    state.counters["s_per_check"] = benchmark::Counter(
        kChecks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChecksAsRunnerRuns)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The same 100 checks as requests of one session: one open and one close.
void BM_ChecksInOneSession(benchmark::State& state) {
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    if (emu.SlavePath().empty()) {
        state.SkipWithError(emu.Error().c_str());
        return;
    }
    const QByteArray requests = SendRequests(kChecks);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunRunner(LinkArgs(emu) + QStringList{"--session"}, requests)) {
            state.SkipWithError("the session failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
    }
    state.counters["checks"] = kChecks;
    state.counters["s_per_check"] = benchmark::Counter(
        kChecks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChecksInOneSession)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

// What a request costs beyond its command: N requests through a session against the
// same N commands as --send steps of one run; both pay one open and close, so the
// difference over N is the session's parsing, reply and pipe round trip per request.
void BM_PerRequest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool session = state.range(1) != 0;
    q7e2e::Emulator emu({"--model", "dv-128-k1"});
    if (emu.SlavePath().empty()) {
        state.SkipWithError(emu.Error().c_str());
        return;
    }
    QStringList args = LinkArgs(emu);
    QByteArray input;
    if (session) {
        args << "--session";
        input = SendRequests(n);
    } else {
        for (int i = 0; i < n; ++i)
            args << "--send"
                 << "45"
                 << "--expect"
                 << "ack";
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunRunner(args, input)) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(Seconds(start));
    }
    state.SetLabel(session ? "session" : "--send steps");
    state.counters["commands"] = n;
}
BENCHMARK(BM_PerRequest)
    ->ArgsProduct({{1, 1001}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
