#pragma once
// Draws every simulated command on the panel as the module would draw it on its
// screen, and makes up the replies of "R" and "V" when no module is attached (with
// the main switch off they leave an empty reply then, never an earlier one).
//
// The engine calls Simulate for every "Simulate" row before anything is sent. The
// parameters are decoded in exactly the widths the command builders write them:
// x quantities take two bytes on device classes 1, 2 and 4, y quantities (and the
// circle radius, which the builders write with the width of a y) only on class 1.
//
// A command that ends before all its parameters have been read changes nothing:
// no pixels, no drawing state, no tone (an "R" that short leaves an empty reply, as
// a module that never answered). All parameters are read before anything is drawn,
// so the check is made once per command.

#include "link/LinkState.h"
#include "link/SimSettings.h"
#include "link/SimulatorHook.h"
#include "protocol/ParamCursor.h"
#include "sim/RomImage.h"
#include "sim/SimHost.h"
#include "sim/SimPanel.h"

#include <functional>
#include <optional>
#include <span>

namespace q7 {

// What the simulator draws on and decides by: the raster with its drawing state (colours,
// pen, text and button state, user characters), the ROM's fonts, the module as the link
// knows it (class, orientation, size, revisions, whether one is attached) and the
// switches of the settings dialog.
struct DisplayState {
    SimPanel& panel;
    const RomImage& rom;
    LinkState& link;
    const SimSettings& settings;
};

class CommandSimulator : public SimulatorHook {
  public:
    CommandSimulator(DisplayState display, SimHost& host);

    // Draws the command; returns the reply it makes up for "R" and "V" when no module is
    // attached (empty when the command is too short to answer), else nothing.
    std::optional<ByteString> Simulate(std::span<const Byte> command) override {
        ParamCursor cursor(command);
        return Simulate(command, cursor);
    }
    // The same, reading the parameters with `cursor` (standing at the second byte), so a
    // caller can see where the command's parameters end.
    std::optional<ByteString> Simulate(std::span<const Byte> command, ParamCursor& cursor);

    // Opening a link: background black, solid pen, font 2, transparent text. The
    // user-defined characters stay.
    void OnLinkOpened() { m_panel.ResetDrawingState(); }

    // The "Orientation" group chose `newCode` (250 Portrait, 249 Landscape, 248 Portrait
    // R, 247 Landscape R) and its command has been sent: turns the raster by the
    // quarter turns between the old and the new orientation, sets the link's
    // orientation, width and height, and calls orientationChanged. From an orientation
    // code outside 247..250 (possible from a large ROM image) the old turn is the one the
    // raster's shape shows (landscape-shaped: Landscape, else Portrait). A new code
    // outside 247..250 is ignored.
    void ChangeOrientation(int newCode);
    std::function<void()> orientationChanged;

    // The card-backed simulations ("@I", "@M", "@V", "@O"): called only while the main
    // switch and the command's own setting are on, with the cursor at the sub-opcode.
    // Nothing is drawn while it is empty.
    // The host gives it the card's sectors.
    std::function<void(std::span<const Byte> command, ParamCursor& cursor, SimHost& host)>
        cardSimulation;

    SimHost& Host() { return m_host; }

  private:
    bool Main() const { return m_settings.simulate; }
    int Cls() const { return m_link.deviceClass; }

    void SimulateCardCommand(std::span<const Byte> command, ParamCursor& cursor);
    ByteString Version();
    void AddBitmappedChar(ParamCursor& cursor);
    void Image(ParamCursor& cursor);
    void Sound(Byte opcode, ParamCursor& cursor);

    SimPanel& m_panel;
    const RomImage& m_rom;
    LinkState& m_link;
    const SimSettings& m_settings;
    SimHost& m_host;
};

// The quarter-turn number of an orientation code (250 -> 1, 249 -> 2, 248 -> 3,
// 247 -> 4), 0 for any other code.
int OrientationNumber(int code);

// Turns the raster: d = new - old quarter turns (1 or -3 anticlockwise, 2 or -2 a
// half turn, 3 or -1 clockwise, 0 none).
void TurnRaster(SimPanel& panel, int quarterTurns);

} // namespace q7
