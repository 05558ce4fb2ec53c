#pragma once
// The command line of the headless runner.

#include "link/Bytes.h"
#include "runner/ReplyExpectation.h"
#include "runner/ScreenCompare.h"

#include <optional>
#include <string>
#include <vector>

namespace q7 {

struct SimSettings;

// How the card file transfers after an option run: --block, --append, --single-ack and
// --log-all change it for every transfer that follows them.
struct FatTransferOptions {
    int block = 10;        // 0 to 50; 0: no handshaking
    bool append = false;   // "Append to file" (writes)
    bool doubleAck = true; // "Double Ack to begin Xmit" / "Double ACK to begin receive"
    bool logAll = false;   // "Log all data to demonstrate protcol"
};

struct RunnerStep {
    enum class Kind {
        Send,
        Script,
        ScriptText, // path: a script in its text form, with expect lines
        WriteSectors,
        ReadSectors,
        FatWrite,
        FatRead,
        ExpectScreen,     // path: the golden picture
        ScreenToModule,   // "Copy Screen to Display"
        ScreenFromModule, // "Copy Display to Screen"
        Diagnostic,       // what: csd, stack, rc, touch
        Test,             // what: sectors, bytes, fat, append; count
        EchoTest,         // count: packets; sector: the packet size (0: random)
        Dir,              // what: the pattern
        InitUsd,          // "Init uSD"
        FlashPage,        // count: the page; path: where its bytes go
        EraseFlash,       // count: the confirmation byte
        Macro,            // what: its name; sector, count: x, y; sector: a chart's percent
        Picture,          // path: a picture or an image set; rect; image
    } kind;
    ByteString bytes;         // Send
    std::string path;         // Script (empty with demo); the PC file of the transfers
    long long sector = 0;     // WriteSectors, ReadSectors: the first sector
    long long count = 0;      // ReadSectors
    std::string cardName{};   // FatWrite, FatRead
    FatTransferOptions fat{}; // FatWrite, FatRead
    bool demo = false;        // Script: the demo that ships with the tool
    std::optional<ReplyExpectation> expect{}; // Send: --expect after it
    CompareOptions compare{};                 // ExpectScreen: the options before it
    bool updateGolden = false;                // ExpectScreen: write the golden (a session's)
    std::string artifacts{};                  // ExpectScreen: a session's --artifacts
    std::string what{};                       // Diagnostic, Test
    // Picture: where it goes and, unless it comes from an image set (at its own size),
    // the size it is stretched to; the "I" panel's defaults.
    PixelRect rect{0, 0, 20, 50};
    int image = 1; // Picture from an image set: the entry, 1 = the first the list shows
};

// How a step is named in its outcome line and its report: "--send 45",
// "--expect-screen golden/start.png".
std::string StepTitle(const RunnerStep& step);

struct RunnerOptions {
    std::optional<std::string> port; // absent: No Display
    std::string speed = "9600";
    std::string rom; // empty: first entry of RomList.txt, else the bundled default
    bool all = false;
    // The settings dialog's switches, from their defaults (SimSettings).
    bool noSim = false;
    bool noSimDisplayObject = false;
    bool noSimCopyMc = false;
    bool simVideo = false;
    bool strict = false; // a module that fails a command fails the run (exit 6)
    // --reconnect: how long to wait for a dropped link to come back; 0: a drop ends the run.
    int reconnectSeconds = 0;
    std::vector<RunnerStep> steps; // in command-line order
    std::string record;
    std::string bmp;
    std::string png; // the panel at the end, as --bmp
    // Expectations and reports.
    bool updateGoldens = false; // --expect-screen writes its golden and passes
    std::string artifacts;      // where mismatches leave their pictures (empty: beside the golden)
    std::string junit;
    std::string logJson;
    bool session = false; // JSON requests on stdin instead of steps
    std::string soundWav;
    std::string log;
    // The script text modes: work on files alone, open no link.
    std::string list;               // --list: print the listing of this script object
    std::string assemble;           // --assemble: build a script object from this text (--record)
    std::optional<int> deviceClass; // --class: coordinate widths of --list and --assemble
    bool help = false;
    bool version = false;
};

struct RunnerParse {
    std::optional<RunnerOptions> options;
    std::string error; // set when options is empty
};

RunnerParse ParseRunnerArguments(const std::vector<std::string>& args);

// ParseHexBytes (link/Bytes.h) reads the bytes of --send.

std::string RunnerUsage();

// The simulation switches of options over the defaults the settings dialog starts with.
void ApplySimulationSwitches(const RunnerOptions& options, SimSettings& settings);

} // namespace q7
