#pragma once
// --show: a window with the emulated panel, live, at a whole-number zoom. Mouse presses
// on it are the module's touches, the arrow keys and Enter its joystick, and a status
// line shows the line speed, the card and the last command. The emulator's loop stays
// in charge: it lets the window run between its own waits. Only this file's
// implementation knows the toolkit, and nothing of it starts without --show.

#include "ModuleScreen.h"
#include "PanelInput.h"
#include "link/Result.h"

#include <memory>
#include <string>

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

// zoom 0 picks the largest that fits the screen (at most 4). A failure when no window
// can be opened (no display).
q7::Result<std::unique_ptr<PanelView>> OpenPanelWindow(const ModuleScreen& screen,
                                                       PanelInput& input, int zoom);

} // namespace q7emu
