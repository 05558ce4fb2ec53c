// The entry point of the loadable --show window (PanelWindow.h).

#include "PanelWindow.h"

extern "C" __attribute__((visibility("default"))) q7emu::PanelView*
q7emu_make_panel_window(const q7::SimPanel* panel, q7emu::PanelControls* controls, int zoom) {
    return q7emu::MakePanelWindow(*panel, *controls, zoom).release();
}
