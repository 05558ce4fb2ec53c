#pragma once
// The command line of q7trellon-emu.

#include "ModuleModel.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace q7emu {

struct EmulatorOptions {
    const ModuleProfile* profile = nullptr;
    std::optional<Byte> status; // --status; else the model's own
    Faults faults;
    Modes modes;
    int replyDelayMs = 0;
    std::string linkPath;   // --link: a symlink to the slave side
    std::string tracePath;  // --trace
    std::string screenPath; // --screen: BMP of the panel on SIGUSR1 and at exit
    std::string romPath;    // --rom: else the bundled image of the model
    bool help = false;
};

struct ParsedOptions {
    std::optional<EmulatorOptions> options; // empty on error
    std::string error;                      // one line, for stderr
};

// args are the arguments after the program name.
ParsedOptions ParseOptions(std::span<const std::string_view> args);
std::string UsageText();

} // namespace q7emu
