#pragma once
// --show: a window with the emulated panel, live, at a whole-number zoom. Mouse presses
// on it are the module's touches, the arrow keys and Enter its joystick, and a status
// line shows the line speed, the card and the last command. The emulator's loop stays
// in charge: it lets the window run between its own waits. The window lives in a module
// of its own (kPanelModuleFile), loaded only for --show: a headless emulator loads no
// toolkit beyond Qt Core.

#include "ModuleScreen.h"
#include "PanelInput.h"
#include "link/Result.h"

#include <memory>
#include <string>
#include <vector>

namespace q7emu {

struct PanelStatus {
    unsigned baud = 0;       // the line's speed; 0 when the terminal does not say
    std::string card;        // "card: 16777216 sectors", "no card", ...
    std::string lastCommand; // the opcode table's name of the last command
    std::string host;        // "" or "TCP host 127.0.0.1:50412"
};

class PanelView {
  public:
    virtual ~PanelView() = default;
    // Runs the window's pending events and repaints what changed; false once it was
    // closed.
    virtual bool Pump(const PanelStatus& status) = 0;
};

// Where the window's touches and keys go. Virtual, so that the module calls no code of
// the emulator's own.
class PanelControls {
  public:
    virtual ~PanelControls() = default;
    virtual void Touch(TouchKind kind, int x, int y) = 0;
    virtual void Joystick(Byte button, bool pressed) = 0;
};

// The window over `panel` (PanelWindow.cpp, in the module and for the GUI tests). zoom 0
// picks the largest that fits the screen (at most 4). Needs a display.
std::unique_ptr<PanelView> MakePanelWindow(const q7::SimPanel& panel, PanelControls& controls,
                                           int zoom);

// The module's file name and its one entry point, extern "C": MakePanelWindow, the view
// owned by the caller and deleted through its virtual destructor.
inline constexpr const char* kPanelModuleFile = "libq7emushow.so";
inline constexpr const char* kPanelModuleEntry = "q7emu_make_panel_window";

// Loads the module from the first of `folders` (each ending in a separator) that has it
// and opens the window. A failure when no window can be opened (no display, no module).
q7::Result<std::unique_ptr<PanelView>> OpenPanelWindow(const ModuleScreen& screen,
                                                       PanelInput& input, int zoom,
                                                       const std::vector<std::string>& folders);

// Where the module lies: beside the executable in a build folder, in ../lib/q7trellon/
// once installed. `toolFolder` without a trailing separator.
std::vector<std::string> PanelModuleFolders(const std::string& toolFolder);

} // namespace q7emu
