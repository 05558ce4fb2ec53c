#pragma once
// The modules the emulator can stand in for: what each answers to "V" and "z", its
// device class and panel, and the ROM image that matches it.

#include "link/Bytes.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace q7emu {

using q7::Byte;

struct ModuleProfile {
    std::string_view name;       // --model value
    std::array<Byte, 5> version; // type, hardware rev, firmware rev, H and V codes
    int deviceClass = 0;         // as the tool derives it from the version reply
    int width = 0, height = 0;   // the panel in portrait; 0 for no display
    Byte status = 0;             // default "z" reply
    std::string_view romName;    // file name under Disp/H/, empty without a panel
};

std::span<const ModuleProfile> Profiles();
// nullptr for an unknown name; names compare without regard to case.
const ModuleProfile* FindProfile(std::string_view name);

} // namespace q7emu
