#pragma once
// The command line of the headless runner.

#include "link/Bytes.h"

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
    enum class Kind { Send, Script, WriteSectors, ReadSectors, FatWrite, FatRead } kind;
    ByteString bytes;         // Send
    std::string path;         // Script (empty with demo); the PC file of the transfers
    long long sector = 0;     // WriteSectors, ReadSectors: the first sector
    long long count = 0;      // ReadSectors
    std::string cardName{};   // FatWrite, FatRead
    FatTransferOptions fat{}; // FatWrite, FatRead
    bool demo = false;        // Script: the demo that ships with the tool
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
    // --reconnect: how long to wait for a dropped link to come back; 0: a drop ends the run.
    int reconnectSeconds = 0;
    std::vector<RunnerStep> steps; // in command-line order
    std::string record;
    std::string bmp;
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
