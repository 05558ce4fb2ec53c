#include "runner/Runner.h"

#include "connection/LinkSequences.h"
#include "connection/QueryStatus.h"
#include "link/WholeFile.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "sim/Bmp.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"

#include <fstream>

namespace q7 {
namespace {

std::string FirstRomListEntry(const std::string& folder) {
    std::ifstream in(folder + "RomList.txt");
    std::string line;
    while (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            return line;
    }
    return {};
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string RunnerRomPath(const RunnerOptions& options, const std::string& toolFolder,
                          const std::string& configFolder) {
    if (!options.rom.empty())
        return options.rom;
    for (const std::string& folder : {WithSlash(toolFolder), WithSlash(configFolder)}) {
        if (folder.empty())
            continue;
        std::string entry = FirstRomListEntry(folder);
        if (!entry.empty())
            return entry;
    }
    return WithSlash(toolFolder) + "Disp/H/Dv-128-K1.Q7Rom";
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

    const std::string romPath = RunnerRomPath(options, env.toolFolder, env.configFolder);
    auto loadRom = [&] {
        const RomLoad load = load_Rom(romPath, rom);
        if (!load.loaded) {
            prompts.Message(load.message);
            engine.settings.simulate = false;
        }
        return load.loaded;
    };

    const std::string entry = options.port ? *options.port : std::string(kNoDisplay);
    const OpenResult opened =
        OpenLink(engine, panel, rom, {entry, options.speed}, loadRom, env.log);
    if (!opened.opened)
        return RunnerOpenFailed;
    QueryStatus(engine, panel, options.all, DeviceCapabilities{}, env.log);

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
