#include "runner/Runner.h"

#include "connection/LinkSequences.h"
#include "connection/RomList.h"
#include "link/DataFolder.h"
#include "link/WholeFile.h"
#include "runner/JUnitReport.h"
#include "runner/JsonLinesFile.h"
#include "runner/RunnerSteps.h"
#include "runner/ScreenCompare.h"
#include "runner/SessionMode.h"
#include "runner/StepLog.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "sim/Bmp.h"
#include "json/Json.h"

#include <chrono>
#include <filesystem>
#include <system_error>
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

namespace {

int RunLinked(const RunnerOptions& options, RunnerEnvironment& env, StepLog& stepLog) {
    Session& session = env.session;
    Engine& engine = session.GetEngine();
    ApplySimulationSwitches(options, session.Settings());
    engine.SetControlKeyMask([] { return Byte{0}; }); // no keyboard here
    session.SetLog(env.log);
    // Counts the commands a module was asked and failed (for --strict).
    long failedCommands = 0;
    session.SetTransactionObserver([&failedCommands, &stepLog](const Transaction& t) {
        // A drop is told by its own exit status (or ends the run as a lost link).
        if (t.Failed() && t.outcome != Outcome::DeviceLost)
            ++failedCommands;
        stepLog.OnTransaction(t);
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

    TestRandom random;
    StepContext context{session,
                        session.GetEngine(),
                        session.Panel(),
                        options,
                        env.toolFolder,
                        env.images,
                        env.pictures,
                        random,
                        opened.status.cardStatusAnswered && opened.status.card.fat,
                        stepLog.Sink(),
                        env.error,
                        0,
                        DemoPanels{}};
    if (options.reconnectSeconds > 0 && options.port && !session.CanReconnect())
        env.log("--reconnect: " + entry +
                " is not a network port, a by-id name or a symbolic link; a drop ends the run");
    int exitCode = RunnerOk;
    if (options.session && env.sessionIn && env.sessionOut)
        RunSession(*env.sessionIn, *env.sessionOut, context, stepLog);
    else
        exitCode = RunSteps(context, stepLog, options.steps);

    // A device that went away leaves every later command logged as <No Display>: the
    // run did not do what it was asked, and a CI job must not pass on it.
    const bool lost = engine.LinkLost();
    if (lost || (exitCode == RunnerOk && options.strict && failedCommands > 0))
        exitCode = RunnerLinkLost;
    else if (exitCode == RunnerOk && context.linkReturns > 0)
        exitCode = RunnerLinkReturned;
    session.Close();

    ScriptBuffer& script = session.Script();
    SimPanel& panel = session.Panel();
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
        if (const Status written = WriteBmpFile(options.bmp, panel); !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    if (!options.png.empty()) {
        const Status written = env.images ? env.images->WritePng(options.png, ImageOfPanel(panel))
                                          : Status(Fail("PNG pictures are not available"));
        if (!written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    return exitCode;
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

const char* ExitMeaning(int code) {
    switch (code) {
    case RunnerOpenFailed:
        return "the link was not opened (or the module not identified)";
    case RunnerScriptAborted:
        return "a script was aborted";
    case RunnerFileError:
        return "a file could not be read or written";
    case RunnerLinkLost:
        return "the link was lost, a transfer failed or (--strict) the module failed a command";
    case RunnerExpectationFailed:
        return "an expectation failed";
    case RunnerLinkReturned:
        return "the link dropped and came back";
    default:
        return "the run failed";
    }
}

} // namespace

int RunHeadless(const RunnerOptions& options, RunnerEnvironment& env) {
    // Every file a step reads, and the reports' folders, before the link opens.
    std::optional<std::string> problem = CheckStepFiles(options.steps);
    for (const std::string* report :
         {&options.junit, &options.logJson, &options.png, &options.bmp, &options.soundWav})
        if (!problem && !report->empty() && !FolderWritable(FolderOf(*report)))
            problem = "Cannot write " + *report;
    if (problem) {
        env.error(*problem);
        return RunnerFileError;
    }
    JsonLinesFile jsonLog;
    if (!options.logJson.empty())
        if (const Status opened = jsonLog.Open(options.logJson); !opened) {
            env.error(opened.Message());
            return RunnerFileError;
        }
    StepLog stepLog(env.session.GetEngine(), env.log,
                    jsonLog.IsOpen() ? std::function<void(const JsonValue&)>(
                                           [&jsonLog](const JsonValue& v) { jsonLog.Write(v); })
                                     : std::function<void(const JsonValue&)>());
    stepLog.KeepRecords(!options.junit.empty());
    const auto started = std::chrono::steady_clock::now();
    // Every line goes through the step log, so that the JSON log knows the commands of
    // the open and close too.
    RunnerEnvironment linked = env;
    linked.log = stepLog.Sink();
    int exitCode = RunLinked(options, linked, stepLog);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (jsonLog.IsOpen()) {
        JsonValue end;
        end.Set("time", WallTimeNow()).Set("type", "run").Set("exit", exitCode);
        jsonLog.Write(end);
        if (const Status written = jsonLog.Finish(); !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    if (!options.junit.empty()) {
        // A failure no step stands for (the link did not open) is the suite's error.
        const bool stepSaysWhy = stepLog.AnyFailed();
        const std::string error =
            exitCode == RunnerOk || stepSaysWhy
                ? std::string()
                : "exit status " + std::to_string(exitCode) + ": " + ExitMeaning(exitCode);
        if (const Status written =
                WriteJUnitReport(options.junit, "q7trellon-run", stepLog.Records(), seconds, error);
            !written) {
            env.error(written.Message());
            exitCode = exitCode == RunnerOk ? RunnerFileError : exitCode;
        }
    }
    return exitCode;
}

} // namespace q7
