#pragma once
// The seeds of each fuzz target, made by our own writers: one small valid file per
// record kind the picture readers handle, image sets of each shape, the bundled ROM
// images, the demo script and commands from the panels' builders.

#include "link/Bytes.h"

#include <string>
#include <utility>
#include <vector>

namespace q7fuzz {

using Seeds = std::vector<std::pair<std::string, q7::ByteString>>;

Seeds WmfSeeds();
Seeds EmfSeeds();
Seeds ImageSetSeeds();
Seeds RomSeeds();
Seeds TextSeeds();
Seeds LengthSeeds();
Seeds ScriptSeeds();
Seeds SimulatorSeeds();
Seeds EmulatorSeeds();
Seeds ReplySeeds();
Seeds ComPortSeeds();
Seeds PainterSeeds();
Seeds JsonSeeds();

// Every target's name, as the fuzz executables are named after them (fuzz_<name>).
const std::vector<std::string>& TargetNames();
// By target name; none for an unknown one.
Seeds SeedsOf(const std::string& target);

} // namespace q7fuzz
