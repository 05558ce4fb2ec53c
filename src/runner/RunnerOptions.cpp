#include "runner/RunnerOptions.h"

#include "connection/SpeedTable.h"
#include "link/Engine.h"

namespace q7 {

std::string RunnerUsage() {
    return "usage: q7trellon-run [options]\n"
           "  --port NAME        open this serial port (autobaud, identification, status query):\n"
           "                     a device path, rfc2217://HOST:PORT or tcp://HOST:PORT\n"
           "  --no-display       open in No Display mode (the default without --port)\n"
           "  --speed ENTRY      an entry of the speed list, e.g. 9600, 115200, 128/129\n"
           "                     (default 9600)\n"
           "  --rom FILE         the ROM image (default: first entry of RomList.txt, else the\n"
           "                     bundled default)\n"
           "  --all              the extended layout's capabilities\n"
           "The simulation starts as the settings dialog does; these change it:\n"
           "  --no-sim           \"Simulate commands on PC, if possible\" off\n"
           "  --no-sim-display-object\n"
           "                     \"Simulate Display Object by reading uSD (Slow)\" off\n"
           "  --no-sim-copy-mc   \"Simulate Copy MC to Screen by reading uSD (Slow)\" off\n"
           "  --sim-video        \"Simulate Display Video by reading uSD (Very slow)\" on\n"
           "  --send HEX         send one command given as hex bytes (\"43 00 00 08 00 1F\")\n"
           "  --script FILE      load a script object and run it to its end\n"
           "  --record FILE      at the end, save the recorded commands as \"Save Script\" does\n"
           "                     (the name's extension becomes .Q7ScrpObj)\n"
           "  --bmp FILE         at the end, save the simulated panel as a 24-bit BMP\n"
           "  --sound-wav FILE   simulated sound goes to this WAV file\n"
           "  --log FILE         also write the log lines to FILE\n"
           "  --strict           exit 6 also when a command sent to a module got <No response>,\n"
           "                     <Nak> or a reply of the wrong length\n"
           "  --write-sectors S=PCFILE\n"
           "                     \"Write Sectors\": PCFILE to the raw card sectors from S on\n"
           "  --read-sectors S+COUNT=PCFILE\n"
           "                     \"Read Sectors\": COUNT raw card sectors from S into PCFILE\n"
           "                     (written only when every sector was read)\n"
           "  --help, --version\n"
           "--send, --script and the transfers may repeat; they run in command-line order.\n"
           "A transfer that fails ends the run with exit status 6 and writes no PC file; a PC\n"
           "file that cannot be read or written is exit status 5.\n"
           "Exit status: 0 success, 2 usage, 3 link not opened (or the module not identified),\n"
           "4 script aborted, 5 file error, 6 the link was lost during the run (with --strict\n"
           "also: a module failed a command).\n";
}

std::optional<ByteString> ParseHexBytes(const std::string& text) {
    ByteString bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            i += 2;
            continue;
        }
        if (i + 1 >= text.size())
            return std::nullopt;
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<Byte>(high * 16 + low));
        i += 2;
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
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

} // namespace

RunnerParse ParseRunnerArguments(const std::vector<std::string>& args) {
    RunnerOptions o;
    bool noDisplay = false;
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
    return {std::move(o), {}};
}

} // namespace q7
