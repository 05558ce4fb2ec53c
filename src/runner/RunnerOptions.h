#pragma once
// The command line of the headless runner.

#include "link/Bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace q7 {

struct SimSettings;

struct RunnerStep {
    enum class Kind { Send, Script, WriteSectors, ReadSectors } kind;
    ByteString bytes; // Send
    std::string path; // Script; the PC file of the sector transfers
    long long sector = 0; // WriteSectors, ReadSectors: the first sector
    long long count = 0;  // ReadSectors
};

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
    std::vector<RunnerStep> steps; // in command-line order
    std::string record;
    std::string bmp;
    std::string soundWav;
    std::string log;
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
