#include "ModuleProfile.h"

#include <algorithm>
#include <cctype>

namespace q7emu {
namespace {

// Card status bits: 0x80 card present, 0x40 FAT, 0x20 raw sectors. Bits 3 and 2 clear
// mean new-format images and "only first line indented".
constexpr Byte kCardRaw = 0x80 | 0x20;
constexpr Byte kCardFatRaw = 0x80 | 0x40 | 0x20;

// Firmware 0x12 (18) on the small panels turns on orientation and the card status;
// the Dv-320-K2 runs firmware 0x10, below 17, so it is recognised by its 240 width.
constexpr ModuleProfile kProfiles[] = {
    {"dv-96-k1", {0x00, 0x11, 0x12, 0x96, 0x64}, 0, 96, 64, kCardRaw, "Dv-96-K1.Q7Rom"},
    {"dv-128-k1", {0x00, 0x11, 0x12, 0x28, 0x28}, 0, 128, 128, kCardRaw, "Dv-128-K1.Q7Rom"},
    {"dv-160-k1", {0x00, 0x11, 0x12, 0x60, 0x28}, 0, 160, 128, kCardRaw, "Dv-160-K1.Q7Rom"},
    {"dv-320-k2", {0x01, 0x01, 0x10, 0x24, 0x32}, 2, 240, 320, kCardRaw, "Dv-320-K2.Q7Rom"},
    {"vireon-240x320",
     {0x01, 0x01, 0x12, 0x24, 0x32},
     1,
     240,
     320,
     kCardFatRaw,
     "Vireon-240x320.Q7Rom"},
    {"sorva-4", {0x03, 0x01, 0x22, 0x00, 0x00}, 4, 0, 0, kCardFatRaw, ""},
};

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::span<const ModuleProfile> Profiles() {
    return kProfiles;
}

const ModuleProfile* FindProfile(std::string_view name) {
    for (const auto& profile : kProfiles) {
        if (SameName(profile.name, name))
            return &profile;
    }
    return nullptr;
}

} // namespace q7emu
