#include "runner/RunnerOptions.h"

#include "connection/SpeedTable.h"
#include "link/Engine.h"

namespace q7 {

std::string RunnerUsage() {
    return "usage: q7trellon-run [options]\n"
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
           "At the end:\n"
           "  --record FILE      save the recorded commands as \"Save Script\" does\n"
           "                     (the name's extension becomes .Q7ScrpObj)\n"
           "  --bmp FILE         save the simulated panel as a 24-bit BMP\n"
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
           "Exit status: 0 success, 2 usage, 3 link not opened (or the module not identified),\n"
           "4 script aborted, 5 file error (a file that cannot be read or written, also a PC\n"
           "file of a transfer, or a text script with errors), 6 the link was lost during the\n"
           "run or a card transfer failed (with --strict also: a module failed a command), 8 the\n"
           "link dropped and came back (--reconnect): the steps it cut short failed, the rest "
           "ran.\n";
}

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
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals + 1 >= text.size())
        return std::nullopt;
    const std::string range = text.substr(0, equals);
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
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

// NOLINTNEXTLINE(readability-function-size): one branch per option, in the order of the usage text
RunnerParse ParseRunnerArguments(const std::vector<std::string>& args) {
    RunnerOptions o;
    bool noDisplay = false;
    FatTransferOptions fat;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--port") {
            if (!value(v))
                return {std::nullopt, "--port needs a NAME"};
            o.port = v;
        } else if (a == "--no-display") {
            noDisplay = true;
        } else if (a == "--speed") {
            if (!value(o.speed))
                return {std::nullopt, "--speed needs an ENTRY"};
            if (SpeedFromEntry(o.speed).baud == 0)
                return {std::nullopt, "--speed: not an entry of the speed list: " + o.speed};
        } else if (a == "--reconnect") {
            if (!value(v))
                return {std::nullopt, "--reconnect needs SECONDS"};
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
            o.steps.push_back({RunnerStep::Kind::Send, std::move(*bytes), {}});
        } else if (a == "--script") {
            if (!value(v))
                return {std::nullopt, "--script needs a FILE"};
            o.steps.push_back({RunnerStep::Kind::Script, {}, v});
        } else if (a == "--write-sectors" || a == "--read-sectors") {
            const bool read = a == "--read-sectors";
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
            if (split == std::string::npos || split == 0 || split + 1 == v.size())
                return {std::nullopt, a + " needs NAME=PCFILE, not: " + v};
            RunnerStep step{a == "--fat-write" ? RunnerStep::Kind::FatWrite
                                               : RunnerStep::Kind::FatRead,
                            {},
                            v.substr(split + 1)};
            step.cardName = v.substr(0, split);
            step.fat = fat;
            o.steps.push_back(std::move(step));
        } else if (a == "--block") {
            if (!value(v))
                return {std::nullopt, "--block needs N"};
            const std::optional<int> block = ParseBounded(v, 0, 50);
            if (!block)
                return {std::nullopt, "--block: not a block size from 0 to 50: " + v};
            fat.block = *block;
        } else if (a == "--append") {
            fat.append = true;
        } else if (a == "--single-ack") {
            fat.doubleAck = false;
        } else if (a == "--log-all") {
            fat.logAll = true;
        } else if (a == "--demo") {
            RunnerStep step{RunnerStep::Kind::Script, {}, {}};
            step.demo = true;
            o.steps.push_back(std::move(step));
        } else if (a == "--list") {
            if (!value(o.list))
                return {std::nullopt, "--list needs a FILE"};
        } else if (a == "--assemble") {
            if (!value(o.assemble))
                return {std::nullopt, "--assemble needs a FILE"};
        } else if (a == "--class") {
            if (!value(v))
                return {std::nullopt, "--class needs a device class"};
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
            return {std::nullopt, "unknown option: " + a};
        }
    }
    if (noDisplay && o.port)
        return {std::nullopt, "--port and --no-display exclude each other"};
    if (!o.list.empty() && !o.assemble.empty())
        return {std::nullopt, "--list and --assemble exclude each other"};
    const bool textMode = !o.list.empty() || !o.assemble.empty();
    if (textMode && (o.port || noDisplay || !o.steps.empty() || !o.bmp.empty() ||
                     !o.soundWav.empty() || !o.log.empty()))
        return {std::nullopt,
                "--list and --assemble work on files alone: they take no --port, "
                "--no-display, --send, --script, --demo, --bmp, --sound-wav or --log"};
    if (!o.list.empty() && !o.record.empty())
        return {std::nullopt, "--list prints the listing; --record goes with --assemble"};
    if (o.deviceClass && !textMode)
        return {std::nullopt,
                "--class goes with --list or --assemble (an open link knows its class)"};
    return {std::move(o), {}};
}

} // namespace q7
