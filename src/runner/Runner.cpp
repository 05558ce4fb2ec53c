#include "runner/Runner.h"

#include "connection/IdentifyDevice.h"
#include "connection/LinkSequences.h"
#include "connection/QueryStatus.h"
#include "connection/RomList.h"
#include "link/WholeFile.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "sim/Bmp.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <fstream>
#include <vector>

namespace q7 {
namespace {

// A list, not a dump: the first MiB is plenty, as in the settings dialog.
constexpr std::streamsize kRomListReadLimit = 1 << 20;

std::string FirstRomListEntry(const std::string& file) {
    if (file.empty())
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string text(static_cast<std::size_t>(kRomListReadLimit), '\0');
    in.read(text.data(), kRomListReadLimit);
    text.resize(static_cast<std::size_t>(in.gcount()));
    const std::vector<std::string> entries = ParseRomList(text);
    return entries.empty() ? std::string() : entries.front();
}

} // namespace

std::string RunnerRomPath(const RunnerOptions& options, const std::string& toolFolder,
                          const std::string& romListFile) {
    if (!options.rom.empty())
        return options.rom;
    std::string entry = FirstRomListEntry(romListFile);
    if (!entry.empty())
        return entry;
    std::string folder = toolFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return DefaultRomEntry(folder);
}

int RunHeadless(const RunnerOptions& options, RunnerEnvironment& env) {
    Engine& engine = env.engine;
    Prompts& prompts = engine.Svc().prompts;
    engine.settings.simulate = !options.noSim;
    engine.settings.simVideo = options.simVideo;
    engine.controlKeyMask = [] { return Byte{0}; }; // no keyboard here
    engine.defaultLog = env.log;

    RomImage rom;
    SimPanel panel;
    CommandSimulator simulator(engine, rom, panel, env.tone);
    engine.simulator = &simulator;
    struct Detach {
        Engine& e;
        ~Detach() { e.simulator = nullptr; }
    } detach{engine};

    const std::string romPath = RunnerRomPath(options, env.toolFolder, env.romListFile);
    // As the window loads it: the reason for a refusal goes to the log, the image's
    // start orientation becomes the link's. There are no font lists to refill here.
    auto loadRom = [&] {
        std::vector<std::string> fontEntries;
        return LoadRomForLink(engine, rom, romPath, fontEntries, env.log);
    };

    const std::string entry = options.port ? *options.port : std::string(kNoDisplay);
    const OpenResult opened =
        OpenLink(engine, panel, rom, {entry, options.speed}, loadRom, env.log);
    if (!opened.opened)
        return RunnerOpenFailed;
    QueryStatus(engine, panel, options.all, DeviceCapabilities{}, env.log);
    // The window stays open without a port when the module was not identified ("Version
    // failed", "Unrecognised Device" in the log); every command would then only log
    // <No Display>. Headless, that is a link that could not be opened.
    if (options.port && !engine.PortOpen()) {
        CloseLink(engine, entry, env.log);
        return RunnerOpenFailed;
    }

    int exitCode = RunnerOk;
    ScriptRunner runner(engine, env.log);
    for (const RunnerStep& step : options.steps) {
        if (step.kind == RunnerStep::Kind::Send) {
            engine.sendcmd(step.bytes, true, true, -1, env.log);
            continue;
        }
        if (!LoadScriptFile(engine.script, prompts, step.path)) {
            exitCode = RunnerFileError;
            break;
        }
        runner.Run();
        if (runner.Aborted()) {
            exitCode = RunnerScriptAborted;
            break;
        }
    }

    CloseLink(engine, entry, env.log);

    if (!options.record.empty()) {
        engine.script.recorded.push_back(0x0C);
        if (const auto failure =
                WriteFileWhole(ScriptFileName(options.record), engine.script.recorded)) {
            env.error(*failure);
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    if (!options.bmp.empty()) {
        std::string failure;
        if (!WriteBmpFile(options.bmp, panel, failure)) {
            env.error(failure);
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    return exitCode;
}

} // namespace q7
