#pragma once
// The headless runner: opens a link exactly as "Open" does, sends commands and runs
// script objects through the same engine, and saves what the window would save.

#include "connection/Session.h"
#include "pictures/Picture.h"
#include "runner/ImageFiles.h"
#include "runner/RunnerOptions.h"

#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace q7 {

enum RunnerExit : int {
    RunnerOk = 0,
    RunnerUsageError = 2,
    RunnerOpenFailed = 3,
    RunnerScriptAborted = 4,
    RunnerFileError = 5,
    RunnerLinkLost = 6,          // the device went away during the run, a card transfer failed (or,
                                 // --strict, a command failed)
    RunnerExpectationFailed = 7, // a reply, a screen or a test's data were not as expected
    RunnerLinkReturned = 8,      // --reconnect: the link dropped and came back; the steps it
                                 // cut short failed, the others ran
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
    // PNG files (--png, --expect-screen); null: refused with a message.
    ImageFiles* images = nullptr;
    // The pictures of --picture (image sets need none); null: refused with a message.
    PictureLoader* pictures = nullptr;
    // --session: the requests and the replies.
    std::istream* sessionIn = nullptr;
    std::ostream* sessionOut = nullptr;
};

// The ROM the runner opens with: --rom, else the first entry of romListFile, else
// the bundled default beside the executable, the same entry the settings dialog
// would put first.
std::string RunnerRomPath(const RunnerOptions& options, const std::string& toolFolder,
                          const std::string& romListFile);

int RunHeadless(const RunnerOptions& options, RunnerEnvironment& env);

} // namespace q7
