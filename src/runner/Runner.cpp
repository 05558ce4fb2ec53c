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

#include <vector>

namespace q7 {

std::string RunnerRomPath(const RunnerOptions& options, const std::string& toolFolder,
                          const std::string& romListFile) {
    if (!options.rom.empty())
        return options.rom;
    // An unreadable list is no list, as in the settings dialog.
    const Result<std::vector<std::string>> entries = ReadRomList(romListFile);
    if (entries && !entries->empty())
        return entries->front();
    return DefaultRomEntry(toolFolder);
}

int RunHeadless(const RunnerOptions& options, RunnerEnvironment& env) {
    Engine& engine = env.engine;
    Prompts& prompts = engine.Svc().prompts;
    ApplySimulationSwitches(options, engine.settings);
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
        if (const Status loaded = LoadScriptFile(engine.script, step.path); !loaded) {
            prompts.Message(loaded.Message());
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
        if (const Status written =
                WriteFileWhole(ScriptFileName(options.record), engine.script.recorded);
            !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    if (!options.bmp.empty()) {
        if (const Status written = WriteBmpFile(options.bmp, panel); !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    return exitCode;
}

} // namespace q7
