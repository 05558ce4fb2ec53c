#pragma once
// The bundled ROM image that fits the module just identified when the simulation's
// image is for another panel: the window offers to switch to it (and remembers the
// answer per module). A panel is a device type and its two native resolutions, as the
// version reply gives them and as a ROM image records them.

#include "link/LinkState.h"
#include "sim/RomImage.h"

#include <optional>
#include <string>

namespace q7 {

struct RomPanel {
    int deviceType = -1;
    int horizontal = -1; // pixels in portrait, -1 unknown
    int vertical = -1;
    friend bool operator==(const RomPanel&, const RomPanel&) = default;
};

RomPanel PanelOfRom(const RomImage& rom);
RomPanel PanelOfModule(const LinkState& link);
// "240 x 320", for the question.
std::string PanelText(const RomPanel& panel);

struct RomOffer {
    std::string path; // the bundled image to switch to
    RomPanel module;  // the panel the module has
};

// Nothing unless a module of device type 0 or 1 was identified on a port and `inUse`
// (not loaded counts) is for another panel. Of the bundled images in the data folder
// of `toolFolder` whose panel is the module's, the one named after the module's model
// ("Dv-320-K2") is taken; an image named after another model is for that model only,
// so a class-1 module takes one of the others (first by name).
std::optional<RomOffer> BundledRomOffer(const LinkState& link, const RomImage& inUse,
                                        const std::string& toolFolder);

// The module as the remembered answer's key: type, revisions and panel.
std::string ModuleKey(const LinkState& link);

} // namespace q7
