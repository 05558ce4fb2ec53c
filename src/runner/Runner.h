#pragma once
// The headless runner: opens a link exactly as "Open" does, sends commands and runs
// script objects through the same engine, and saves what the window would save.

#include "connection/Session.h"
#include "runner/RunnerOptions.h"

#include <functional>
#include <string>

namespace q7 {

enum RunnerExit : int {
    RunnerOk = 0,
    RunnerUsageError = 2,
    RunnerOpenFailed = 3,
    RunnerScriptAborted = 4,
    RunnerFileError = 5,
    RunnerLinkLost = 6,     // the device went away during the run, a card transfer failed (or,
                            // --strict, a command failed)
    RunnerLinkReturned = 8, // --reconnect: the link dropped and came back; the steps it cut
                            // short failed, the others ran
};

struct RunnerEnvironment {
    // The session every step runs on; its log sink becomes `log`.
    Session& session;
    std::string toolFolder;  // with a trailing '/'
    std::string romListFile; // the "RomList.txt" the settings dialog would read
    // Every log line, as the window's log would show it.
    LogSink log;
    // Texts the window would show in a message box (already sent to prompts as well).
    std::function<void(const std::string&)> error;
};

// The ROM the runner opens with: --rom, else the first entry of romListFile, else
// the bundled default beside the executable, the same entry the settings dialog
// would put first.
std::string RunnerRomPath(const RunnerOptions& options, const std::string& toolFolder,
                          const std::string& romListFile);

int RunHeadless(const RunnerOptions& options, RunnerEnvironment& env);

} // namespace q7
