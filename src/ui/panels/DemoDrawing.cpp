/*
 * Draws the demonstration screens by filling in command panels and clicking their buttons. Each
 * LCD_ function finds its controls by object name, sets them and presses last, because the click
 * sends what the controls hold at that moment. The click handlers string these calls into whole
 * screens, where later shapes are drawn over earlier ones. Some handlers also send ready-made
 * command bytes through the context, which leaves the panel fields as they were.
 */
#include "ui/panels/DemoDrawing.h"

#include "commands/NamedColors.h"
#include "diagnostics/DemoMacros.h"
#include "ui/ColorSwatch.h"
#include "ui/panels/PanelKit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace q7::ui {
namespace {

// The runner sends the same screens from DemoMacroCommands, with the same texts.
constexpr const char* kTitle = kDemoTitle;
constexpr const char* kSynopsis = kDemoSynopsis;
constexpr const char* kChannel = kDemoChannel;
constexpr const char* kShowTime = kDemoShowTime;

constexpr PcColor kDeepBlue{0x00, 0x40, 0x80};
constexpr PcColor kGreen{0x2D, 0x62, 0x15};

// Spins bound values themselves: a value outside the spin's range is brought into it.
void SetSpin(PanelContext& ctx, const char* name, int value) {
    // A control that is not found is skipped without a message, here and in the two helpers below.
    if (auto* spin = kit::Find<QSpinBox>(ctx, name))
        spin->setValue(value);
}

void SetSwatch(PanelContext& ctx, const char* name, PcColor color) {
    if (auto* swatch = kit::Find<ColorSwatch>(ctx, name))
        swatch->SetColor(color);
}

void Press(PanelContext& ctx, const char* name) {
    // click() does nothing while a button is disabled, so no command goes out then.
    if (auto* button = kit::Find<QAbstractButton>(ctx, name))
        button->click();
}

void SendDirect(PanelContext& ctx, const CommandBytes& command) {
    ctx.Send(command, SendOptions{});
}

// Leaves the panel's colour alone, so the rectangle takes whatever Groupr_Color holds. LCD_Rect
// sets that colour first; GuideBackground relies on the one already there.
void RectWithPanelColour(PanelContext& ctx, int x1, int y1, int x2, int y2) {
    SetSpin(ctx, "Groupr_StartX", x1);
    SetSpin(ctx, "Groupr_StartY", y1);
    SetSpin(ctx, "Groupr_EndX", x2);
    SetSpin(ctx, "Groupr_EndY", y2);
    Press(ctx, "Button34");
}

// Steps 2 and 3 of the programme guide screens: the background and the picture area.
void GuideBackground(PanelContext& ctx) {
    SetSwatch(ctx, "GroupB_Color", kDeepBlue);
    Press(ctx, "BitBtn2");
    RectWithPanelColour(ctx, 0, 0, 320, 180);
}

void GuideLines(PanelContext& ctx, const char* status) {
    LCD_Text(ctx, kSynopsis, 0, 204, 1, colors::kWhite);
    LCD_Text(ctx, std::string(status) + kChannel, 0, 216, 1, colors::kWhite);
    LCD_Text(ctx, kShowTime, 0, 228, 1, colors::kWhite);
}

} // namespace

void LCD_Erase(PanelContext& ctx) {
    Press(ctx, "Button8");
}

void LCD_Text(PanelContext& ctx, const std::string& text, int x, int y, int font, PcColor color) {
    SetSpin(ctx, "GroupS_PosX", x);
    SetSpin(ctx, "GroupS_PosY", y);
    // The font number is an index into the list. std::clamp needs an upper bound no lower than 0,
    // hence the check for an empty list; with four entries, font 9 becomes 3.
    if (auto* fonts = kit::Find<QComboBox>(ctx, "GroupS_Font"); fonts && fonts->count() > 0)
        fonts->setCurrentIndex(std::clamp(font, 0, fonts->count() - 1));
    SetSwatch(ctx, "GroupS_Color", color);
    // Latin-1 turns each byte into the character of the same code, so the text keeps its length in
    // the field.
    if (auto* edit = kit::Find<QLineEdit>(ctx, "GroupS_Text"))
        edit->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    Press(ctx, "Button7");
}

void LCD_CText(PanelContext& ctx, const std::string& text, int x, int y, int font, PcColor color,
               int width) {
    LCD_Text(ctx, text, CentredTextX(text, x, font, width), y, font, color);
}

void LCD_Circle(PanelContext& ctx, int radius, int x, int y, PcColor color) {
    SetSpin(ctx, "GroupC_Radius", radius);
    SetSpin(ctx, "GroupC_StartX", x);
    SetSpin(ctx, "GroupC_StartY", y);
    SetSwatch(ctx, "GroupC_Color", color);
    Press(ctx, "Button37");
}

void LCD_Rect(PanelContext& ctx, int x1, int y1, int x2, int y2, PcColor color) {
    SetSwatch(ctx, "Groupr_Color", color);
    RectWithPanelColour(ctx, x1, y1, x2, y2);
}

void Button36Click(PanelContext& ctx) {
    for (const CommandBytes& command : PowerOffCommands())
        SendDirect(ctx, command);
}

void Button35Click(PanelContext& ctx) {
    LCD_Erase(ctx);
    GuideBackground(ctx);
    // The text calls below do not touch these two fields, so values left from an earlier use would
    // go out with the title and the guide lines.
    SetSpin(ctx, "GroupS_MagX", 1);
    SetSpin(ctx, "GroupS_MagY", 1);
    LCD_CText(ctx, kTitle, 0, 184, 3, colors::kYellow, 320);
    GuideLines(ctx, "Pending, ");
}

void Button42Click(PanelContext& ctx) {
    GuideBackground(ctx);
    LCD_Text(ctx, kTitle, 0, 184, 3, colors::kYellow);
    GuideLines(ctx, "Whats New, ");
}

void Button38Click(PanelContext& ctx) {
    // Radius 8 around x 8 and x 231 reaches out to 0 and 239, and around y 8 it spans 0 to 16, the
    // height of the rectangle. Together they make a bar with round ends.
    LCD_Circle(ctx, 8, 8, 8, colors::kBlue);
    LCD_Circle(ctx, 8, 231, 8, colors::kBlue);
    LCD_Rect(ctx, 8, 0, 231, 16, colors::kBlue);
}

void Button39Click(PanelContext& ctx) {
    // The circles are the corners of a box from 0,50 to 239,116, each centred 8 inside it. The
    // first rectangle fills the full height between the centres, and the other two fill the side
    // strips from y 58 to 108.
    for (const auto& [x, y] : {std::pair{8, 58}, {231, 58}, {8, 108}, {231, 108}})
        LCD_Circle(ctx, 8, x, y, kGreen);
    LCD_Rect(ctx, 8, 50, 231, 116, kGreen);
    LCD_Rect(ctx, 0, 58, 8, 108, kGreen);
    LCD_Rect(ctx, 231, 58, 239, 108, kGreen);
}

void Button41Click(PanelContext& ctx) {
    ctx.GetEngine().WaitWithEvents(200);
    LCD_Rect(ctx, 0, 0, 239, 70, colors::kBlue);
    for (const CommandBytes& command : BitmapCornerCommands(ctx.DeviceClass()))
        SendDirect(ctx, command);
}

void ChartClick(PanelContext& ctx, int percent) {
    // The bar stands on y 100 and grows upward: a height of 30 gives a rectangle from y 100 to y
    // 70. The 100 passed here equals the height of the blue bar beside it.
    const ChartBar bar = ChartBarOf(percent, 100);
    LCD_Erase(ctx);
    LCD_Rect(ctx, 50, 100, 100, 0, colors::kBlue);
    LCD_Text(ctx, "84.23 GB", 45, 104, 2, colors::kWhite);
    LCD_Text(ctx, "Capacity", 45, 116, 1, colors::kWhite);
    LCD_Rect(ctx, 140, 100, 190, 100 - bar.height, bar.color);
    // The panel still holds the bar's corners and colour, so this sends the same rectangle once
    // more.
    Press(ctx, "Button34");
    LCD_Text(ctx, "4.22 GB", 135, 104, 2, colors::kWhite);
    LCD_Text(ctx, "Remaining", 135, 116, 1, colors::kWhite);
    LCD_Text(ctx, "Est 12.33 Hours Remaining", 25, 132, 2, colors::kWhite);
}

void Button43Click(PanelContext& ctx, int percent) {
    const ChartBar bar = ChartBarOf(percent, 180);
    LCD_Erase(ctx);
    LCD_Rect(ctx, 91, 180, 141, 0, colors::kBlue);
    // The labels are centred in spans 91 wide on the outer sides of the bars: 0 to 91 left of the
    // blue one, and 227 to 318 right of the other.
    LCD_CText(ctx, "84.23 GB", 0, 94, 2, colors::kWhite, 91);
    LCD_CText(ctx, "Capacity", 0, 106, 1, colors::kWhite, 91);
    LCD_Rect(ctx, 177, 180, 227, 180 - bar.height, bar.color);
    LCD_CText(ctx, "4.22 GB", 227, 94, 2, colors::kWhite, 91);
    LCD_CText(ctx, "Remaining", 227, 106, 1, colors::kWhite, 91);
    LCD_CText(ctx, "Est 12.3 Hours Remaining", 0, 184, 3, colors::kWhite, 320);
}

void bttrirectcirClick(PanelContext& ctx, int a, int b) {
    // All three or none: a refused shape names its field, and the others are not sent
    // either (a cut coordinate would draw somewhere else).
    const std::vector<BuiltCommand> shapes = TriangleRectCircleCommands(a, b, ctx.DeviceClass());
    for (const BuiltCommand& shape : shapes)
        if (!shape.Sends()) {
            // Only the first refused shape is reported; the loop ends here.
            kit::SendBuilt(ctx, shape);
            return;
        }
    for (const BuiltCommand& shape : shapes)
        SendDirect(ctx, shape.bytes);
}

} // namespace q7::ui
