/*
 * Turns each demonstration screen into a list of module commands without sending anything.
 * DemoMacroCommands picks the screen and drives a PanelPlayer, which writes each value into the
 * caller's DemoPanels, then builds a command from the panel and appends it to the plan. Because
 * the panels outlive the player, a colour or magnification one macro leaves there shapes a later
 * macro that does not set it. The free builders for power-off, shapes and bitmap corners work from
 * constants and arguments and leave the panels alone.
 */
#include "diagnostics/DemoMacros.h"

#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/NamedColors.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace q7 {

// The 21 characters of kDemoTitle in font 3 take 252 pixels, so in a band of 320 from x 0 the text
// starts at (320 - 252) / 2 = 34.
int CentredTextX(std::string_view text, int x, int font, int width) {
    int charWidth = 1;
    switch (font) {
    case 0:
        charWidth = 5;
        break;
    case 1:
    case 2:
        charWidth = 8;
        break;
    case 3:
        charWidth = 12;
        break;
    default:
        break;
    }
    return x + (width - static_cast<int>(text.size()) * charWidth) / 2;
}

// The colour depends on pixels, not percent: at full height 100 the bar turns lime at 50 percent,
// but at 180 already at 28 percent (50 pixels), while 27 percent gives 48 and stays red.
ChartBar ChartBarOf(int percent, int fullHeight) {
    const int p = std::clamp(percent, 0, 100);
    const int v = fullHeight * p / 100;
    return {v, v >= 50 ? PcColor{0x00, 0xFF, 0x00} : PcColor{0xFF, 0x00, 0x00}};
}

std::vector<CommandBytes> PowerOffCommands() {
    return {{'Y', 3, 0}, {'Y', 1, 0}, BuildErase()};
}

// The offsets are passed on unclamped, unlike the panel macros, so a large a or b reaches the
// class check as it is. With a and b 0 the circle's centre is (7, 10) and the rectangle runs from
// (37, 0) to (52, 5). The sending order is circle, triangle, rectangle.
std::vector<BuiltCommand> TriangleRectCircleCommands(int a, int b, int deviceClass) {
    // The colours are module words; they convert to PC colours and back unchanged.
    const CirclePanel circle{a + 7, b + 10, 6, Rgb565ToColor(0x0F00)};
    const TrianglePanel triangle{
        {a + 20, b + 15}, {a + 32, b + 8}, {a + 22, b}, Rgb565ToColor(0xF81F)};
    const RectanglePanel rect{{a + 37, b}, {a + 52, b + 5}, Rgb565ToColor(0x0FFF)};
    return {BuildChecked(&BuildCircle, circle, deviceClass),
            BuildChecked(&BuildTriangle, triangle, deviceClass),
            BuildChecked(&BuildRectangle, rect, deviceClass)};
}

// Characters 2 to 5 go to top left, top right, bottom left and bottom right. The offsets 232 and
// 63 lie 7 short of 239 and 70, the far edges of the rectangle BitmapRoundRect draws, so the two
// must change together.
std::vector<CommandBytes> BitmapCornerCommands(int deviceClass) {
    const PcColor black{};
    return {BuildDrawChar({0, 2, {0, 0}, black}, deviceClass),
            BuildDrawChar({0, 3, {232, 0}, black}, deviceClass),
            BuildDrawChar({0, 4, {0, 63}, black}, deviceClass),
            BuildDrawChar({0, 5, {232, 63}, black}, deviceClass)};
}

namespace {

constexpr PcColor kDeepBlue{0x00, 0x40, 0x80};
constexpr PcColor kGreen{0x2D, 0x62, 0x15};

// Searched in both directions, so each name and each macro may appear once only. Keep the array
// size equal to the number of rows: a spare row would hold an empty name paired with PowerOff, and
// an empty name would then be found.
constexpr std::array<std::pair<std::string_view, DemoMacro>, 8> kMacroNames{{
    {"power-off", DemoMacro::PowerOff},
    {"pending", DemoMacro::Pending},
    {"sm-rrect", DemoMacro::SmallRoundRect},
    {"lg-rrect", DemoMacro::LargeRoundRect},
    {"rrect-bm", DemoMacro::BitmapRoundRect},
    {"whats-new", DemoMacro::WhatsNew},
    {"chart", DemoMacro::Chart},
    {"chart-l", DemoMacro::ChartLandscape},
}};

// Plays the window's drawing operations on the panel values: what a spin would hold,
// what its button would send.
class PanelPlayer {
  public:
    PanelPlayer(DemoPanels& panels, int deviceClass) : m_panels(panels), m_class(deviceClass) {}

    void Erase() { Add(BuildErase()); }

    void Background(PcColor color) {
        m_panels.background = color;
        Add(BuildBackground(color));
    }

    // Sends nothing by itself; the values travel with the next Text and stay in the panel
    // afterwards.
    void Magnification(int x, int y) {
        m_panels.text.magX = std::clamp(x, 0, kMagMax);
        m_panels.text.magY = std::clamp(y, 0, kMagMax);
    }

    // The magnification and the proportional box stay as they are.
    void Text(const std::string& text, int x, int y, int font, PcColor color) {
        UnformattedStringPanel& p = m_panels.text;
        p.x = Coord(x);
        p.y = Coord(y);
        p.font = std::clamp(font, 0, static_cast<int>(kFontEntries.size()) - 1);
        p.color = color;
        p.text = text;
        m_plan.commands.push_back(BuildChecked(&BuildUnformattedString, p, m_class));
    }

    // The start is worked out from the font as given; Text then brings both the start and the font
    // into their bounds.
    void CText(const std::string& text, int x, int y, int font, PcColor color, int width) {
        Text(text, CentredTextX(text, x, font, width), y, font, color);
    }

    void Circle(int radius, int x, int y, PcColor color) {
        m_panels.circle = {Coord(x), Coord(y), std::clamp(radius, 1, kCoordMax), color};
        m_plan.commands.push_back(BuildChecked(&BuildCircle, m_panels.circle, m_class));
    }

    // With the rectangle panel's colour as it stands.
    void RectPanelColour(int x1, int y1, int x2, int y2) {
        m_panels.rect.start = {Coord(x1), Coord(y1)};
        m_panels.rect.end = {Coord(x2), Coord(y2)};
        PressRect();
    }

    void Rect(int x1, int y1, int x2, int y2, PcColor color) {
        m_panels.rect.color = color;
        RectPanelColour(x1, y1, x2, y2);
    }

    // Sends the rectangle panel as it stands, so calling it again repeats the last rectangle.
    void PressRect() {
        m_plan.commands.push_back(BuildChecked(&BuildRectangle, m_panels.rect, m_class));
    }

    void Wait(int ms) { m_plan.waitMs += ms; }
    void Add(CommandBytes bytes) { m_plan.commands.push_back({std::move(bytes), {}, -1}); }
    DemoMacroPlan Take() { return std::move(m_plan); }

  private:
    // Brings a value into the panel's bounds first; BuildChecked may still refuse it for the
    // device class.
    static int Coord(int v) { return std::clamp(v, kCoordMin, kCoordMax); }

    DemoPanels& m_panels;
    int m_class;
    DemoMacroPlan m_plan;
};

// The rectangle does not take kDeepBlue but whatever colour the panel last held: after Chart at 75
// percent that is the bar's lime.
void GuideBackground(PanelPlayer& play) {
    play.Background(kDeepBlue);
    play.RectPanelColour(0, 0, 320, 180);
}

void GuideLines(PanelPlayer& play, const char* status) {
    play.Text(kDemoSynopsis, 0, 204, 1, colors::kWhite);
    play.Text(std::string(status) + kDemoChannel, 0, 216, 1, colors::kWhite);
    play.Text(kDemoShowTime, 0, 228, 1, colors::kWhite);
}

// Only the second bar follows percent; the texts are fixed. Both bars stand on y 100 and grow
// upward, so 75 percent draws from 100 to 25.
void PlayChart(PanelPlayer& play, int percent) {
    const ChartBar bar = ChartBarOf(percent, 100);
    play.Erase();
    play.Rect(50, 100, 100, 0, colors::kBlue);
    play.Text("84.23 GB", 45, 104, 2, colors::kWhite);
    play.Text("Capacity", 45, 116, 1, colors::kWhite);
    play.Rect(140, 100, 190, 100 - bar.height, bar.color);
    // Repeats the bar just drawn, from the values still in the panel.
    play.PressRect();
    play.Text("4.22 GB", 135, 104, 2, colors::kWhite);
    play.Text("Remaining", 135, 116, 1, colors::kWhite);
    play.Text("Est 12.33 Hours Remaining", 25, 132, 2, colors::kWhite);
}

// The captions are centred in bands 91 pixels wide, one left of the first bar (0 to 91) and one
// right of the second (from 227). At 75 percent the bar is 135 high and its top is at y 45.
void PlayChartLandscape(PanelPlayer& play, int percent) {
    const ChartBar bar = ChartBarOf(percent, 180);
    play.Erase();
    play.Rect(91, 180, 141, 0, colors::kBlue);
    play.CText("84.23 GB", 0, 94, 2, colors::kWhite, 91);
    play.CText("Capacity", 0, 106, 1, colors::kWhite, 91);
    play.Rect(177, 180, 227, 180 - bar.height, bar.color);
    play.CText("4.22 GB", 227, 94, 2, colors::kWhite, 91);
    play.CText("Remaining", 227, 106, 1, colors::kWhite, 91);
    play.CText("Est 12.3 Hours Remaining", 0, 184, 3, colors::kWhite, 320);
}

} // namespace

std::optional<DemoMacro> DemoMacroNamed(std::string_view name) {
    for (const auto& [text, macro] : kMacroNames)
        if (text == name)
            return macro;
    return std::nullopt;
}

std::string_view DemoMacroName(DemoMacro macro) {
    for (const auto& [text, m] : kMacroNames)
        if (m == macro)
            return text;
    return {};
}

DemoMacroPlan DemoMacroCommands(DemoMacro macro, DemoPanels& panels, int percent, int deviceClass) {
    PanelPlayer play(panels, deviceClass);
    switch (macro) {
    case DemoMacro::PowerOff:
        for (CommandBytes& command : PowerOffCommands())
            play.Add(std::move(command));
        break;
    case DemoMacro::Pending:
        play.Erase();
        GuideBackground(play);
        play.Magnification(1, 1);
        play.CText(kDemoTitle, 0, 184, 3, colors::kYellow, 320);
        GuideLines(play, "Pending, ");
        break;
    // Neither erases nor sets the magnification, so its texts keep the one the panel already
    // holds.
    case DemoMacro::WhatsNew:
        GuideBackground(play);
        play.Text(kDemoTitle, 0, 184, 3, colors::kYellow);
        GuideLines(play, "Whats New, ");
        break;
    case DemoMacro::SmallRoundRect:
        // Circles of radius 8 centred at x 8 and 231 round off the ends, and the rectangle fills
        // between their centres, giving a shape from 0 to 239.
        play.Circle(8, 8, 8, colors::kBlue);
        play.Circle(8, 231, 8, colors::kBlue);
        play.Rect(8, 0, 231, 16, colors::kBlue);
        break;
    case DemoMacro::LargeRoundRect:
        // Four corner circles, then the middle block and two side strips between the circle
        // centres, which together fill 0 to 239 by 50 to 116.
        for (const auto& [x, y] : {std::pair{8, 58}, {231, 58}, {8, 108}, {231, 108}})
            play.Circle(8, x, y, kGreen);
        play.Rect(8, 50, 231, 116, kGreen);
        play.Rect(0, 58, 8, 108, kGreen);
        play.Rect(231, 58, 239, 108, kGreen);
        break;
    case DemoMacro::BitmapRoundRect:
        // Only recorded in the plan; whoever sends the commands has to do the waiting.
        play.Wait(200);
        play.Rect(0, 0, 239, 70, colors::kBlue);
        // The corner characters must follow the rectangle, which would otherwise paint over them.
        for (CommandBytes& command : BitmapCornerCommands(deviceClass))
            play.Add(std::move(command));
        break;
    case DemoMacro::Chart:
        PlayChart(play, percent);
        break;
    case DemoMacro::ChartLandscape:
        PlayChartLandscape(play, percent);
        break;
    }
    return play.Take();
}

} // namespace q7
