#include "runner/Runner.h"

#include "connection/EngineSimHost.h"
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
    engine.Settings().simulate = !options.noSim;
    engine.Settings().simVideo = options.simVideo;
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
        if (!LoadScriptFile(script, prompts, step.path)) {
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
        if (const auto failure = WriteFileWhole(ScriptFileName(options.record), script.recorded)) {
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
