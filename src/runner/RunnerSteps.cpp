/*
 * Carries out the steps of a headless run and turns what happened into exit codes. RunSteps walks
 * the list, RunStep frames a step with the log's Begin and End, and Dispatch hands it to the
 * handler for its kind. A handler answers with an empty result for success, with Hard for a
 * failure that ends the run, or with Expectation for one the run outlives. StepContext carries the
 * engine, session and panel from step to step, along with what earlier steps learned or changed,
 * such as cardHasFat and demoPanels. CheckStepFiles stands apart: it needs no context, so bad
 * paths can be found without a link.
 */
#include "runner/RunnerSteps.h"

#include "card/FatCommands.h"
#include "card/FatFileRead.h"
#include "card/FatFileWrite.h"
#include "card/ScreenTransfers.h"
#include "card/SectorTransfers.h"
#include "connection/QueryStatus.h"
#include "diagnostics/CardVerify.h"
#include "diagnostics/DemoMacros.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/PacketEcho.h"
#include "link/DataFolder.h"
#include "link/NumberText.h"
#include "link/Progress.h"
#include "link/WholeFile.h"
#include "pictures/ByteSource.h"
#include "pictures/ImageSet.h"
#include "pictures/PictureUpload.h"
#include "runner/Runner.h"
#include "runner/ScreenCompare.h"
#include "runner/ScriptExpectations.h"
#include "runner/ScriptTextTool.h"
#include "script/ScriptAssembler.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace q7 {

namespace {

namespace fs = std::filesystem;
using Kind = RunnerStep::Kind;

// Gives the text of the problem, or nothing when the file can be read. The file type is tested
// before the open, so a folder or a pipe is turned down without being opened, and the error_code
// form keeps the test from throwing.
std::optional<std::string> Unreadable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || !std::ifstream(path, std::ios::binary))
        return "Cannot read " + path;
    return std::nullopt;
}

// The same checks the write itself makes, begun and dropped at once, so the message
// names the reason (a read-only folder, a pipe in the way, a missing folder).
std::optional<std::string> Unwritable(const std::string& path) {
    if (Result<FileReplacer> probe = FileReplacer::Begin(path); !probe)
        return probe.Message();
    return std::nullopt;
}

// The exit code must not be RunnerOk: RunSteps stops on any other value, and with RunnerOk the
// failure would stand in the log while the run counted as passed.
StepResult Hard(int exitCode, std::string failure) {
    StepResult r;
    r.exitCode = exitCode;
    r.end.failed = true;
    r.end.failure = std::move(failure);
    return r;
}

// Leaves exitCode alone, so RunSteps goes on to the next step; ExitOfStep later turns the flag
// into RunnerExpectationFailed. The expected and actual texts are kept apart from the sentence so
// that whoever receives the step's end need not parse them out of it.
StepResult Expectation(std::string failure, std::string expected = {}, std::string actual = {}) {
    StepResult r;
    r.expectationFailed = true;
    r.end.failed = true;
    r.end.failure = std::move(failure);
    r.end.expected = std::move(expected);
    r.end.actual = std::move(actual);
    return r;
}

// Without an expectation the step passes here whatever the module answered; a failed command then
// counts only under --strict, which RunStep applies afterwards.
StepResult SendStep(StepContext& c, const RunnerStep& step) {
    StepResult r;
    r.transaction = c.engine.sendcmd(step.bytes, SendOptions{}, c.log);
    if (step.expect && !step.expect->Matches(*r.transaction)) {
        const std::string expected = step.expect->Describe();
        const std::string actual = DescribeReply(*r.transaction);
        StepResult failed =
            Expectation("expected " + expected + ", got " + actual, expected, actual);
        // Expectation starts from a fresh result, so the transaction has to be copied over or the
        // reply would be lost just when it is of interest.
        failed.transaction = r.transaction;
        return failed;
    }
    return r;
}

// The demo's path can only be settled here, because it depends on the device class of the open
// link. That is also why CheckStepFiles passes a demo by.
StepResult ScriptStep(StepContext& c, const RunnerStep& step) {
    // The demo made for the open module's device class.
    const std::string path =
        step.demo ? BundledDemoPath(c.toolFolder, c.engine.Link().deviceClass) : step.path;
    const Result<Session::ScriptEnd> ran = c.session.RunScript(path);
    if (!ran) {
        c.error(ran.Message());
        return Hard(RunnerFileError, ran.Message());
    }
    if (ran->aborted)
        return Hard(RunnerScriptAborted, "the script was aborted");
    return {};
}

// "20 sectors in 0.272 s, 73.5 sectors/s": the log's "Total time" alone does not say
// whether all of them went.
void LogSectorRate(StepContext& c, long long sectors, double seconds) {
    // A duration of zero is kept out of the division. With the numbers above, 20 / 0.272 = 73.53,
    // printed as 73.5.
    char rate[64];
    if (seconds > 0)
        std::snprintf(rate, sizeof rate, "%.1f sectors/s", static_cast<double>(sectors) / seconds);
    else
        std::snprintf(rate, sizeof rate, "no time measured");
    char line[160];
    std::snprintf(line, sizeof line, "%lld sector%s in %.3f s, %s", sectors,
                  sectors == 1 ? "" : "s", seconds, rate);
    c.log(line);
}

// WriteSectors takes its count from the size of the PC file, ReadSectors from the step. The count
// for a write serves the rate line only; the transfer is given the path and the first sector.
StepResult SectorStep(StepContext& c, const RunnerStep& step) {
    const auto started = std::chrono::steady_clock::now();
    long long sectors = step.count;
    if (step.kind == Kind::WriteSectors) {
        std::error_code ec;
        const auto size = fs::file_size(step.path, ec);
        // Rounds up, so a last part sector counts as one: 512 bytes give 1, 513 give (513 + 511) /
        // 512 = 2, and an empty file gives 0. A size that can't be read gives 0 as well and is
        // left for the transfer itself to report.
        sectors = ec ? 0 : static_cast<long long>((size + 511) / 512);
    }
    // Headless, a read that broke off leaves no PC file: a production line must not
    // mistake a part of the card for all of it.
    const TransferEnd end =
        step.kind == Kind::WriteSectors
            ? c.session.WriteSectors(step.path, step.sector)
            : c.session.ReadSectors(step.path, step.sector, step.count, /*keepPartial=*/false);
    // Trouble with the PC file and trouble on the link end in different exit codes, so a caller
    // can tell a bad path from a bad connection. The log alone holds the details of the second.
    if (end.kind == TransferEnd::Kind::FileError) {
        c.error(end.message);
        return Hard(RunnerFileError, end.message);
    }
    if (end.kind == TransferEnd::Kind::Failed)
        return Hard(RunnerLinkLost, "the sector transfer failed (see the log)");
    LogSectorRate(
        c, sectors,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return {};
}

// One card file transfer, as the "Fat" tab runs it.
StepResult FatStep(StepContext& c, const RunnerStep& step) {
    NoProgress progress;
    const FatTransferOptions& f = step.fat;
    const Status done =
        step.kind == Kind::FatWrite
            ? c.session.WriteFatFile(step.path, BuildWriteHandshake(f.block, f.append, f.doubleAck),
                                     step.cardName, progress, true, f.logAll)
            : c.session.ReadFatFile(step.path, f.block, step.cardName, progress, true, f.logAll,
                                    f.doubleAck);
    // The failures below are sorted by their text: for a read, a message that begins with "Cannot
    // " becomes RunnerFileError, and everything else becomes RunnerLinkLost. Rewording such a
    // message in the session can therefore change the exit code of the run.
    if (done)
        return {};
    // Written last, so a file that could not be kept is a file error after all.
    if (step.kind == Kind::FatRead && done.Message().starts_with("Cannot "))
        return Hard(RunnerFileError, done.Message());
    return Hard(RunnerLinkLost,
                done.Message().empty() ? "the card file transfer failed" : done.Message());
}

// The length test keeps a file named just ".png" from becoming an empty name. "start.png" has 9
// characters and is cut to 5, "start"; an ending in mixed case such as ".Png" stays on.
std::string WithoutPngExtension(const fs::path& golden) {
    std::string name = golden.filename().string();
    if (name.size() > 4 && (name.ends_with(".png") || name.ends_with(".PNG")))
        name.resize(name.size() - 4);
    return name;
}

// Compares the panel held on the PC, not a picture fetched from the module; a ScreenFromModule
// step has to come first if the module's own screen is meant. A missing golden or a difference is
// a failed expectation, while a picture that can't be read or a golden that can't be written is a
// file error and ends the run.
StepResult ScreenStep(StepContext& c, const RunnerStep& step) {
    if (!c.images)
        return Hard(RunnerFileError, "PNG pictures are not available in this build");
    const RgbImage actual = ImageOfPanel(c.panel);
    const fs::path golden(step.path);
    // Either switch is enough, the run's or the step's own. The step then passes without any
    // comparison, since the screen has just become the golden.
    if (c.options.updateGoldens || step.updateGolden) {
        // A new golden may start a new folder of them.
        if (golden.has_parent_path()) {
            // The error is dropped on purpose: if the folder could not be made, WritePng fails
            // right after it and gives the message.
            std::error_code made;
            fs::create_directories(golden.parent_path(), made);
        }
        if (const Status written = c.images->WritePng(step.path, actual); !written) {
            c.error(written.Message());
            return Hard(RunnerFileError, written.Message());
        }
        c.log("Golden written: " + step.path);
        return {};
    }
    // The pictures of a mismatch go beside the golden, or all into --artifacts.
    const std::string& artifacts = step.artifacts.empty() ? c.options.artifacts : step.artifacts;
    // A golden named without a folder has an empty parent path, so "." stands in for it.
    fs::path folder = artifacts.empty()
                          ? (golden.has_parent_path() ? golden.parent_path() : fs::path("."))
                          : fs::path(artifacts);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // For "golden/start.png" without an artifacts folder this gives "golden/start.actual.png" and
    // "golden/start.diff.png"; with the folder "out" they become "out/start.actual.png" and
    // "out/start.diff.png".
    const std::string base = (folder / WithoutPngExtension(golden)).string();
    const std::string actualPath = base + ".actual.png";
    const std::string diffPath = base + ".diff.png";
    // A picture that can't be saved is told as an error but does not change the kind of failure:
    // the mismatch remains the step's result, only without the mention of a file.
    auto keep = [&](const std::string& path, const RgbImage& image) {
        if (const Status written = c.images->WritePng(path, image); !written) {
            c.error(written.Message());
            return false;
        }
        return true;
    };

    // Tested apart from reading, so that a golden not made yet leaves the actual screen to look at
    // and lets the run go on, whereas one that exists but can't be decoded ends it below.
    if (!fs::exists(golden, ec)) {
        const bool kept = keep(actualPath, actual);
        StepResult r = Expectation("no golden " + step.path +
                                   (kept ? "; the screen is in " + actualPath : std::string()) +
                                   " (--update-goldens writes it)");
        return r;
    }
    const Result<RgbImage> expected = c.images->ReadPng(step.path);
    if (!expected) {
        keep(actualPath, actual);
        c.error(expected.Message());
        return Hard(RunnerFileError, expected.Message());
    }
    const ScreenDifference difference = CompareScreens(actual, *expected, step.compare);
    if (difference.passed)
        return {};
    const std::string what = DescribeDifference(difference, actual, *expected, step.compare);
    // The diff is tried only after the actual picture was written, so kept means that both are
    // there. Only then are the message and the artifact allowed to name the diff.
    const bool kept = keep(actualPath, actual) && keep(diffPath, difference.diff);
    StepResult r = Expectation("the screen differs from " + step.path + ": " + what +
                               (kept ? "; diff in " + diffPath : std::string()));
    if (kept)
        r.end.artifact = diffPath;
    return r;
}

// A script in its text form: assembled as --assemble would, run as --script runs an
// object, and after each command that an expect line follows, its reply or the screen
// checked. Every failed expectation is told; the script runs on to its end.
StepResult ScriptTextStep(StepContext& c, StepLog& log, const RunnerStep& step) {
    // Everything up to PlaceExpectations happens before a single command is sent: a script with a
    // bad line, a bad expectation or a failed assembly is refused whole and does not run halfway.
    const Result<ByteString> file = ReadFileWhole(step.path, kScriptTextFileLimit);
    if (!file) {
        c.error(file.Message());
        return Hard(RunnerFileError, file.Message());
    }
    const fs::path parent = fs::path(step.path).parent_path();
    // The second argument is the script's own folder with a slash: "tests/a.txt" passes "tests/",
    // and a bare "a.txt" passes an empty string, not "/", which would point at the root.
    ScriptTextExpectations taken = TakeExpectations(
        std::string_view(reinterpret_cast<const char*>(file->data()), file->size()),
        parent.empty() ? std::string() : parent.string() + "/");
    auto refuse = [&](const std::string& why) {
        c.error(why);
        return Hard(RunnerFileError, why);
    };
    // All errors are gathered into one message, one to a line and each led by the script's path,
    // so that they can be mended in one go.
    if (!taken.errors.empty()) {
        std::string why;
        for (const std::string& e : taken.errors)
            why += (why.empty() ? "" : "\n") + step.path + ":" + e;
        return refuse(why);
    }
    // Assembles the text that TakeExpectations gives back, not the file as read, and for the
    // device class of the open link, so the same text can give different bytes on another module.
    const AssembledScript assembled = AssembleScript(taken.text, c.engine.Link().deviceClass);
    if (!assembled.Ok()) {
        std::string why = AssembleErrorText(step.path, assembled.errors);
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        return refuse(why);
    }
    // Must come after the assembly and before the hook is set: it needs the finished bytes, and
    // the hook finds the expectations of a command by their endAddress.
    if (const auto problem = PlaceExpectations(taken, assembled.bytes, assembled.deviceClass))
        return refuse(step.path + ": " + *problem);

    // A reference to the session's own buffer, not a copy. The runner moves nextPos in this same
    // object, and the hook reads it there to learn which command has just run.
    ScriptBuffer& script = c.session.Script();
    LoadScriptBytes(script, assembled.bytes, fs::path(step.path).stem().string());

    std::vector<std::string> failures;
    long failed = 0;
    int hardExit = RunnerOk; // a golden that could not be read or written
    // Failures beyond these are counted only: a loop must not fill the report.
    constexpr std::size_t kFailuresTold = 20;
    // The hook holds references to locals of this function, so it must be taken off again before
    // the function returns.
    log.SetTransactionHook([&](const Transaction& t) {
        // The script's own control commands (delays, counters, gotos) run on the PC and
        // move the position: they are not what an expect line checks.
        if (t.outcome == Outcome::NotExecuted || t.outcome == Outcome::Simulated)
            return;
        // nextPos already points behind the command that ran, and endAddress names its last byte:
        // with nextPos at 12 the command ended at 11.
        const long end = script.nextPos - 1;
        // The search does not stop at the first match, because several expect lines may follow one
        // command. A command inside a loop is checked anew on every pass.
        for (const ScriptExpectation& e : taken.expectations) {
            if (e.endAddress != end)
                continue;
            std::string failure;
            if (e.reply && !e.reply->Matches(t)) {
                failure = "expected " + e.reply->Describe() + ", got " + DescribeReply(t);
            } else if (!e.golden.empty()) {
                // The check runs as an ordinary screen step, so --update-goldens and --artifacts
                // of the run hold for it too. Its compare options are those of the script's step.
                RunnerStep screen{Kind::ExpectScreen, {}, e.golden};
                screen.compare = step.compare;
                const StepResult r = ScreenStep(c, screen);
                if (r.Failed())
                    failure = r.end.failure;
                // A hard failure in a golden does not stop the script. The first such code is put
                // aside and decides the exit once the script has ended.
                if (r.exitCode != RunnerOk && hardExit == RunnerOk)
                    hardExit = r.exitCode;
            }
            if (failure.empty())
                continue;
            ++failed;
            const std::string told = step.path + ":" + std::to_string(e.line) + ": " + failure;
            c.log(told);
            // With 25 failures the log gets 25 lines, and the final message says "25 expectations
            // failed" and spells out the first 20.
            if (failures.size() < kFailuresTold)
                failures.push_back(told);
        }
    });
    ScriptRunner runner(c.engine, script, c.log);
    runner.Run();
    // Taken off before any of the returns below; left in place, it would reach into this
    // function's dead locals at the next transaction.
    log.SetTransactionHook({});
    // An abort outranks failed expectations: the checks after the point of the abort never ran, so
    // a count would say too little. Those found before it are already in the log.
    if (runner.Aborted())
        return Hard(RunnerScriptAborted, "the script was aborted");
    if (failed == 0)
        return {};
    std::string why =
        std::to_string(failed) + (failed == 1 ? " expectation" : " expectations") + " failed";
    for (const std::string& f : failures)
        why += "; " + f;
    // A golden that could not be read or written weighs more than a mismatch, since it ends the
    // run; the text is the same in both cases.
    return hardExit != RunnerOk ? Hard(hardExit, why) : Expectation(why);
}

// Works in both directions between the PC's panel and the module: one kind builds a command from
// the panel and sends it, the other reads the module's display into the panel.
StepResult ScreenCopyStep(StepContext& c, const RunnerStep& step) {
    std::string reported;
    // Every message is logged, but only the first becomes the step's failure, as later ones tend
    // to follow from it.
    const Report report = [&](std::string_view message) {
        c.error(std::string(message));
        if (reported.empty())
            reported = message;
    };
    if (step.kind == Kind::ScreenToModule) {
        const BuiltCommand built = BuildScreenImage(c.panel, c.engine.Link().deviceClass);
        for (const std::string& message : built.messages)
            report(message);
        if (!built.Sends())
            return Hard(RunnerLinkLost, reported.empty() ? "nothing to send" : reported);
        // A negative override means the command has no time of its own, and the default in
        // SendOptions stays. Zero counts as a real override.
        SendOptions options;
        if (built.timeoutOverrideMs >= 0)
            options.timeoutMs = built.timeoutOverrideMs;
        const Transaction t = c.engine.sendcmd(built.bytes, options, c.log);
        if (t.Failed())
            return Hard(RunnerLinkLost, "the module did not take the screen: " + Decoderesp(t));
        return {};
    }
    if (!c.engine.PortOpen())
        return Hard(RunnerLinkLost, "no module to read the screen from");
    if (!CopyDisplayToScreen(c.engine, c.panel, c.engine.Settings().startSector, report))
        return Hard(RunnerLinkLost,
                    reported.empty() ? "the module's screen could not be read" : reported);
    return {};
}

// The diagnostics and card helpers need a module: without one each would only log
// that it did not start, and the step would pass on nothing.
std::optional<StepResult> NeedsModule(StepContext& c) {
    // An empty optional means go on; otherwise the caller returns the value as its own result. It
    // has to be asked before the first command of the step.
    if (!c.engine.PortOpen())
        return Hard(RunnerLinkLost, "no module to ask");
    return std::nullopt;
}

// A look-up whose command the module failed has no answer to show.
StepResult UnlessFailed(StepLog& log) {
    // Reads the step log rather than a single transaction, so it also covers helpers that send
    // several commands and return none of them.
    if (log.FailedCommands() > 0)
        return Hard(RunnerLinkLost, "the module did not answer: " + log.FirstFailedCommand());
    return {};
}

// Anything other than csd, stack or rc runs the touch calibration, so a new name needs its own
// branch before the last else.
StepResult DiagnosticStep(StepContext& c, StepLog& log, const RunnerStep& step) {
    if (auto none = NeedsModule(c))
        return *none;
    if (step.what == "csd")
        ReadCsd(c.engine, c.log);
    else if (step.what == "stack")
        CheckStack(c.engine, c.log);
    else if (step.what == "rc")
        GetExtendedRc(c.engine, c.log);
    else
        TouchCalibration(c.engine, c.log);
    // Each reads its answer its own way and logs what it found (or that nothing came).
    (void)log;
    return {};
}

// The step's sector field carries the packet size here, and count the number of packets.
StepResult EchoStep(StepContext& c, const RunnerStep& step) {
    if (auto none = NeedsModule(c))
        return *none;
    PacketEcho echo;
    const int size = static_cast<int>(step.sector);
    // The window's test runs until "Stop"; here it stops after the packets asked for.
    echo.Run(
        c.engine, c.random, [size] { return size; },
        [&](const std::string& counts) {
            // The totals are asked after each report of the counts, and >= ends the test even if
            // the number was passed between two reports.
            if (echo.Totals().packets >= step.count)
                echo.Stop();
            (void)counts;
        },
        c.log);
    const PacketEcho::Counts& totals = echo.Totals();
    c.log("Echo: " + EchoCountsText(totals) + " in " + std::to_string(totals.packets) + " packets");
    // Comes before the look at the errors: a test that stopped early, say after 40 of 100 packets,
    // is a link failure even if the 40 were perfect, and no verdict on the data.
    if (totals.packets < step.count)
        return Hard(RunnerLinkLost, "the echo test ended after " + std::to_string(totals.packets) +
                                        " of " + std::to_string(step.count) + " packets");
    if (totals.errors > 0)
        return Expectation(std::to_string(totals.errors) + " bytes came back different", "0 errors",
                           std::to_string(totals.errors) + " errors");
    return {};
}

StepResult DirStep(StepContext& c, const RunnerStep& step) {
    if (auto none = NeedsModule(c))
        return *none;
    const Transaction t =
        c.engine.sendcmd(BuildDirFat(step.what), SendOptions{.showOutcome = false}, c.log);
    if (!t.moduleAsked)
        return Hard(RunnerLinkLost, "no module to ask");
    ByteString reply = t.reply;
    // A listing can be longer than the first reply, so the rest is added to this copy; the checks
    // below look at the end of the whole listing, not of its first part.
    ReadRestOfListing(c.engine, reply);
    StepResult r;
    r.listing = DirListingLines(reply);
    // Logged before the checks, so whatever did arrive can be read even when the step then fails.
    for (const std::string& line : r.listing)
        c.log(line);
    // Must stand before the look at the last byte, because back() on an empty string is undefined.
    if (reply.empty())
        return Hard(RunnerLinkLost, "no listing came back");
    if (reply.back() == 0x15)
        return Hard(RunnerLinkLost, "the module refused the listing (<Nack>)");
    return r;
}

StepResult InitUsdStep(StepContext& c, StepLog& log) {
    if (auto none = NeedsModule(c))
        return *none;
    c.engine.sendcmd(CommandBytes{'@', 'i'}, SendOptions{}, c.log);
    // As the window does after it: the card may have changed.
    const StatusResult status =
        QueryStatus(c.engine, c.panel, c.options.all, DeviceCapabilities{}, c.log);
    // An unanswered query counts as no FAT, so an old "yes" does not outlive the card it was
    // about. The random sector and byte tests are given this flag.
    c.cardHasFat = status.cardStatusAnswered && status.card.fat;
    return UnlessFailed(log);
}

// One handler for two flash steps that differ in what count means: the confirmation byte for the
// erase, the page number for the read.
StepResult FlashStep(StepContext& c, StepLog& log, const RunnerStep& step) {
    if (auto none = NeedsModule(c))
        return *none;
    if (step.kind == Kind::EraseFlash) {
        // The erase helper's outcome is picked up through the hook: last ends as the final
        // transaction it made, or stays empty if nothing was sent. The hook refers to this local
        // and is removed as soon as the helper returns.
        std::optional<Transaction> last;
        log.SetTransactionHook([&last](const Transaction& t) { last = t; });
        EraseFlash(c.engine, static_cast<std::uint8_t>(step.count), c.log);
        log.SetTransactionHook({});
        // Asks for a positive acknowledgement, which is stricter than the absence of a failure: a
        // transaction that never reached the module must not pass for an erase.
        if (!last || !last->Acked())
            return Hard(RunnerLinkLost, "the module did not erase its flash: " +
                                            (last ? Decoderesp(*last) : std::string("not sent")));
        return {};
    }
    // The whole page is in memory before the PC file is written, so a read that breaks off does
    // not replace an older file with part of a page.
    const std::optional<ByteString> page =
        ReadFlashPageBytes(c.engine, static_cast<int>(step.count), c.log);
    if (!page)
        return Hard(RunnerLinkLost, "the flash page was not read (see the log)");
    if (const Status written = WriteFileWhole(step.path, *page); !written) {
        c.error(written.Message());
        return Hard(RunnerFileError, written.Message());
    }
    return {};
}

// "I - Send Image from PC file": the picture drawn into the simulated panel, then the
// rectangle read back from it and sent, with the panel's refusals.
StepResult PictureStep(StepContext& c, const RunnerStep& step) {
    const int deviceClass = c.engine.Link().deviceClass;
    ImageRectangle rect{step.rect.x, step.rect.y, step.rect.width, step.rect.height};
    // Builds the command from a blank panel just for its messages, and sends nothing. Asking
    // before the drawing means that a refused rectangle leaves the real panel as it was.
    auto refusal = [&](const ImageRectangle& r) -> std::optional<StepResult> {
        const BuiltCommand check = BuildImageCommand(SimPanel{}, r, deviceClass);
        if (check.messages.empty())
            return std::nullopt;
        std::string why;
        for (const std::string& message : check.messages) {
            c.error(message);
            why += (why.empty() ? "" : "; ") + message;
        }
        return Hard(RunnerLinkLost, why);
    };
    auto fileError = [&](const std::string& why) {
        c.error(why);
        return Hard(RunnerFileError, why);
    };
    if (IsImageSetPath(step.path)) {
        auto source = FileByteSource::Open(step.path);
        if (!source)
            return fileError(source.Message());
        // The entries as the dialog lists them; without a usable index, the first image.
        const Result<ImageSetIndex> index = LoadImageSetIndex(step.path);
        // An index that is missing or unusable is only logged. The entries then stay empty, and
        // entry 1 still works because offset 0 is used for it.
        std::vector<IndexEntry> entries;
        if (index && index->message.empty())
            entries = SortedEntries(index->entries);
        else
            c.log(index ? index->message : std::string(kNoIndexMessage));
        std::uint64_t offset = 0;
        if (!entries.empty()) {
            if (step.image > static_cast<int>(entries.size()))
                return fileError(step.path + ": no entry " + std::to_string(step.image) +
                                 " (the set lists " + std::to_string(entries.size()) + ")");
            // Entries count from 1 in the order of the sorted list: entry 3 of 5 is element 2, and
            // entry 6 of 5 was refused above.
            offset = entries[static_cast<std::size_t>(step.image - 1)].offset;
        } else if (step.image != 1) {
            return fileError(step.path + ": no index, so only entry 1 (the first image)");
        }
        const Result<ImageSetEntry> entry = ReadImageSetEntry(**source, offset);
        if (!entry)
            return fileError(step.path + ": " + entry.Message());
        const ImageSetImage image = ReadImageSetImage(**source, *entry, 1);
        // The picture's own size replaces the step's before the check, since the refusal has to
        // judge the rectangle that will really be sent.
        rect.width = image.picture.width;
        rect.height = image.picture.height;
        if (auto refused = refusal(rect))
            return *refused;
        PlacePicture(c.panel, image.picture, rect.x, rect.y);
    } else {
        if (auto refused = refusal(rect))
            return *refused;
        if (!c.pictures)
            return fileError("pictures are not available in this build");
        Result<Picture> picture = c.pictures->Load(step.path);
        if (!picture)
            return fileError(picture.Message());
        StretchPicture(c.panel, *picture, rect);
    }
    // The bytes come from the panel and not from the file, so the module is sent what the panel
    // shows after placing or stretching. If sending fails, the picture stays in the panel.
    const BuiltCommand built = BuildImageCommand(c.panel, rect, deviceClass);
    if (!built.Sends())
        return Hard(RunnerLinkLost, "nothing to send");
    SendOptions options;
    if (built.timeoutOverrideMs >= 0)
        options.timeoutMs = built.timeoutOverrideMs;
    const Transaction t = c.engine.sendcmd(built.bytes, options, c.log);
    if (t.Failed())
        return Hard(RunnerLinkLost, "the module did not take the picture: " + Decoderesp(t));
    return {};
}

// A refused command names its field and nothing of the macro goes out: a cut coordinate
// would draw somewhere else.
StepResult RefusedMacro(StepContext& c, const std::vector<BuiltCommand>& commands) {
    // Gives the result for the first command that can't be sent, with all its messages joined, or
    // an empty result if every command can go. Callers must ask before they send the first one.
    for (const BuiltCommand& command : commands) {
        if (command.Sends())
            continue;
        std::string why;
        for (const std::string& message : command.messages) {
            c.error(message);
            why += (why.empty() ? "" : "; ") + message;
        }
        return Hard(RunnerLinkLost, why.empty() ? "a command of the macro was refused" : why);
    }
    return {};
}

// For triangle-rect-circle, sector and count are x and y; for the named macros sector is passed as
// the percent and count is not used.
StepResult MacroStep(StepContext& c, const RunnerStep& step) {
    const int deviceClass = c.engine.Link().deviceClass;
    DemoMacroPlan plan;
    if (step.what == "triangle-rect-circle") {
        plan.commands = TriangleRectCircleCommands(static_cast<int>(step.sector),
                                                   static_cast<int>(step.count), deviceClass);
    } else if (const std::optional<DemoMacro> macro = DemoMacroNamed(step.what)) {
        // Worked on a copy: a refused macro leaves the panels as they were.
        DemoPanels panels = c.demoPanels;
        plan = DemoMacroCommands(*macro, panels, static_cast<int>(step.sector), deviceClass);
        if (StepResult refused = RefusedMacro(c, plan.commands); refused.Failed())
            return refused;
        // The changed panels are kept only now that all commands are known to be sendable, and
        // before they go out; a failure on the link does not turn them back.
        c.demoPanels = panels;
    }
    // This is the check for triangle-rect-circle; a named macro has passed it already.
    if (StepResult refused = RefusedMacro(c, plan.commands); refused.Failed())
        return refused;
    if (plan.waitMs > 0)
        c.engine.WaitWithEvents(plan.waitMs);
    // The replies are not looked at here. A command the module fails is left to the log and, under
    // --strict, to RunStep.
    for (const BuiltCommand& command : plan.commands)
        c.engine.sendcmd(command.bytes, SendOptions{}, c.log);
    return {};
}

// The append test is the last else and takes no count. Only the two FAT file tests are given the
// speed, and only the sector and byte tests the FAT flag.
StepResult TestStep(StepContext& c, const RunnerStep& step) {
    NoProgress progress;
    TestRun run{c.engine, c.random, progress, LineLog{c.log, {}}};
    const std::string speed = c.options.speed;
    const int count = static_cast<int>(step.count);
    TestOutcome outcome;
    if (step.what == "sectors")
        outcome = WriteRandomSectors(run, count, c.cardHasFat);
    else if (step.what == "bytes")
        outcome = WriteRandomBytes(run, count, c.cardHasFat);
    else if (step.what == "fat")
        outcome = WriteRandomFatFiles(run, count, IsFastSpeedEntry(speed), speed);
    else
        outcome = AppendRandomFatFiles(run, IsFastSpeedEntry(speed), speed);
    switch (outcome.kind) {
    case TestOutcome::Kind::Passed:
        return {};
    // Data that came back wrong is a finding, so the run goes on; a test that did not start or
    // broke off proved nothing and ends it.
    case TestOutcome::Kind::VerifyFailed:
        return Expectation(std::to_string(outcome.errors) + " error" +
                               (outcome.errors == 1 ? "" : "s") + " in the data read back" +
                               (outcome.keptFolder.empty()
                                    ? std::string()
                                    : "; the files are in " + outcome.keptFolder),
                           "0 errors", std::to_string(outcome.errors) + " errors");
    case TestOutcome::Kind::NotStarted:
        return Hard(RunnerLinkLost, "the test did not start (see the log)");
    case TestOutcome::Kind::Aborted:
        break;
    }
    return Hard(RunnerLinkLost, "the test broke off (see the log)");
}

StepResult Dispatch(StepContext& c, StepLog& log, const RunnerStep& step) {
    // There is no default on purpose worth keeping: a compiler that checks enum switches can then
    // point at a kind added without a handler, which would otherwise reach the empty result below
    // and pass.
    switch (step.kind) {
    case Kind::ScriptText:
        return ScriptTextStep(c, log, step);
    case Kind::Send:
        return SendStep(c, step);
    case Kind::Script:
        return ScriptStep(c, step);
    case Kind::WriteSectors:
    case Kind::ReadSectors:
        return SectorStep(c, step);
    case Kind::FatWrite:
    case Kind::FatRead:
        return FatStep(c, step);
    case Kind::ExpectScreen:
        return ScreenStep(c, step);
    case Kind::ScreenToModule:
    case Kind::ScreenFromModule:
        return ScreenCopyStep(c, step);
    case Kind::Diagnostic:
        return DiagnosticStep(c, log, step);
    case Kind::EchoTest:
        return EchoStep(c, step);
    case Kind::Dir:
        return DirStep(c, step);
    case Kind::InitUsd:
        return InitUsdStep(c, log);
    case Kind::FlashPage:
    case Kind::EraseFlash:
        return FlashStep(c, log, step);
    case Kind::Macro:
        return MacroStep(c, step);
    case Kind::Picture:
        return PictureStep(c, step);
    case Kind::Test:
        return TestStep(c, step);
    }
    return {};
}

} // namespace

// Reports the first problem in the order of the steps, without sending anything. Input files are
// tested for reading, and output files by beginning and dropping a replacement, so an existing
// file is not lost to the check.
std::optional<std::string> CheckStepFiles(const std::vector<RunnerStep>& steps) {
    for (const RunnerStep& step : steps) {
        std::optional<std::string> problem;
        switch (step.kind) {
        case Kind::Script:
            if (!step.demo)
                problem = Unreadable(step.path);
            break;
        case Kind::ScriptText:
        case Kind::WriteSectors:
        case Kind::Picture:
            problem = Unreadable(step.path);
            break;
        case Kind::FatWrite: {
            problem = Unreadable(step.path);
            std::error_code ec;
            // The size is asked only of a file that passed the first check; one of exactly
            // kFatFileMaxBytes is still accepted.
            if (!problem && fs::file_size(step.path, ec) > kFatFileMaxBytes)
                problem = step.path + ": larger than a card file can be";
            break;
        }
        case Kind::ReadSectors:
        case Kind::FatRead:
        case Kind::FlashPage:
            problem = Unwritable(step.path);
            break;
        // Among the kinds that land here is ExpectScreen: a golden may rightly be missing, and
        // ScreenStep deals with that.
        default:
            break;
        }
        if (problem)
            return problem;
    }
    return std::nullopt;
}

// The order is the ranking: a hard code first, then a failed expectation, then a strict failure,
// which shares RunnerLinkLost with a lost link.
int ExitOfStep(const StepResult& result) {
    if (result.exitCode != RunnerOk)
        return result.exitCode;
    if (result.expectationFailed)
        return RunnerExpectationFailed;
    if (result.strictFailed)
        return RunnerLinkLost;
    return RunnerOk;
}

namespace {

// The link dropped under the step: whatever the step says of itself, it was cut short.
// A script is not resumed where it stopped; the next step starts on the link that came
// back.
void WaitForDroppedLink(StepContext& context, StepResult& result) {
    // Overwrites the handler's verdict. With the link back the exit code is RunnerOk, so RunSteps
    // goes on and this step does not spoil the run's exit code, yet end.failed stays true and the
    // log shows the step as failed. With the link still gone, RunnerLinkLost ends the run.
    const int seconds = context.options.reconnectSeconds;
    const SessionReconnect r = context.session.Reconnect(seconds);
    result.linkDropped = true;
    result.linkBack = r.wait.back;
    result.expectationFailed = false;
    result.strictFailed = false;
    result.exitCode = r.wait.back ? RunnerOk : RunnerLinkLost;
    result.end.failed = true;
    result.end.expected.clear();
    result.end.actual.clear();
    result.end.failure =
        r.wait.back ? "the link dropped; it came back after " + WaitSecondsText(r.wait.seconds) +
                          " s and the run went on"
                    : "the link dropped and was not back within " + std::to_string(seconds) + " s";
    if (r.wait.back) {
        ++context.linkReturns;
        // The card may have been changed while the link was down, so the flag is taken afresh from
        // the status read at the reopening.
        context.cardHasFat = r.open.status.cardStatusAnswered && r.open.status.card.fat;
    }
}

} // namespace

// The order matters: a dropped link is dealt with before --strict, because the commands that
// failed in the drop would otherwise be blamed on the module. Both ways out call log.End, so a
// step that was begun is also closed.
StepResult RunStep(StepContext& context, StepLog& log, const RunnerStep& step) {
    log.Begin(StepTitle(step));
    StepResult result = Dispatch(context, log, step);
    // Without a waiting time, or if the session can't reconnect, the handler's own result stands
    // and decides whether the run ends.
    if (context.engine.LinkLost() && context.options.reconnectSeconds > 0 &&
        context.session.CanReconnect()) {
        WaitForDroppedLink(context, result);
        log.End(result.end);
        return result;
    }
    // --strict: a command the module failed fails its step, named with its log line.
    if (!result.Failed() && context.options.strict && log.FailedCommands() > 0) {
        // Sets a flag and not an exit code, so the following steps still run. A step that had
        // already failed does not get here and keeps its more exact reason.
        result.strictFailed = true;
        result.end.failed = true;
        result.end.failure = "the module failed " + std::to_string(log.FailedCommands()) +
                             (log.FailedCommands() == 1 ? " command" : " commands") +
                             ", the first: " + log.FirstFailedCommand();
    }
    log.End(result.end);
    return result;
}

// The first soft failure is remembered, and a hard one overrides it. If step 2 misses an
// expectation and step 4 loses the link, the result is RunnerLinkLost and step 5 does not run;
// without the loss, all steps run and the result is RunnerExpectationFailed. An empty list gives
// RunnerOk.
int RunSteps(StepContext& context, StepLog& log, const std::vector<RunnerStep>& steps) {
    int exitCode = RunnerOk;
    for (const RunnerStep& step : steps) {
        const StepResult result = RunStep(context, log, step);
        if (result.exitCode != RunnerOk)
            return result.exitCode; // a hard failure ends the run
        if (exitCode == RunnerOk)
            exitCode = ExitOfStep(result);
    }
    return exitCode;
}

} // namespace q7
