// Start-up of the headless programs beside a C program: each is started and waited for
// in turn, many times, and the medians are compared. The runner answers --version and
// the emulator --help, which end right after start-up; /bin/true is the C program.
// Goal: the runner and the emulator within 3 ms of it ("over_c_ms"). "libraries" is how
// many shared objects the dynamic loader maps for each (itself and the kernel's vDSO
// included), as LD_TRACE_LOADED_OBJECTS lists them.
//
//   <build>/bin/bench_startup

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Wall time of one start to exit, output to /dev/null; negative when it did not run.
double RunOnce(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) ? spent : -1;
}

// The lines the dynamic loader lists for the program instead of running it; -1 when it
// could not be asked.
int LoadedLibraries(const std::string& path) {
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.emplace_back("LD_TRACE_LOADED_OBJECTS=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    int lines = 0;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
    ::close(out[0]);
    if (failed != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : -1;
}

std::string Beside(const char* name) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void StartupBesideC(benchmark::State& state, const char* program, std::vector<std::string> args) {
    const std::string path = Beside(program);
    std::vector<double> ours;
    std::vector<double> reference;
    for (auto _ : state) {
        const double a = RunOnce(path, args);
        const double b = RunOnce("/bin/true", {});
        if (a < 0 || b < 0) {
            state.SkipWithError("a program did not start");
            return;
        }
        ours.push_back(a);
        reference.push_back(b);
        state.SetIterationTime(a);
    }
    const double mine = Median(ours);
    const double c = Median(reference);
    state.counters["median_ms"] = 1e3 * mine;
    state.counters["c_median_ms"] = 1e3 * c;
    state.counters["over_c_ms"] = 1e3 * (mine - c);
    state.counters["goal_over_c_ms"] = 3;
    state.counters["libraries"] = LoadedLibraries(path);
}

void BM_RunnerStartup(benchmark::State& state) {
    StartupBesideC(state, "q7trellon-run", {"--version"});
}
BENCHMARK(BM_RunnerStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_EmulatorStartup(benchmark::State& state) {
    StartupBesideC(state, "q7trellon-emu", {"--help"});
}
BENCHMARK(BM_EmulatorStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

BENCHMARK_MAIN();
