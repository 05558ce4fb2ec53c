#include "EmulatorOptions.h"

#include <charconv>
#include <limits>

namespace q7emu {
namespace {

// Decimal, or hex with 0x; the whole text must be the number.
std::optional<long> Number(std::string_view text, long low, long high) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::string UsageText() {
    std::string text = "Usage: q7trellon-emu [options]\n"
                       "A display module on a pseudo-terminal. Prints the terminal's path as the\n"
                       "first line, then runs until interrupted (SIGINT or SIGTERM).\n\n"
                       "  --model NAME       module to stand in for (default dv-128-k1):\n";
    for (const auto& profile : Profiles()) {
        text += "                       ";
        text += profile.name;
        text += "\n";
    }
    text += "  --status BYTE      reply to \"z\" (0-255, or 0x00-0xFF)\n"
            "  --link PATH        also make PATH a symlink to the terminal\n"
            "  --trace FILE       write one line per received command, in hex\n"
            "  --screen FILE      write the panel as a 24-bit BMP on SIGUSR1 and at exit\n"
            "  --rom FILE         ROM image for the texts (default: the model's image in\n"
            "                     Disp/H/ of the images that ship with the tool)\n"
            "  --echo             a \"Z\" starts the packet echo test (else it is sleep)\n"
            "  --silent           answer nothing\n"
            "  --nak              answer every command with 0x15\n"
            "  --garbage          answer with bytes that are neither 0x06 nor 0x15\n"
            "  --reply-delay MS   wait MS milliseconds before each reply\n"
            "  --drop-after N     stop answering after N commands\n"
            "  --help             show this text\n";
    return text;
}

ParsedOptions ParseOptions(std::span<const std::string_view> args) {
    EmulatorOptions options;
    options.profile = FindProfile("dv-128-k1");
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        const auto fail = [&](std::string why) { return ParsedOptions{std::nullopt, why}; };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--silent") {
            options.faults.silent = true;
        } else if (arg == "--nak") {
            options.faults.nak = true;
        } else if (arg == "--garbage") {
            options.faults.garbage = true;
        } else if (arg == "--echo") {
            options.modes.echoOnZ = true;
        } else if (arg == "--model" || arg == "--status" || arg == "--link" || arg == "--trace" ||
                   arg == "--screen" || arg == "--rom" || arg == "--reply-delay" ||
                   arg == "--drop-after") {
            const auto text = value();
            if (!text)
                return fail(std::string(arg) + " needs a value");
            if (arg == "--model") {
                options.profile = FindProfile(*text);
                if (!options.profile)
                    return fail("unknown model \"" + std::string(*text) + "\" (see --help)");
            } else if (arg == "--status") {
                const auto status = Number(*text, 0, 255);
                if (!status)
                    return fail("--status needs a byte value, 0 to 255");
                options.status = static_cast<Byte>(*status);
            } else if (arg == "--reply-delay") {
                const auto ms = Number(*text, 0, 600000);
                if (!ms)
                    return fail("--reply-delay needs milliseconds, 0 to 600000");
                options.replyDelayMs = static_cast<int>(*ms);
            } else if (arg == "--drop-after") {
                const auto count = Number(*text, 0, std::numeric_limits<long>::max());
                if (!count)
                    return fail("--drop-after needs a command count, 0 or more");
                options.faults.dropAfter = *count;
            } else if (text->empty()) {
                return fail(std::string(arg) + " needs a path");
            } else if (arg == "--link") {
                options.linkPath = *text;
            } else if (arg == "--trace") {
                options.tracePath = *text;
            } else if (arg == "--rom") {
                options.romPath = *text;
            } else {
                options.screenPath = *text;
            }
        } else {
            return fail("unknown option \"" + std::string(arg) + "\" (see --help)");
        }
    }
    return {options, {}};
}

} // namespace q7emu
