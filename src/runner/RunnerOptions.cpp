#include "runner/RunnerOptions.h"

#include "connection/SpeedTable.h"

namespace q7 {

std::string RunnerUsage() {
    return "usage: q7trellon-run [--port PATH | --no-display] [--speed ENTRY] [--rom FILE] "
           "[--all]\n"
           "                     [--no-sim] [--sim-video] [--send HEX]... [--script FILE]...\n"
           "                     [--record FILE] [--bmp FILE] [--sound-wav FILE] [--log FILE]\n"
           "                     [--help] [--version]\n";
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
                return {std::nullopt, "--port needs a PATH"};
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
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--no-sim") {
            o.noSim = true;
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
