#pragma once
// The demonstration screens: their arithmetic, their directly built commands, and each
// screen's whole command sequence as the window's panels would send it. The window's
// drawing operations set its panels' controls and press their buttons; the runner sends
// the same bytes from DemoMacroCommands, which keeps the panels' values in DemoPanels.

#include "commands/BuiltCommand.h"
#include "commands/GraphicsCommands.h"
#include "commands/TextCommands.h"
#include "link/Bytes.h"
#include "link/Color.h"

#include <optional>
#include <string_view>
#include <vector>

namespace q7 {

// Where a text of that font starts when centred in the band x .. x + width: the nominal
// character widths 5 (font 0), 8 (1 and 2), 12 (3), 1 (any other); rounds toward zero and
// may lie left of x for a text wider than the band.
int CentredTextX(std::string_view text, int x, int font, int width);

// The bar of "Chart" (height percent, 100 pixels) and "Chart L" (180 pixels, rounded
// down): its height and colour, lime from 50 pixels up, else red.
struct ChartBar {
    int height = 0;
    PcColor color;
};
ChartBar ChartBarOf(int percent, int fullHeight);

inline constexpr int kChartPercentDefault = 75;

// "Power off": power off, display off, erase.
std::vector<CommandBytes> PowerOffCommands();
// "Triangle, Rect, Circle" at offset (a, b), colours as sent. Each shape is refused, as its
// own panel would refuse it, when a coordinate does not fit the device class's fields.
std::vector<BuiltCommand> TriangleRectCircleCommands(int a, int b, int deviceClass);
// The four corner characters of "rRect using BM", black, group 0.
std::vector<CommandBytes> BitmapCornerCommands(int deviceClass);

// The demonstration texts of "Pending" and "Whats New".
inline constexpr const char* kDemoTitle = "The Lighthouse Keeper";
inline constexpr const char* kDemoSynopsis = "A storm strands three strangers on a far rock";
inline constexpr const char* kDemoChannel = "Harbour TV 4";
inline constexpr const char* kDemoShowTime = "21/11/2008 8:30 PM - 10:40 PM";

// The panels a macro works through, with the values they hold: a fresh window's defaults
// until a macro sets them, and what the last macro left after it. Values are kept as the
// panels' spins would hold them, brought into their bounds.
struct DemoPanels {
    UnformattedStringPanel text; // "S"
    RectanglePanel rect;         // "r"
    CirclePanel circle;          // "C"
    PcColor background{};        // "Set Background Color"
};

// The screens drawn through the panels ("Triangle, Rect, Circle" is built directly, above).
enum class DemoMacro {
    PowerOff,
    Pending,
    SmallRoundRect,  // "Sm rRect"
    LargeRoundRect,  // "Lg rRect"
    BitmapRoundRect, // "rRect using BM"
    WhatsNew,
    Chart,
    ChartLandscape, // "Chart L"
};

// The runner's names: power-off, pending, sm-rrect, lg-rrect, rrect-bm, whats-new, chart,
// chart-l.
std::optional<DemoMacro> DemoMacroNamed(std::string_view name);
std::string_view DemoMacroName(DemoMacro macro);

struct DemoMacroPlan {
    int waitMs = 0; // before the first command ("rRect using BM" waits 200 ms)
    // In sending order; a command its panel refuses has no bytes and names the field.
    std::vector<BuiltCommand> commands;
};

// What the macro sends with these panel values; panels takes the values it sets. percent
// is the charts' fill (brought into 0 to 100).
DemoMacroPlan DemoMacroCommands(DemoMacro macro, DemoPanels& panels, int percent, int deviceClass);

} // namespace q7
