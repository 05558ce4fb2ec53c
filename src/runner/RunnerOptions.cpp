/*
 * Turns the runner's command line into a RunnerOptions with an ordered list of steps, or into one
 * message saying what was wrong. ParseRunnerArguments walks the arguments once from left to right;
 * small parsers for numbers, rectangles, sector ranges and tests return empty on bad text, and the
 * caller words the error. Settings for card transfers and screen comparison gather in two local
 * variables and are copied into the steps added after them, so the order of options matters.
 * StepTitle goes the other way and words a step as an option again, and ApplySimulationSwitches
 * carries the simulation flags into the settings.
 */
#include "runner/RunnerOptions.h"

#include "connection/SpeedTable.h"
#include "diagnostics/CardVerify.h"
#include "diagnostics/DemoMacros.h"
#include "diagnostics/PacketEcho.h"
#include "link/Engine.h"

#include <cstdio>

namespace q7 {
namespace {

// Goes into the --macro error message only. The names are tested in ParseRunnerArguments and by
// DemoMacroNamed, so a new macro has to be added here by hand, and in the usage text too.
constexpr const char* kMacroNamesHelp =
    "power-off, pending, sm-rrect, lg-rrect, rrect-bm, whats-new, chart[=PERCENT], "
    "chart-l[=PERCENT], triangle-rect-circle[=X,Y]";

} // namespace

namespace {

// The usage text, whole: data, not code.
constexpr const char kRunnerUsage[] =
    "usage: q7trellon-run [options]\n"
    "       q7trellon-run --list FILE.Q7ScrpObj [--class N]\n"
    "       q7trellon-run --assemble FILE.txt [--record OUT] [--class N]\n"
    "Opens a link exactly as the window's \"Open\" does (a serial port, or No Display with\n"
    "the simulator alone), sends commands and runs script objects through the same engine,\n"
    "prints the log on stdout and message-box texts on stderr as \"message: TEXT\".\n"
    "Link:\n"
    "  --port NAME        open this serial port (autobaud, identification, status query):\n"
    "                     a device path, rfc2217://HOST:PORT or tcp://HOST:PORT\n"
    "  --no-display       open in No Display mode (the default without --port)\n"
    "  --speed ENTRY      an entry of the speed list, e.g. 9600, 115200, 128/129\n"
    "                     (default 9600)\n"
    "  --rom FILE         the ROM image (default: first entry of RomList.txt, else the\n"
    "                     bundled default)\n"
    "  --all              the extended layout's capabilities\n"
    "  --reconnect SECONDS\n"
    "                     when the link drops (a network port, a by-id name or another\n"
    "                     symbolic link), fail the step that was cut short, wait up to\n"
    "                     SECONDS for the port to come back, open it again as at the\n"
    "                     start and go on with the next step (exit status 8)\n"
    "The simulation starts as the settings dialog does; these change it:\n"
    "  --no-sim           \"Simulate commands on PC, if possible\" off\n"
    "  --no-sim-display-object\n"
    "                     \"Simulate Display Object by reading uSD (Slow)\" off\n"
    "  --no-sim-copy-mc   \"Simulate Copy MC to Screen by reading uSD (Slow)\" off\n"
    "  --sim-video        \"Simulate Display Video by reading uSD (Very slow)\" on\n"
    "Steps, run in command-line order (each may repeat):\n"
    "  --send HEX         send one command given as hex bytes (\"43 00 00 08 00 1F\")\n"
    "  --script FILE      load a script object and run it to its end\n"
    "  --demo             run the demo script object that ships with the tool\n"
    "  --script-text FILE assemble a script in its text form (see --assemble) and run\n"
    "                     it; an \"expect REPLY\" or \"expect screen GOLDEN.png\" line\n"
    "                     after a command checks that command's reply or the screen\n"
    "                     after it (goldens relative to FILE's folder). Expectations\n"
    "                     are not module bytes: they live only in the text; --assemble\n"
    "                     leaves them out and builds the same object without them\n"
    "  --expect REPLY     after a --send: the reply must be ack, nak, none (nothing came\n"
    "                     back) or these hex bytes, ?? for any byte (\"06 ?? 00\")\n"
    "  --picture FILE [--at X,Y] [--size W,H] [--image N]\n"
    "                     \"I - Send Image from PC file\": a JPEG, BMP, icon, WMF, EMF or\n"
    "                     PNG stretched to W,H at X,Y (default 0,0 and 20,50), drawn in\n"
    "                     the simulated panel and sent as read back from it; from an image\n"
    "                     set (.vxi) entry N of its list (by name; default 1) at its own "
    "size\n"
    "  --screen-to-module \"Copy Screen to Display\": the simulated panel to the module\n"
    "  --screen-from-module\n"
    "                     \"Copy Display to Screen\": the module's real screen, by way of\n"
    "                     its card, into the simulated panel\n"
    "  --diagnostic WHAT  csd (\"Read CSD\"), stack (\"Check Stack\"), rc (\"Get\n"
    "                     extended RC\") or touch (\"Touch Calibration\")\n"
    "  --test WHAT        a write-and-verify test: sectors=N (1-500), bytes=N (1-50000),\n"
    "                     fat=N (3-51 files) or append; data that differ fail it\n"
    "  --echo-test PACKETS[:SIZE]\n"
    "                     the packet echo test for PACKETS packets of SIZE bytes (default\n"
    "                     30; 0: random); a packet that comes back different fails it\n"
    "  --flash-page N=FILE\n"
    "                     \"Misc test\": flash page N (0-255) into FILE (512 bytes)\n"
    "  --erase-flash BYTE \"Erase Flash\" with the module's confirmation byte (0xA5)\n"
    "  --dir PATTERN      \"Dir\" of the card's files, one log line per listing line\n"
    "  --init-usd         \"Init uSD\", then the card status again\n"
    "  --macro NAME       a demonstration screen of the \"Tests\" tab, sent as its\n"
    "                     buttons send it: power-off, pending, sm-rrect, lg-rrect,\n"
    "                     rrect-bm, whats-new, chart[=PERCENT], chart-l[=PERCENT]\n"
    "                     (fill 0-100, default 75), triangle-rect-circle[=X,Y]\n"
    "                     (default 0,0); the panels keep the values a macro sets\n"
    "                     for the macros after it\n"
    "Screens (PNG; compared in the panel's colours):\n"
    "  --expect-screen GOLDEN.png\n"
    "                     the simulated panel (after --screen-from-module: the module's\n"
    "                     screen) must match GOLDEN; a mismatch writes NAME.actual.png\n"
    "                     and NAME.diff.png beside it (or into --artifacts) and says how\n"
    "                     many pixels differ and where; a missing golden fails and\n"
    "                     writes only NAME.actual.png; a golden of another size differs\n"
    "  --tolerance N      per colour channel, 0 to 255 (default 0)\n"
    "  --max-diff-pixels N\n"
    "                     pixels that may differ (default 0)\n"
    "  --mask X,Y,W,H     an area that never counts (repeatable); these three apply to\n"
    "                     the --expect-screen steps after them\n"
    "  --update-goldens   write (or replace) each golden with the screen, and pass\n"
    "  --artifacts DIR    where the pictures of mismatches go\n"
    "Each step ends with a line \"Step N (STEP): passed\" or \"Step N (STEP): FAILED:\n"
    "WHY\". A failed expectation lets the later steps run.\n"
    "Reports:\n"
    "  --junit FILE       a JUnit XML report: one test case per step, its log lines as\n"
    "                     system-out, a failure with the expected and actual values\n"
    "  --log-json FILE    one JSON object per line: each transaction (time, command,\n"
    "                     bytes, outcome, reply, ms, step), bytes received outside a\n"
    "                     command (received: bytes, count) and each step's outcome\n"
    "One link for many checks:\n"
    "  --session          read JSON requests from stdin, one per line, and answer each\n"
    "                     with one JSON line on stdout; the log goes to stderr (or\n"
    "                     --log). Ops: send {hex, expect}, script {path}, screen {png,\n"
    "                     bmp}, expect_screen {golden, tolerance, max_diff_pixels, masks,\n"
    "                     update, artifacts}, write_sectors, read_sectors {sector,\n"
    "                     count, path}, fat_write, fat_read {name, path, block, append,\n"
    "                     single_ack, log_all}, screen_to_module, screen_from_module,\n"
    "                     diagnostic {what}, test {what, count}, close. Every reply\n"
    "                     has \"ok\" and, when false, \"error\"; end of input closes.\n"
    "                     Also: echo_test {packets, size}, dir {pattern} (its \"lines\"),\n"
    "                     init_usd, flash_page {page, path}, erase_flash {confirm},\n"
    "                     macro {name, x, y, percent}, picture {path, x, y, width, height,\n"
    "                     image}\n"
    "At the end:\n"
    "  --record FILE      save the recorded commands as \"Save Script\" does\n"
    "                     (the name's extension becomes .Q7ScrpObj)\n"
    "  --bmp FILE         save the simulated panel as a 24-bit BMP\n"
    "  --png FILE         save the simulated panel as a PNG\n"
    "  --sound-wav FILE   simulated sound goes to this WAV file\n"
    "  --log FILE         also write the log lines to FILE\n"
    "  --strict           exit 6 also when a command sent to a module got <No response>,\n"
    "                     <Nak> or a reply of the wrong length\n"
    "  --write-sectors S=PCFILE\n"
    "                     \"Write Sectors\": PCFILE to the raw card sectors from S on\n"
    "  --read-sectors S+COUNT=PCFILE\n"
    "                     \"Read Sectors\": COUNT raw card sectors from S into PCFILE\n"
    "                     (written only when every sector was read)\n"
    "Card files (as the \"Fat\" tab's \"Write File\" and \"Read File\"):\n"
    "  --fat-write NAME=PCFILE\n"
    "                     write PCFILE to the card file NAME (split at the first \"=\")\n"
    "  --fat-read NAME=PCFILE\n"
    "                     read the card file NAME into PCFILE; PCFILE is written only\n"
    "                     when the whole file arrived\n"
    "  --block N          block size of the transfers after it, 0 to 50 (default 10;\n"
    "                     0: no handshaking)\n"
    "  --append           the writes after it append to the card file\n"
    "  --single-ack       the transfers after it without the double acknowledgement\n"
    "  --log-all          the transfers after it log every block\n"
    "--send, --script and the transfers may repeat; they run in command-line order.\n"
    "A transfer that fails ends the run with exit status 6 and writes no PC file; a PC\n"
    "file that cannot be read or written is exit status 5.\n"
    "Scripts as text (no link is opened):\n"
    "  --list FILE        print the listing of a script object: one line per command\n"
    "                     with its address, fields, the command's name and its bytes,\n"
    "                     cut as a run cuts it; goto targets get labels\n"
    "  --assemble FILE    build a script object from a text in the listing's form and\n"
    "                     write it to --record OUT (the extension becomes .Q7ScrpObj);\n"
    "                     without --record only check it. Errors name FILE:LINE:COLUMN\n"
    "                     and what was expected there; nothing is written then\n"
    "  --class N          the device class (0 to 4) the coordinates are sized for:\n"
    "                     x is two bytes on 1, 2 and 4, y on 1 (default 0; a \".class N\"\n"
    "                     line of the text takes precedence)\n"
    "  --help, --version\n"
    "Exit status:\n"
    "  0  success\n"
    "  2  usage error\n"
    "  3  the link was not opened (or the module not identified)\n"
    "  4  a script was aborted\n"
    "  5  a file error: a file that cannot be read or written (every PC file a step\n"
    "     reads is checked before the link opens), or a text script with errors\n"
    "  6  the link was lost during the run, or a step could not be carried out: a\n"
    "     transfer, picture, screen copy, look-up or test failed or was refused, or\n"
    "     no module was there to ask (with --strict also: a module failed a command)\n"
    "  7  an expectation failed: a reply (--expect, an expect line), a screen\n"
    "     (--expect-screen, expect screen) or the data of a --test or --echo-test\n"
    "     were not as expected\n"
    "  8  the link dropped and came back (--reconnect): the steps it cut short failed,\n"
    "     the others ran\n"
    "A failure that ends the run gives its status; otherwise the first failed step's.\n";

} // namespace

std::string RunnerUsage() {
    return kRunnerUsage;
}
// Starts from default settings, so whatever the settings object held before is lost, and then
// applies the four switches. Each switch moves its setting one way only, and --no-sim leaves the
// other three as they are.
void ApplySimulationSwitches(const RunnerOptions& options, SimSettings& settings) {
    settings = SimSettings{};
    if (options.noSim)
        settings.simulate = false;
    if (options.noSimDisplayObject)
        settings.simDisplayObject = false;
    if (options.noSimCopyMc)
        settings.simCopyMcToScreen = false;
    if (options.simVideo)
        settings.simVideo = true;
}

namespace {

// Decimal digits only, within 64 bits.
std::optional<long long> ParseCount(const std::string& text) {
    // Eighteen digits at most: 999999999999999999 is below the 64-bit limit of about 9.2e18, so
    // the loop can't overflow. Leading zeros count towards the length. A sign or a blank fails the
    // digit test below, so no result is negative.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "S=PCFILE" (write) or "S+COUNT=PCFILE" (read), split at the first "=".
std::optional<RunnerStep> ParseSectorTransfer(const std::string& text, bool read) {
    // The first "=" ends the range, so the PC path may hold more of them: "100+8=a=b.bin" gives
    // sector 100, count 8 and path "a=b.bin". An empty path is refused here, an empty range by
    // ParseCount.
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals + 1 >= text.size())
        return std::nullopt;
    const std::string range = text.substr(0, equals);
    // The braces fill kind, bytes and path in that order. The bytes stay empty, since in this
    // parser only a --send step gets them.
    RunnerStep step{read ? RunnerStep::Kind::ReadSectors : RunnerStep::Kind::WriteSectors,
                    {},
                    text.substr(equals + 1)};
    if (!read) {
        const auto sector = ParseCount(range);
        if (!sector)
            return std::nullopt;
        step.sector = *sector;
        return step;
    }
    // A write names just its first sector, a read needs the count as well, so "100=f.bin" is a
    // write's form and is refused for a read.
    const auto plus = range.find('+');
    if (plus == std::string::npos)
        return std::nullopt;
    const auto sector = ParseCount(range.substr(0, plus));
    const auto count = ParseCount(range.substr(plus + 1));
    if (!sector || !count)
        return std::nullopt;
    step.sector = *sector;
    step.count = *count;
    return step;
}

// A whole decimal number from min to max, nothing else.
std::optional<int> ParseBounded(const std::string& text, int min, int max) {
    // Nine digits at most keep the value at 999999999 or below, well inside an int, so a long
    // number is refused before it could overflow. A small number padded with zeros to ten digits
    // is refused too.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The range is judged after the whole text is read. With min above max nothing passes, which
    // is what an unknown name in ParseTest leads to.
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// "X,Y,W,H" in pixels, each a whole number, the size at least 1.
std::optional<PixelRect> ParseRect(const std::string& text) {
    int values[4] = {};
    std::size_t from = 0;
    for (int k = 0; k < 4; ++k) {
        // The first three numbers end at a comma, the last one at the end of the text. For
        // "10,20,30,40" from takes the values 0, 3, 6 and 9. A fifth number would leave a comma in
        // the last piece, which ParseBounded refuses.
        const std::size_t comma = k < 3 ? text.find(',', from) : text.size();
        if (comma == std::string::npos)
            return std::nullopt;
        const std::optional<int> v = ParseBounded(text.substr(from, comma - from), 0, 100000);
        if (!v)
            return std::nullopt;
        values[k] = *v;
        // While numbers are still to come this is at most the text's length, so the next substr is
        // valid even for "1,2,3,": it yields an empty piece and the parse fails.
        from = comma + 1;
    }
    // An area without width or height is refused. The position may be 0, and nothing here compares
    // the rectangle with the size of a picture.
    if (values[2] < 1 || values[3] < 1)
        return std::nullopt;
    return PixelRect{values[0], values[1], values[2], values[3]};
}

} // namespace

// Words a step as the option that would ask for it. Settings the step carries from separate
// options, such as block size, append or tolerance, are not part of the title. The switch has no
// default; a kind without a case ends in the empty title at the bottom.
std::string StepTitle(const RunnerStep& step) {
    using Kind = RunnerStep::Kind;
    switch (step.kind) {
    case Kind::Send:
        // The bytes are written anew from the parsed command, while the expectation keeps the
        // user's own spelling.
        return "--send " + HexOfBytes(step.bytes) +
               (step.expect ? " --expect " + step.expect->text : std::string());
    case Kind::Script:
        // A demo step has an empty path, so the flag is tested before the path is used.
        return step.demo ? std::string("--demo") : "--script " + step.path;
    case Kind::ScriptText:
        return "--script-text " + step.path;
    case Kind::WriteSectors:
        return "--write-sectors " + std::to_string(step.sector) + "=" + step.path;
    case Kind::ReadSectors:
        return "--read-sectors " + std::to_string(step.sector) + "+" + std::to_string(step.count) +
               "=" + step.path;
    case Kind::FatWrite:
        return "--fat-write " + step.cardName + "=" + step.path;
    case Kind::FatRead:
        return "--fat-read " + step.cardName + "=" + step.path;
    case Kind::ExpectScreen:
        return "--expect-screen " + step.path;
    case Kind::ScreenToModule:
        return "--screen-to-module";
    case Kind::ScreenFromModule:
        return "--screen-from-module";
    case Kind::Diagnostic:
        return "--diagnostic " + step.what;
    case Kind::EchoTest:
        // For this kind count is the number of packets and sector the packet size. The size shows
        // only when it isn't the default: 100 packets of size 0 give "--echo-test 100:0".
        return "--echo-test " + std::to_string(step.count) +
               (step.sector != kEchoPacketDefault ? ":" + std::to_string(step.sector)
                                                  : std::string());
    case Kind::Dir:
        return "--dir " + step.what;
    case Kind::InitUsd:
        return "--init-usd";
    case Kind::FlashPage:
        // Here count holds the page number, not an amount.
        return "--flash-page " + std::to_string(step.count) + "=" + step.path;
    case Kind::EraseFlash: {
        char hex[8];
        // The mask limits the value to two hex digits, so "0xA5" and its end mark take 5 of the 8
        // bytes. The title is in hex even when the byte was given as 165.
        std::snprintf(hex, sizeof hex, "0x%02llX", step.count & 0xFF);
        return std::string("--erase-flash ") + hex;
    }
    case Kind::Macro:
        // For the chart macros sector carries the fill percentage. It is shown even when the user
        // gave none and the default was filled in.
        if (step.what == "chart" || step.what == "chart-l")
            return "--macro " + step.what + "=" + std::to_string(step.sector);
        // For triangle-rect-circle sector and count are X and Y, and only a position other than
        // 0,0 is shown: X 10 and Y 0 add "=10,0". The other macros have no value to show.
        return "--macro " + step.what +
               (step.what == "triangle-rect-circle" && (step.sector != 0 || step.count != 0)
                    ? "=" + std::to_string(step.sector) + "," + std::to_string(step.count)
                    : std::string());
    case Kind::Picture: {
        std::string title = "--picture " + step.path + " --at " + std::to_string(step.rect.x) +
                            "," + std::to_string(step.rect.y);
        // An image set's entry is drawn at its own size, so the title names the entry number there
        // and W,H for other pictures.
        if (step.path.size() > 4 && (step.path.ends_with(".vxi") || step.path.ends_with(".VXI")))
            return title + " --image " + std::to_string(step.image);
        return title + " --size " + std::to_string(step.rect.width) + "," +
               std::to_string(step.rect.height);
    }
    case Kind::Test:
        // The append test is the one without a number.
        return "--test " + step.what +
               (step.what == "append" ? std::string() : "=" + std::to_string(step.count));
    }
    return {};
}

namespace {

// "sectors=N", "bytes=N", "fat=N" with the window's bounds, or "append".
std::optional<RunnerStep> ParseTest(const std::string& text) {
    RunnerStep step{RunnerStep::Kind::Test, {}, {}};
    // Matched whole, before the search for "=", so "append=3" goes on to the named tests and is
    // refused there as unknown.
    if (text == "append") {
        step.what = text;
        return step;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    step.what = text.substr(0, equals);
    // An unknown name keeps min 1 and max 0, a range nothing fits, and the test for max 0 below
    // refuses it as well. Only fat raises the lower bound, so one file is too few for it while one
    // sector or one byte is accepted.
    int min = 1, max = 0;
    if (step.what == "sectors")
        max = kSectorTestMax;
    else if (step.what == "bytes")
        max = kByteTestMax;
    else if (step.what == "fat")
        min = kFileTestMin, max = kFileTestMax;
    const std::optional<int> count = ParseBounded(text.substr(equals + 1), min, max);
    if (max == 0 || !count)
        return std::nullopt;
    step.count = *count;
    return step;
}

} // namespace

// NOLINTNEXTLINE(readability-function-size): one branch per option, in the order of the usage text
RunnerParse ParseRunnerArguments(const std::vector<std::string>& args) {
    // The result gathers in o and is moved out after the last check. The variables fat and compare
    // hold the settings in force at this point of the line, and steps copy them when they are
    // added: in "--fat-write A=a --block 20 --fat-write B=b" the first transfer keeps the default
    // block size and the second gets 20.
    RunnerOptions o;
    bool noDisplay = false;
    FatTransferOptions fat;
    CompareOptions compare;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value, whatever it looks like, and moves i on so
        // that the loop doesn't read it as an option. The reference a was bound before that, so
        // messages built from it still name the option after the move.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Only a flag is set and parsing goes on, so an unknown option after --help still gives an
        // error.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--port") {
            if (!value(v))
                return {std::nullopt, "--port needs a NAME"};
            // Being optional, the port also records whether one was given at all; the checks after
            // the loop ask for that.
            o.port = v;
        } else if (a == "--no-display") {
            noDisplay = true;
        } else if (a == "--speed") {
            if (!value(o.speed))
                return {std::nullopt, "--speed needs an ENTRY"};
            // The entry is stored as typed and looked up here only to check it; a baud of 0 means
            // the list doesn't have it.
            if (SpeedFromEntry(o.speed).baud == 0)
                return {std::nullopt, "--speed: not an entry of the speed list: " + o.speed};
        } else if (a == "--reconnect") {
            if (!value(v))
                return {std::nullopt, "--reconnect needs SECONDS"};
            // One second to one day. 0 is refused, since the runner takes reconnecting as asked
            // for only when the number is above 0.
            const std::optional<int> seconds = ParseBounded(v, 1, 86400);
            if (!seconds)
                return {std::nullopt, "--reconnect: not a number of seconds from 1 to 86400: " + v};
            o.reconnectSeconds = *seconds;
        } else if (a == "--rom") {
            if (!value(o.rom))
                return {std::nullopt, "--rom needs a FILE"};
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--no-sim") {
            o.noSim = true;
        } else if (a == "--no-sim-display-object") {
            o.noSimDisplayObject = true;
        } else if (a == "--no-sim-copy-mc") {
            o.noSimCopyMc = true;
        } else if (a == "--sim-video") {
            o.simVideo = true;
        } else if (a == "--send") {
            if (!value(v))
                return {std::nullopt, "--send needs HEX bytes"};
            auto bytes = ParseHexBytes(v);
            if (!bytes)
                return {std::nullopt, "--send: not a command in hex: " + v};
            // The expectation stays empty until an --expect that follows fills it in on this same
            // step.
            o.steps.push_back({RunnerStep::Kind::Send, std::move(*bytes), {}});
        } else if (a == "--script") {
            if (!value(v))
                return {std::nullopt, "--script needs a FILE"};
            o.steps.push_back({RunnerStep::Kind::Script, {}, v});
        } else if (a == "--script-text") {
            if (!value(v))
                return {std::nullopt, "--script-text needs a FILE"};
            RunnerStep step{RunnerStep::Kind::ScriptText, {}, v};
            // A text script can hold screen expectations of its own, so it takes the comparison
            // settings in force here, just as an --expect-screen step does.
            step.compare = compare;
            o.steps.push_back(std::move(step));
        } else if (a == "--write-sectors" || a == "--read-sectors") {
            const bool read = a == "--read-sectors";
            // Both directions share one parser; form lets both messages show the shape that
            // belongs to the option given.
            const char* form = read ? "S+COUNT=PCFILE" : "S=PCFILE";
            if (!value(v))
                return {std::nullopt, a + " needs " + form};
            auto step = ParseSectorTransfer(v, read);
            if (!step)
                return {std::nullopt, a + ": not " + form + ": " + v};
            o.steps.push_back(std::move(*step));
        } else if (a == "--fat-write" || a == "--fat-read") {
            if (!value(v))
                return {std::nullopt, a + " needs NAME=PCFILE"};
            // The card name may not hold "=", the PC path may.
            const std::size_t split = v.find('=');
            // A split at position 0 would mean an empty card name, one at the last character an
            // empty path. "LOG.TXT=a=b.bin" becomes the card name "LOG.TXT" and the path
            // "a=b.bin".
            if (split == std::string::npos || split == 0 || split + 1 == v.size())
                return {std::nullopt, a + " needs NAME=PCFILE, not: " + v};
            RunnerStep step{a == "--fat-write" ? RunnerStep::Kind::FatWrite
                                               : RunnerStep::Kind::FatRead,
                            {},
                            v.substr(split + 1)};
            step.cardName = v.substr(0, split);
            // A copy, so a --block or --log-all that comes later doesn't reach back to this step.
            step.fat = fat;
            o.steps.push_back(std::move(step));
        } else if (a == "--block") {
            if (!value(v))
                return {std::nullopt, "--block needs N"};
            // 0 is a valid setting with a meaning of its own, no handshaking, so the range doesn't
            // start at 1.
            const std::optional<int> block = ParseBounded(v, 0, 50);
            if (!block)
                return {std::nullopt, "--block: not a block size from 0 to 50: " + v};
            fat.block = *block;
        } else if (a == "--append") {
            // No option switches this off again, so it holds for the transfers up to the end of
            // the line; the same goes for --single-ack and --log-all.
            fat.append = true;
        } else if (a == "--single-ack") {
            fat.doubleAck = false;
        } else if (a == "--log-all") {
            fat.logAll = true;
        } else if (a == "--demo") {
            RunnerStep step{RunnerStep::Kind::Script, {}, {}};
            step.demo = true;
            o.steps.push_back(std::move(step));
        } else if (a == "--expect") {
            if (!value(v))
                return {std::nullopt, "--expect needs a REPLY"};
            // The expectation belongs to the last step, which has to be a --send that has none
            // yet, so a second --expect for one command is refused. Options that add no step may
            // stand between the two: "--send 06 --strict --expect ack" is accepted. The test for
            // an empty list comes first because back() needs an element.
            if (o.steps.empty() || o.steps.back().kind != RunnerStep::Kind::Send ||
                o.steps.back().expect)
                return {std::nullopt, "--expect goes right after a --send"};
            auto expect = ReplyExpectation::Parse(v);
            if (!expect)
                return {std::nullopt,
                        "--expect: not ack, nak, none or hex bytes (?? for any byte): " + v};
            o.steps.back().expect = std::move(*expect);
        } else if (a == "--expect-screen") {
            if (!value(v))
                return {std::nullopt, "--expect-screen needs a GOLDEN.png"};
            RunnerStep step{RunnerStep::Kind::ExpectScreen, {}, v};
            // Copied by value, so a --mask or --tolerance further on leaves this step as it is.
            step.compare = compare;
            o.steps.push_back(std::move(step));
        } else if (a == "--tolerance") {
            if (!value(v))
                return {std::nullopt, "--tolerance needs N"};
            const std::optional<int> t = ParseBounded(v, 0, 255);
            if (!t)
                return {std::nullopt, "--tolerance: not a number from 0 to 255: " + v};
            compare.tolerance = *t;
        } else if (a == "--max-diff-pixels") {
            if (!value(v))
                return {std::nullopt, "--max-diff-pixels needs N"};
            // Uses the 64-bit parser, so the one upper limit on the count is its 18 digits.
            const std::optional<long long> n = ParseCount(v);
            if (!n)
                return {std::nullopt, "--max-diff-pixels: not a pixel count: " + v};
            compare.maxDiffPixels = *n;
        } else if (a == "--mask") {
            if (!value(v))
                return {std::nullopt, "--mask needs X,Y,W,H"};
            const std::optional<PixelRect> mask = ParseRect(v);
            if (!mask)
                return {std::nullopt, "--mask: not X,Y,W,H in pixels (W and H at least 1): " + v};
            // Masks add up, where a repeated --tolerance replaces the earlier value. No option
            // clears the list, so a mask stays in force for the screen checks added after it.
            compare.masks.push_back(*mask);
        } else if (a == "--update-goldens") {
            // Kept in the options and not in compare, so it holds for the whole run, including
            // steps that stand before it. The same is true of --artifacts.
            o.updateGoldens = true;
        } else if (a == "--artifacts") {
            if (!value(o.artifacts))
                return {std::nullopt, "--artifacts needs a DIR"};
        } else if (a == "--screen-to-module") {
            o.steps.push_back({RunnerStep::Kind::ScreenToModule, {}, {}});
        } else if (a == "--screen-from-module") {
            o.steps.push_back({RunnerStep::Kind::ScreenFromModule, {}, {}});
        } else if (a == "--diagnostic") {
            if (!value(v))
                return {std::nullopt, "--diagnostic needs csd, stack, rc or touch"};
            // Checked while parsing, so a misspelt name is a usage error and not a step that fails
            // later.
            if (v != "csd" && v != "stack" && v != "rc" && v != "touch")
                return {std::nullopt, "--diagnostic: not csd, stack, rc or touch: " + v};
            RunnerStep step{RunnerStep::Kind::Diagnostic, {}, {}};
            step.what = v;
            o.steps.push_back(std::move(step));
        } else if (a == "--test") {
            if (!value(v))
                return {std::nullopt, "--test needs sectors=N, bytes=N, fat=N or append"};
            auto step = ParseTest(v);
            if (!step)
                return {std::nullopt,
                        "--test: not sectors=1..500, bytes=1..50000, fat=3..51 or append: " + v};
            o.steps.push_back(std::move(*step));
        } else if (a == "--echo-test") {
            if (!value(v))
                return {std::nullopt, "--echo-test needs PACKETS[:SIZE]"};
            // Without a colon substr takes the whole text as the packet count and the size is the
            // default. "200:64" gives 200 packets of 64 bytes, while "200:" fails: an empty size
            // is not read as the default.
            const std::size_t colon = v.find(':');
            const std::optional<int> packets = ParseBounded(v.substr(0, colon), 1, 1000000);
            const std::optional<int> size =
                colon == std::string::npos ? std::optional<int>(kEchoPacketDefault)
                                           : ParseBounded(v.substr(colon + 1), 0, kEchoPacketMax);
            if (!packets || !size)
                return {std::nullopt, "--echo-test: not PACKETS (1 to 1000000) with an optional "
                                      ":SIZE (0 to 100, 0: random): " +
                                          v};
            RunnerStep step{RunnerStep::Kind::EchoTest, {}, {}};
            // The step has no fields of its own for packets, so count and sector stand in for
            // number and size. StepTitle reads them back the same way and has to be changed along
            // with this.
            step.count = *packets;
            step.sector = *size;
            o.steps.push_back(std::move(step));
        } else if (a == "--dir") {
            if (!value(v))
                return {std::nullopt, "--dir needs a PATTERN (* for every file)"};
            RunnerStep step{RunnerStep::Kind::Dir, {}, {}};
            step.what = v;
            o.steps.push_back(std::move(step));
        } else if (a == "--init-usd") {
            o.steps.push_back({RunnerStep::Kind::InitUsd, {}, {}});
        } else if (a == "--flash-page") {
            if (!value(v))
                return {std::nullopt, "--flash-page needs N=FILE"};
            const std::size_t equals = v.find('=');
            const std::optional<int> page = equals == std::string::npos
                                                ? std::nullopt
                                                : ParseBounded(v.substr(0, equals), 0, 255);
            // The page has to be tested first. Without "=" equals is npos and equals + 1 wraps to
            // 0, so the length test alone would let such a text through to the use of an empty
            // page.
            if (!page || equals + 1 >= v.size())
                return {std::nullopt, "--flash-page: not N=FILE with a page from 0 to 255: " + v};
            RunnerStep step{RunnerStep::Kind::FlashPage, {}, v.substr(equals + 1)};
            step.count = *page;
            o.steps.push_back(std::move(step));
        } else if (a == "--erase-flash") {
            if (!value(v))
                return {std::nullopt, "--erase-flash needs the confirmation BYTE"};
            std::optional<int> confirm;
            // Hex needs its prefix, and without it the text is decimal: "0xA5" and "165" give the
            // same byte, and "A5" is refused. ParseHexBytes can return several bytes, so exactly
            // one is required. Which byte confirms the erase is not judged here.
            if (v.size() > 2 && (v.starts_with("0x") || v.starts_with("0X"))) {
                const auto bytes = ParseHexBytes(v);
                if (bytes && bytes->size() == 1)
                    confirm = (*bytes)[0];
            } else {
                confirm = ParseBounded(v, 0, 255);
            }
            if (!confirm)
                return {std::nullopt, "--erase-flash: not a byte (0 to 255 or 0x00 to 0xFF): " + v};
            RunnerStep step{RunnerStep::Kind::EraseFlash, {}, {}};
            step.count = *confirm;
            o.steps.push_back(std::move(step));
        } else if (a == "--macro") {
            if (!value(v))
                return {std::nullopt, "--macro needs a NAME"};
            RunnerStep step{RunnerStep::Kind::Macro, {}, {}};
            const std::size_t equals = v.find('=');
            // Without "=" the name is the whole text. The value in given is empty then, but also
            // for "chart=", so the branches look at equals to tell a missing value from an empty
            // one.
            step.what = v.substr(0, equals);
            const std::string given = equals == std::string::npos ? "" : v.substr(equals + 1);
            bool ok = false;
            if (step.what == "triangle-rect-circle") {
                // The position is optional, and without "=" the step keeps the numbers it was
                // built with. Once "=" is there both numbers are required: "=10,20" sets X 10 and
                // Y 20, while "=10" leaves y empty and is refused.
                ok = equals == std::string::npos;
                if (!ok) {
                    const std::size_t comma = given.find(',');
                    const auto x = ParseBounded(given.substr(0, comma), 0, 500);
                    const auto y = comma == std::string::npos
                                       ? std::nullopt
                                       : ParseBounded(given.substr(comma + 1), 0, 500);
                    ok = x && y;
                    if (ok) {
                        step.sector = *x;
                        step.count = *y;
                    }
                }
            } else if (step.what == "chart" || step.what == "chart-l") {
                // The fill percentage, as the spin beside the buttons gives it.
                step.sector = kChartPercentDefault;
                // Without "=" the default stored above stands and nothing is parsed. With it only
                // a number from 0 to 100 makes ok true: "chart=40" stores 40, while "chart=" and
                // "chart=101" are refused.
                ok = equals == std::string::npos;
                if (const auto percent = ok ? std::nullopt : ParseBounded(given, 0, 100)) {
                    step.sector = *percent;
                    ok = true;
                }
            } else {
                // The remaining macros take no value, so a known name followed by "=" is refused
                // as well.
                ok = DemoMacroNamed(step.what).has_value() && equals == std::string::npos;
            }
            if (!ok)
                return {std::nullopt,
                        "--macro: not one of " + std::string(kMacroNamesHelp) + ": " + v};
            o.steps.push_back(std::move(step));
        } else if (a == "--picture") {
            if (!value(v))
                return {std::nullopt, "--picture needs a FILE"};
            // Position, size and entry number keep the step's defaults unless --at, --size or
            // --image follow and change them.
            o.steps.push_back({RunnerStep::Kind::Picture, {}, v});
        } else if (a == "--at" || a == "--size" || a == "--image") {
            // These three change the step added last, so they have to come before the next step
            // option: "--picture a.png --demo --at 1,2" is refused. One that is repeated
            // overwrites its earlier value. Order is checked before the value is read, so a
            // misplaced option is reported as misplaced even when its value is missing too.
            if (o.steps.empty() || o.steps.back().kind != RunnerStep::Kind::Picture)
                return {std::nullopt, a + " goes after its --picture"};
            RunnerStep& picture = o.steps.back();
            if (!value(v))
                return {std::nullopt, a + (a == "--image" ? " needs N" : " needs two numbers")};
            if (a == "--image") {
                const std::optional<int> n = ParseBounded(v, 1, 1000000);
                if (!n)
                    return {std::nullopt, "--image: not an entry number from 1: " + v};
                picture.image = *n;
                // Goes straight to the next argument, since the code below expects a pair of
                // numbers.
                continue;
            }
            const std::size_t comma = v.find(',');
            // A coordinate may be 0, a width or height must be at least 1. Both stop at 65535, the
            // largest value a word field carries.
            const auto first = ParseBounded(v.substr(0, comma), a == "--at" ? 0 : 1, 65535);
            const auto second = comma == std::string::npos
                                    ? std::nullopt
                                    : ParseBounded(v.substr(comma + 1), a == "--at" ? 0 : 1, 65535);
            // Text without a comma leaves second empty, so "--size 50" is refused and not taken as
            // a square.
            if (!first || !second)
                return {std::nullopt,
                        a + (a == "--at" ? ": not X,Y: " : ": not W,H (at least 1): ") + v};
            if (a == "--at") {
                picture.rect.x = *first;
                picture.rect.y = *second;
            } else {
                picture.rect.width = *first;
                picture.rect.height = *second;
            }
        } else if (a == "--png") {
            if (!value(o.png))
                return {std::nullopt, "--png needs a FILE"};
        } else if (a == "--junit") {
            if (!value(o.junit))
                return {std::nullopt, "--junit needs a FILE"};
        } else if (a == "--log-json") {
            if (!value(o.logJson))
                return {std::nullopt, "--log-json needs a FILE"};
        } else if (a == "--session") {
            o.session = true;
        } else if (a == "--list") {
            if (!value(o.list))
                return {std::nullopt, "--list needs a FILE"};
        } else if (a == "--assemble") {
            if (!value(o.assemble))
                return {std::nullopt, "--assemble needs a FILE"};
        } else if (a == "--class") {
            if (!value(v))
                return {std::nullopt, "--class needs a device class"};
            // Exactly one digit, so "03" and an empty text are refused. Subtracting '0' turns the
            // character '3' into the number 3.
            if (v.size() != 1 || v[0] < '0' || v[0] > '4')
                return {std::nullopt, "--class: a device class is 0 to 4, not " + v};
            o.deviceClass = v[0] - '0';
        } else if (a == "--record") {
            if (!value(o.record))
                return {std::nullopt, "--record needs a FILE"};
        } else if (a == "--bmp") {
            if (!value(o.bmp))
                return {std::nullopt, "--bmp needs a FILE"};
        } else if (a == "--sound-wav") {
            if (!value(o.soundWav))
                return {std::nullopt, "--sound-wav needs a FILE"};
        } else if (a == "--log") {
            if (!value(o.log))
                return {std::nullopt, "--log needs a FILE"};
        } else {
            // A bare file name ends here too, as the runner has no arguments that stand without an
            // option.
            return {std::nullopt, "unknown option: " + a};
        }
    }
    // Conflicts are judged after the loop because the options may come in any order. The first one
    // found is the one reported.
    if (noDisplay && o.port)
        return {std::nullopt, "--port and --no-display exclude each other"};
    if (!o.list.empty() && !o.assemble.empty())
        return {std::nullopt, "--list and --assemble exclude each other"};
    // The two text modes count as chosen when their file name isn't empty, so the name doubles as
    // the switch.
    const bool textMode = !o.list.empty() || !o.assemble.empty();
    // --record and --class are missing from this test because they go with --assemble. Options
    // such as --speed or --rom are not in it either and are accepted without a message.
    if (textMode &&
        (o.port || noDisplay || !o.steps.empty() || !o.bmp.empty() || !o.soundWav.empty() ||
         !o.log.empty() || !o.png.empty() || !o.junit.empty() || !o.logJson.empty() || o.session))
        return {std::nullopt,
                "--list and --assemble work on files alone: they take no --port, "
                "--no-display, --send, --script, --demo, --bmp, --png, --sound-wav, --log, "
                "--junit, --log-json or --session"};
    // The step list decides this, so any option that adds a step clashes with --session, and one
    // like --strict doesn't.
    if (o.session && !o.steps.empty())
        return {std::nullopt, "--session takes its steps from standard input, not the "
                              "command line"};
    // Reached with --list alone, since both text modes together were refused above; --record stays
    // open to --assemble and to a run on a link.
    if (!o.list.empty() && !o.record.empty())
        return {std::nullopt, "--list prints the listing; --record goes with --assemble"};
    if (o.deviceClass && !textMode)
        return {std::nullopt,
                "--class goes with --list or --assemble (an open link knows its class)"};
    // Success is a filled result with an empty message; the error returns above have no result and
    // a message, so the caller can go by the optional alone.
    return {std::move(o), {}};
}

} // namespace q7
