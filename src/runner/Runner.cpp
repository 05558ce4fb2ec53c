#include "runner/Runner.h"

#include "card/FatCommands.h"
#include "card/FatFileWrite.h"
#include "card/SectorTransfers.h"
#include "connection/LinkSequences.h"
#include "connection/RomList.h"
#include "link/DataFolder.h"
#include "link/WholeFile.h"
#include "script/ScriptFile.h"
#include "sim/Bmp.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace q7 {

namespace {

// A PC file a transfer cannot use is a file error (exit 5), told apart from a transfer
// the module failed (exit 6) before anything is sent.
std::optional<std::string> PcFileProblem(const RunnerStep& step) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (step.kind == RunnerStep::Kind::FatWrite) {
        if (!fs::is_regular_file(step.path, ec) || !std::ifstream(step.path, std::ios::binary))
            return "Cannot read " + step.path;
        if (fs::file_size(step.path, ec) > kFatFileMaxBytes)
            return step.path + ": larger than a card file can be";
        return std::nullopt;
    }
    // The same checks the write itself makes, begun and dropped at once, so the message
    // names the reason (a read-only folder, a pipe in the way, a missing folder).
    if (Result<FileReplacer> probe = FileReplacer::Begin(step.path); !probe)
        return probe.Message();
    return std::nullopt;
}

// One card file transfer, as the "Fat" tab runs it.
int RunFatStep(Session& session, const RunnerStep& step, RunnerEnvironment& env) {
    if (std::optional<std::string> problem = PcFileProblem(step)) {
        env.error(*problem);
        return RunnerFileError;
    }
    NoProgress progress;
    const FatTransferOptions& f = step.fat;
    const Status done =
        step.kind == RunnerStep::Kind::FatWrite
            ? session.WriteFatFile(step.path, BuildWriteHandshake(f.block, f.append, f.doubleAck),
                                   step.cardName, progress, true, f.logAll)
            : session.ReadFatFile(step.path, f.block, step.cardName, progress, true, f.logAll,
                                  f.doubleAck);
    if (done)
        return RunnerOk;
    // Written last, so a file that could not be kept is a file error after all.
    if (step.kind == RunnerStep::Kind::FatRead && done.Message().starts_with("Cannot "))
        return RunnerFileError;
    return RunnerLinkLost;
}

// How a step was given on the command line, for the line that says it failed.
std::string StepLabel(const RunnerStep& step) {
    switch (step.kind) {
    case RunnerStep::Kind::Send:
        return "--send " + HexOfBytes(step.bytes);
    case RunnerStep::Kind::Script:
        return step.demo ? std::string("--demo") : "--script " + step.path;
    case RunnerStep::Kind::WriteSectors:
        return "--write-sectors " + std::to_string(step.sector) + "=" + step.path;
    case RunnerStep::Kind::ReadSectors:
        return "--read-sectors " + std::to_string(step.sector) + "+" + std::to_string(step.count) +
               "=" + step.path;
    case RunnerStep::Kind::FatWrite:
        return "--fat-write " + step.cardName + "=" + step.path;
    case RunnerStep::Kind::FatRead:
        return "--fat-read " + step.cardName + "=" + step.path;
    }
    return {};
}

// One step; RunnerOk, or the exit status the run ends with.
int RunStep(Session& session, const RunnerStep& step, RunnerEnvironment& env) {
    Prompts& prompts = session.GetPrompts();
    if (step.kind == RunnerStep::Kind::Send) {
        session.Send(step.bytes);
        return RunnerOk;
    }
    if (step.kind == RunnerStep::Kind::WriteSectors || step.kind == RunnerStep::Kind::ReadSectors) {
        // Headless, a read that broke off leaves no PC file: a production line must
        // not mistake a part of the card for all of it.
        const TransferEnd end = step.kind == RunnerStep::Kind::WriteSectors
                                    ? session.WriteSectors(step.path, step.sector)
                                    : session.ReadSectors(step.path, step.sector, step.count,
                                                          /*keepPartial=*/false);
        if (end.kind == TransferEnd::Kind::FileError) {
            prompts.Message(end.message);
            return RunnerFileError;
        }
        return end.kind == TransferEnd::Kind::Failed ? RunnerLinkLost : RunnerOk;
    }
    if (step.kind == RunnerStep::Kind::FatWrite || step.kind == RunnerStep::Kind::FatRead)
        return RunFatStep(session, step, env);
    const std::string path = step.demo ? BundledDemoPath(env.toolFolder) : step.path;
    const Result<Session::ScriptEnd> ran = session.RunScript(path);
    if (!ran) {
        prompts.Message(ran.Message());
        return RunnerFileError;
    }
    return ran->aborted ? RunnerScriptAborted : RunnerOk;
}

} // namespace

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
    Session& session = env.session;
    Engine& engine = session.GetEngine();
    ApplySimulationSwitches(options, session.Settings());
    engine.SetControlKeyMask([] { return Byte{0}; }); // no keyboard here
    session.SetLog(env.log);
    // Counts the commands a module was asked and failed (for --strict).
    long failedCommands = 0;
    session.SetTransactionObserver([&failedCommands](const Transaction& t) {
        // A drop is told by its own exit status (or ends the run as a lost link).
        if (t.Failed() && t.outcome != Outcome::DeviceLost)
            ++failedCommands;
    });
    struct Unobserve {
        Session& s;
        ~Unobserve() { s.SetTransactionObserver({}); }
    } unobserve{session};

    const std::string romPath = RunnerRomPath(options, env.toolFolder, env.romListFile);
    // As the window loads it: the reason for a refusal goes to the log, the image's
    // start orientation becomes the link's. There are no font lists to refill here.
    auto loadRom = [&] { return session.LoadRom(romPath); };

    const std::string entry = options.port ? *options.port : std::string(kNoDisplay);
    const SessionOpen opened = session.Open({entry, options.speed}, loadRom, options.all);
    if (!opened.open.opened)
        return RunnerOpenFailed;
    // The window stays open without a port when the module was not identified ("Version
    // failed", "Unrecognised Device" in the log); every command would then only log
    // <No Display>. Headless, that is a link that could not be opened.
    if (options.port && !opened.portOpen) {
        session.Close();
        return RunnerOpenFailed;
    }

    if (options.reconnectSeconds > 0 && options.port && !session.CanReconnect())
        env.log("--reconnect: " + entry +
                " is not a network port, a by-id name or a symbolic link; a drop ends the run");

    int exitCode = RunnerOk;
    int drops = 0;
    for (std::size_t i = 0; i < options.steps.size(); ++i) {
        const RunnerStep& step = options.steps[i];
        const int stepExit = RunStep(session, step, env);
        if (engine.LinkLost() && options.reconnectSeconds > 0 && session.CanReconnect()) {
            // Whatever the step says of itself, the drop cut it short; a script is not
            // resumed in the middle, the next step starts on the link that came back.
            env.log("Step " + std::to_string(i + 1) + " (" + StepLabel(step) +
                    ") failed: the link dropped");
            ++drops;
            if (!session.Reconnect(options.reconnectSeconds).wait.back)
                break; // still lost: exit 6 below
            continue;
        }
        if (stepExit != RunnerOk) {
            exitCode = stepExit;
            break;
        }
    }

    // A device that went away leaves every later command logged as <No Display>: the
    // run did not do what it was asked, and a CI job must not pass on it.
    const bool lost = engine.LinkLost();
    if (lost || (exitCode == RunnerOk && options.strict && failedCommands > 0))
        exitCode = RunnerLinkLost;
    else if (exitCode == RunnerOk && drops > 0)
        exitCode = RunnerLinkReturned;
    session.Close();

    ScriptBuffer& script = session.Script();
    if (!options.record.empty() && std::filesystem::path(options.record).filename().empty()) {
        // "dir/" would become the hidden file "dir/.Q7ScrpObj".
        env.error("Cannot write " + options.record + ": no file name given");
        exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
    } else if (!options.record.empty()) {
        script.recorded.push_back(0x0C);
        if (const Status written = WriteFileWhole(ScriptFileName(options.record), script.recorded);
            !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    if (!options.bmp.empty()) {
        if (const Status written = WriteBmpFile(options.bmp, session.Panel()); !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    return exitCode;
}

} // namespace q7
