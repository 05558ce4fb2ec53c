#pragma once
// A device class with the panel and bundled ROM of a module of that class, as the
// window sets up its link after identifying one.

#include "FuzzRoms.h"
#include "link/LinkState.h"
#include "sim/SimPanel.h"

namespace q7fuzz {

struct ClassModel {
    int deviceClass;
    int width;
    int height;
    const char* rom;
};

// Class 4 has no panel of its own: it draws on a small one, without fonts.
inline constexpr ClassModel kClassModels[] = {
    {0, 128, 128, "Dv-128-K1.Q7Rom"},
    {0, 96, 64, "Dv-96-K1.Q7Rom"},
    {1, 240, 320, "Vireon-240x320.Q7Rom"},
    {2, 240, 320, "Dv-320-K2.Q7Rom"},
    {4, 16, 16, ""},
};

inline const ClassModel& PickClassModel(q7::Byte choice) {
    return kClassModels[choice % (sizeof kClassModels / sizeof kClassModels[0])];
}

inline void SetUpLink(const ClassModel& m, q7::LinkState& link, q7::SimPanel& panel) {
    link.deviceClass = m.deviceClass;
    link.horizontalResolution = m.width;
    link.verticalResolution = m.height;
    link.width = m.width;
    link.height = m.height;
    link.orientation = q7::OrientationPortrait;
    panel.SetSize(m.width, m.height);
}

inline const q7::RomImage& RomOf(const ClassModel& m) {
    static const q7::RomImage none;
    return *m.rom ? BundledRom(m.rom) : none;
}

} // namespace q7fuzz
