// The main window's start beside a bare Qt window of the same kind (a main window of
// the same size with a menu, a status bar, a tab page and a few dozen controls), each
// started as a program of its own, in turn, many times. Each reports through
// ui/StartProbe.h when it first painted and when its event loop first went idle, both
// from just before it was spawned; the medians and their ratios are printed
// ("ratio_idle" is the figure the window is judged on).
//
//   <build>/bin/bench_windowstart                 offscreen, unless DISPLAY is set
//   xvfb-run -a <build>/bin/bench_windowstart     under a virtual X server
//
// Each program gets a fresh configuration folder, so nothing remembered changes its start.

#include "ui/StartProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kBareSwitch = "--bare-window";

// The reference: what a plain Qt program of this shape costs to start.
int RunBareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 665);
    for (const char* menu : {"File", "Edit", "View", "Help"})
        window.menuBar()->addMenu(menu)->addAction("Item");
    window.statusBar()->showMessage("Ready");
    auto* splitter = new QSplitter(&window);
    window.setCentralWidget(splitter);
    auto* left = new QWidget(splitter);
    auto* column = new QVBoxLayout(left);
    auto* bar = new QGroupBox("Setup", left);
    auto* grid = new QGridLayout(bar);
    auto* ports = new QComboBox(bar);
    ports->setEditable(true);
    ports->addItem("One");
    auto* speeds = new QComboBox(bar);
    speeds->addItems({"9600", "19200", "115200"});
    grid->addWidget(new QLabel("Port:", bar), 0, 0);
    grid->addWidget(ports, 0, 1);
    grid->addWidget(speeds, 0, 2);
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new QPushButton(QString("Button %1").arg(i), bar), 0, 3 + i);
    column->addWidget(bar);
    auto* tabs = new QTabWidget(left);
    for (int t = 0; t < 3; ++t) {
        auto* page = new QWidget;
        auto* form = new QGridLayout(page);
        for (int i = 0; i < 6; ++i) {
            form->addWidget(new QLabel(QString("Value %1").arg(i), page), i, 0);
            form->addWidget(new QSpinBox(page), i, 1);
            form->addWidget(new QCheckBox("Option", page), i, 2);
            form->addWidget(new QPushButton("Send", page), i, 3);
        }
        tabs->addTab(page, QString("Page %1").arg(t));
    }
    column->addWidget(tabs, 1);
    auto* log = new QListWidget(splitter);
    log->addItem("Log");
    splitter->addWidget(left);
    splitter->addWidget(log);
    q7::ui::StartProbe::ArmFor(window);
    window.show();
    return QApplication::exec();
}

long long Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string SelfPath() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Beside(const char* name) {
    const std::string self = SelfPath();
    return self.substr(0, self.rfind('/') + 1) + name;
}

struct StartTimes {
    double paintMs = -1;
    double idleMs = -1;
};

// One start: the probe's line read from the program's standard output, then its exit.
StartTimes RunOnce(const std::string& path, const std::vector<std::string>& args,
                   const std::string& configFolder) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with(q7::ui::kStartProbeVariable) &&
            !entry.starts_with("XDG_CONFIG_HOME="))
            env.emplace_back(entry);
    }
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + configFolder);
    const long long origin = Now();
    env.push_back(std::string(q7::ui::kStartProbeVariable) + "=" + std::to_string(origin));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        return {};
    }
    std::string text;
    char buffer[256];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) {
            ::kill(pid, SIGKILL); // hung: our own child, by its id
            break;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find('\n') != std::string::npos)
            break;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long paint = 0;
    long long idle = 0;
    if (std::sscanf(text.c_str(), "paint %lld idle %lld", &paint, &idle) != 2 || paint <= 0 ||
        idle < paint)
        return {};
    return {paint / 1e6, idle / 1e6};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void WindowBesideBare(benchmark::State& state, std::vector<std::string> windowArgs) {
    const std::string window = Beside("q7trellon");
    const std::string self = SelfPath();
    QTemporaryDir config;
    std::vector<double> paint, idle, barePaint, bareIdle;
    for (auto _ : state) {
        const StartTimes ours = RunOnce(window, windowArgs, config.path().toStdString());
        const StartTimes bare = RunOnce(self, {kBareSwitch}, config.path().toStdString());
        if (ours.idleMs < 0 || bare.idleMs < 0) {
            state.SkipWithError("a program did not start or did not report");
            return;
        }
        paint.push_back(ours.paintMs);
        idle.push_back(ours.idleMs);
        barePaint.push_back(bare.paintMs);
        bareIdle.push_back(bare.idleMs);
        state.SetIterationTime(ours.idleMs / 1e3);
    }
    const double mine = Median(idle);
    const double reference = Median(bareIdle);
    state.counters["paint_ms"] = Median(paint);
    state.counters["idle_ms"] = mine;
    state.counters["bare_paint_ms"] = Median(barePaint);
    state.counters["bare_idle_ms"] = reference;
    state.counters["ratio_paint"] = Median(paint) / std::max(Median(barePaint), 1e-9);
    state.counters["ratio_idle"] = mine / std::max(reference, 1e-9);
}

void BM_WindowStart(benchmark::State& state) {
    WindowBesideBare(state, {});
}
BENCHMARK(BM_WindowStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

void BM_WindowStartExtended(benchmark::State& state) {
    WindowBesideBare(state, {"ALL"});
}
BENCHMARK(BM_WindowStartExtended)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

// Opening No Display at once (--port): the command panels are built then, not in idle
// time after the start, so this is what a start that needs them right away costs. The
// bare window opens nothing; its figures are the same reference as above.
void BM_WindowStartAndOpen(benchmark::State& state) {
    WindowBesideBare(state, {"--port", "No Display"});
}
BENCHMARK(BM_WindowStartAndOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kBareSwitch) == 0)
        return RunBareWindow(argc, argv);
    return RunBenchmarks(argc, argv);
}
