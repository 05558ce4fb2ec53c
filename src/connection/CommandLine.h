#pragma once
// What the tool's command line decides.

#include <span>
#include <string>
#include <string_view>

namespace q7 {

// True when the first argument after the program name is "ALL" in any case: the
// extended layout with the test controls. `arguments` is argv as given, program first.
bool ExtendedLayoutRequested(std::span<const std::string_view> arguments);

struct CommandLineOptions {
    bool extended = false; // first argument "ALL"
    bool help = false;     // --help, -h: print the usage and end
    bool version = false;  // --version, -v: print the version and end
    std::string port;      // --port P: open P at start ("No Display" works too)
    std::string speed;     // --speed S: an entry of the "Speed:" list; with --port only
    // Not empty: what is wrong (the first problem); print it with the usage and end.
    // --help and --version are still seen after a problem.
    std::string error;
};

// `arguments` as for ExtendedLayoutRequested. Options take their value as the next
// argument or after '=' ("--port=/dev/ttyUSB0").
CommandLineOptions ParseCommandLine(std::span<const std::string_view> arguments);

std::string CommandLineUsage(std::string_view program);

} // namespace q7
