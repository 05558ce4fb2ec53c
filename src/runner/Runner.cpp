#include "runner/Runner.h"

#include "connection/EngineSimHost.h"
#include "connection/IdentifyDevice.h"
#include "connection/LinkSequences.h"
#include "connection/QueryStatus.h"
#include "connection/RomList.h"
#include "link/DataFolder.h"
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
    ApplySimulationSwitches(options, engine.Settings());
    engine.SetControlKeyMask([] { return Byte{0}; }); // no keyboard here
    engine.SetDefaultLog(env.log);

    RomImage rom;
    SimPanel panel;
    ScriptBuffer script;
    EngineSimHost host(engine, env.tone);
    CommandSimulator simulator(DisplayState{panel, rom, engine.Link(), engine.Settings()}, host);
    engine.AttachSimulator(&simulator);
    engine.AttachScript(&script);
    // Counts the commands a module was asked and failed (for --strict).
    long failedCommands = 0;
    engine.SetTransactionObserver([&failedCommands](const Transaction& t) {
        if (t.Failed())
            ++failedCommands;
    });
    struct Detach {
        Engine& e;
        ~Detach() {
            e.AttachSimulator(nullptr);
            e.AttachScript(nullptr);
            e.SetTransactionObserver({});
        }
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
    ScriptRunner runner(engine, script, env.log);
    for (const RunnerStep& step : options.steps) {
        if (step.kind == RunnerStep::Kind::Send) {
            engine.sendcmd(step.bytes, SendOptions{}, env.log);
            continue;
        }
        const std::string path = step.demo ? BundledDemoPath(env.toolFolder) : step.path;
        if (const Status loaded = LoadScriptFile(script, path); !loaded) {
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

    // A device that went away leaves every later command logged as <No Display>: the
    // run did not do what it was asked, and a CI job must not pass on it.
    const bool lost = engine.LinkLost();
    if (exitCode == RunnerOk && (lost || (options.strict && failedCommands > 0)))
        exitCode = RunnerLinkLost;
    CloseLink(engine, entry, env.log);

    if (!options.record.empty()) {
        script.recorded.push_back(0x0C);
        if (const Status written = WriteFileWhole(ScriptFileName(options.record), script.recorded);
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
