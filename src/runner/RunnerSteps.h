#pragma once
// The runner's steps: each window operation the command line (or a session request)
// can ask for, run on an open link with the objects the run composed.

#include "connection/Session.h"
#include "diagnostics/DemoMacros.h"
#include "diagnostics/TestRandom.h"
#include "link/Engine.h"
#include "link/Transaction.h"
#include "pictures/Picture.h"
#include "runner/ImageFiles.h"
#include "runner/RunnerOptions.h"
#include "runner/StepLog.h"
#include "sim/SimPanel.h"

#include <functional>
#include <optional>
#include <string>

namespace q7 {

struct StepContext {
    Session& session;
    Engine& engine;  // the session's
    SimPanel& panel; // the session's
    const RunnerOptions& options;
    std::string toolFolder;
    ImageFiles* images;      // null: no PNG files
    PictureLoader* pictures; // null: no pictures (image sets need none)
    TestRandom& random;
    bool cardHasFat = false; // the card status showed a FAT file system
    const LogSink& log;
    // Texts the window would show in a message box.
    std::function<void(const std::string&)> error;
    // --reconnect: the drops the link came back from (exit 8 when nothing else failed).
    int linkReturns = 0;
    // The values the demonstration macros leave in the window's panels, for the next one.
    DemoPanels demoPanels;
};

struct StepResult {
    // A failure that ends the run with this exit status (RunnerOk: none).
    int exitCode = 0;
    // A reply, a screen or a test's data were not as expected (exit 7 at the end).
    bool expectationFailed = false;
    // --strict: the module failed a command of the step (exit 6 at the end).
    bool strictFailed = false;
    StepEnd end;
    std::optional<Transaction> transaction; // Send
    std::vector<std::string> listing;       // Dir: the listing's lines
    // --reconnect: the link dropped under the step (which failed), and whether it came
    // back in time.
    bool linkDropped = false;
    bool linkBack = false;
    bool Failed() const {
        return exitCode != 0 || expectationFailed || strictFailed || linkDropped;
    }
};

// Every PC file the steps read must be readable, and every folder they write into
// writable, before the link is opened: a typing error costs no open and close. The
// message names the first file that is not.
std::optional<std::string> CheckStepFiles(const std::vector<RunnerStep>& steps);

// Runs one step between log.Begin and log.End: its outcome line names the step and,
// with --strict, the first command a module failed. With --reconnect, a link that
// dropped under the step fails it and is waited for (Session::Reconnect) before End,
// so the wait's lines belong to that step; the next step runs on the link that came
// back, and one that did not come back ends the run (exit 6).
StepResult RunStep(StepContext& context, StepLog& log, const RunnerStep& step);

// The exit status a step's result gives the run: its hard failure's, 7 for a failed
// expectation, 6 for a --strict failure, else 0.
int ExitOfStep(const StepResult& result);

// The steps in order until one ends the run (a hard failure: its exit status). Steps
// that fail a check (an expectation, or --strict) let the later steps run, and the
// first of them gives the exit status.
int RunSteps(StepContext& context, StepLog& log, const std::vector<RunnerStep>& steps);

} // namespace q7
