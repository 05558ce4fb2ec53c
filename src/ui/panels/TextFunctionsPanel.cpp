// The "Text Functions" tab: strings "S" and "s", opacity "O", characters "T" and "t",
// font size "F" and the text button "b".
#include "commands/TextCommands.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace q7::ui {
namespace {

using namespace kit;

// Each byte becomes the character with the same code, so 0xE9 turns into U+00E9. The length is
// passed along because a string_view need not end in a zero byte.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QGroupBox* BuildUnformattedStringGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("S", "GroupS", page);
    Form form(group);
    // Default values of the command's own parameter type give the controls their starting
    // contents. The handler builds a new value from the controls and does not use this one.
    const UnformattedStringPanel defaults;
    const PointSpins at = AddPoint(form, group, "GroupS", "Pos x:", "Pos y:", {0, 0});
    auto* font = FontList(ctx, "GroupS_Font", group);
    form.Add("Font:", font);
    auto* proportional = Check("Proportional", "GroupS_Proportional", group);
    form.Add({}, proportional);
    form.NewRow();
    // The magnification may go down to 0 here, while the "t" and "b" groups start at 1.
    auto* magX = Spin("GroupS_MagX", 0, kMagMax, defaults.magX, group);
    auto* magY = Spin("GroupS_MagY", 0, kMagMax, defaults.magY, group);
    form.Add("Mag x:", magX);
    form.Add("Mag y:", magY);
    auto* text = Edit(Latin1(defaults.text), "GroupS_Text", group);
    form.AddWide(text);
    auto* swatch = Swatch(ctx, defaults.color, "GroupS_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Unformatted String", "Button7", group);
    form.Add({}, button);
    // The control pointers and the point's boxes are captured by copy, since the local variables
    // are gone by the time of a click; ctx is held by reference and must outlive the group. What
    // the controls contain is read inside the handler, so each click sends the current entries.
    const auto Button7Click = [=, &ctx] {
        const auto bytes = EightBitText(ctx, text->text());
        // Without a result from the conversion the handler ends here and no command is built or
        // sent.
        if (!bytes)
            return;
        const Point p = at.Value();
        // Filled by position, so the order must follow the fields of the struct. Exchanging x with
        // y, or the two magnifications, would compile and go unnoticed.
        const UnformattedStringPanel panel{p.x,
                                           p.y,
                                           FontNumber(font),
                                           proportional->isChecked(),
                                           swatch->Color(),
                                           magX->value(),
                                           magY->value(),
                                           *bytes};
        SendBuilt(ctx, BuildChecked(&BuildUnformattedString, panel, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button7Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

// The object names here start with "Groups" and those of the group above with "GroupS". They
// differ only in case, and Qt compares object names case-sensitively, so a search has to use the
// exact spelling.
QGroupBox* BuildFormattedStringGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("s", "Groups", page);
    Form form(group);
    const FormattedStringPanel defaults;
    // The position is a column and a row with limits of their own, not the point boxes that the
    // unformatted string uses.
    auto* column = Spin("Groups_ChrX", 0, kColumnMax, defaults.column, group);
    auto* row = Spin("Groups_ChrY", 0, kRowMax, defaults.row, group);
    form.Add("Chr x:", column);
    form.Add("Chr y:", row);
    form.NewRow();
    auto* font = FontList(ctx, "Groups_Font", group);
    form.Add("Font:", font);
    auto* proportional = Check("Prop", "Groups_Prop", group);
    form.Add({}, proportional);
    auto* text = Edit(Latin1(defaults.text), "Groups_Text", group);
    form.AddWide(text);
    auto* swatch = Swatch(ctx, defaults.color, "Groups_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Formatted String", "Button9", group);
    form.Add({}, button);
    const auto Button9Click = [=, &ctx] {
        const auto bytes = EightBitText(ctx, text->text());
        if (!bytes)
            return;
        // This builder needs no device class, and its result goes straight to ctx.Send instead of
        // through BuildChecked and SendBuilt.
        ctx.Send(BuildFormattedString({column->value(), row->value(), FontNumber(font),
                                       proportional->isChecked(), swatch->Color(), *bytes}));
    };
    ctx.OnClick(button, Button9Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildOpacityGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("O - Opaque Transparent Text", "GroupO", page);
    Form form(group);
    // Side by side, as the state of "b - Button": the page's columns stay within a low window.
    auto* state = new RadioBox("State", "GroupO_State", {"Transparent", "Opaque"}, 0, group, 2);
    form.Add({}, state);
    auto* button = Button("Set", "Button91", group);
    form.Add({}, button);
    const auto Button91Click = [&ctx, state] {
        // Index 1 is the second caption, "Opaque"; any other index gives transparent. Reordering
        // the captions of the radio box would require changing this test as well.
        ctx.Send(
            BuildOpacity(state->ItemIndex() == 1 ? TextOpacity::Opaque : TextOpacity::Transparent));
    };
    ctx.OnClick(button, Button91Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildFormattedCharGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("T", "GroupT", page);
    Form form(group);
    const FormattedCharPanel defaults;
    auto* character = Edit(Latin1(defaults.character), "GroupT_Char", group);
    // Keeps the field to a single character, so the handler can convert the whole text without
    // picking out the first one. The field can still be empty.
    character->setMaxLength(1);
    character->setMaximumWidth(40);
    form.Add({}, character);
    form.NewRow();
    // Column and row start at a fixed 0; only the character and the color come from the defaults.
    auto* column = Spin("GroupT_PosX", 0, kColumnMax, 0, group);
    auto* row = Spin("GroupT_PosY", 0, kRowMax, 0, group);
    form.Add("Pos x:", column);
    form.Add("Pos y:", row);
    form.NewRow();
    auto* swatch = Swatch(ctx, defaults.color, "GroupT_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Formatted Char", "Button59", group);
    form.Add({}, button);
    const auto Button59Click = [=, &ctx] {
        const auto bytes = EightBitText(ctx, character->text());
        if (!bytes)
            return;
        // The braces fill the parameters by position, with the character first and the color last;
        // column and row are both integers and could be swapped without an error.
        SendBuilt(ctx,
                  BuildFormattedChar({*bytes, column->value(), row->value(), swatch->Color()}));
    };
    ctx.OnClick(button, Button59Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildUnformattedCharGroup(PanelContext& ctx, QWidget* page) {
    // Names with "Groupt" belong to this group and those with "GroupT" to the formatted character;
    // only the case of the last letter tells them apart.
    auto* group = Group("t", "Groupt", page);
    Form form(group);
    const UnformattedCharPanel defaults;
    // No length limit is set on this field, unlike the one for "T", so it may hold several
    // characters and the handler has to pick out the first.
    auto* character = Edit(Latin1(defaults.character), "Groupt_Char", group);
    character->setMaximumWidth(60);
    form.Add({}, character);
    const PointSpins at = AddPoint(form, group, "Groupt", "Pos x:", "Pos y:", {0, 0});
    auto* magX = Spin("Groupt_MagX", 1, kMagMax, defaults.magX, group);
    auto* magY = Spin("Groupt_MagY", 1, kMagMax, defaults.magY, group);
    form.Add("Mag x:", magX);
    form.Add("Mag y:", magY);
    form.NewRow();
    auto* swatch = Swatch(ctx, defaults.color, "Groupt_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Unformatted Char", "Button101", group);
    form.Add({}, button);
    const auto Button101Click = [=, &ctx] {
        // Only the first character goes out, so only it needs an 8-bit code.
        const QString text = character->text();
        // A character beyond U+FFFF takes two QChars, the first a high surrogate; both are kept so
        // that the conversion sees the whole character and not half of it. "AB" gives length 1 and
        // thus "A". For empty text front() is not called, and left(1) is simply empty.
        const qsizetype firstLength = !text.isEmpty() && text.front().isHighSurrogate() ? 2 : 1;
        const auto bytes = EightBitText(ctx, text.left(firstLength));
        if (!bytes)
            return;
        const Point p = at.Value();
        // The field order differs from the string command: here the character comes first and the
        // color stands before the magnifications.
        SendBuilt(ctx, BuildUnformattedChar(
                           {*bytes, p.x, p.y, swatch->Color(), magX->value(), magY->value()},
                           ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button101Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildFontSizeGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("F", "GroupF", page);
    Form form(group);
    auto* font = FontList(ctx, "GroupF_Font", group);
    form.Add("Font:", font);
    auto* button = Button("Set Font Size", "Button40", group);
    form.Add({}, button);
    // Only the number of the font chosen at the click is sent; the command needs neither text nor
    // device class.
    const auto Button40Click = [&ctx, font] { ctx.Send(BuildFontSize(FontNumber(font))); };
    ctx.OnClick(button, Button40Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildTextButtonGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("b - Button", "Groupb_Button", page);
    Form form(group);
    const TextButtonPanel defaults;
    // One prefix for all the object names of the group, including those that AddPoint makes, so
    // they stay consistent if it is changed.
    const QString prefix = "Groupb_Button";
    // Index 0, "Down", is selected at the start, and the last argument puts the two choices side
    // by side.
    auto* state = new RadioBox("State", prefix + "_State", {"Down", "Up"}, 0, group, 2);
    form.AddWide(state);
    const PointSpins at = AddPoint(form, group, prefix, "Pos x:", "Pos y:", {0, 0});
    auto* buttonColor = Swatch(ctx, defaults.buttonColor, prefix + "_ButtonColor", group);
    auto* textColor = Swatch(ctx, defaults.textColor, prefix + "_TextColor", group);
    form.Add("Button Color:", buttonColor);
    form.Add("Text Color:", textColor);
    form.NewRow();
    auto* font = FontList(ctx, prefix + "_Font", group);
    form.Add("Font:", font);
    form.NewRow();
    auto* magX = Spin(prefix + "_MagX", 1, kMagMax, defaults.magX, group);
    auto* magY = Spin(prefix + "_MagY", 1, kMagMax, defaults.magY, group);
    form.Add("Mag x:", magX);
    form.Add("Mag y:", magY);
    form.NewRow();
    auto* caption = Edit(Latin1(defaults.caption), prefix + "_Caption", group);
    form.Add("Caption:", caption);
    auto* button = Button("Button", "Button64", group);
    form.Add({}, button);
    const auto Button64Click = [=, &ctx] {
        const auto bytes = EightBitText(ctx, caption->text());
        if (!bytes)
            return;
        const Point p = at.Value();
        // Follows the order of the captions above: index 1 is "Up", any other index counts as
        // "Down".
        const ButtonState s = state->ItemIndex() == 1 ? ButtonState::Up : ButtonState::Down;
        // The font stands between the two colors in this struct. Both colors come from the same
        // kind of swatch, so mixing them up would compile and merely exchange button and text
        // color.
        const TextButtonPanel panel{s,
                                    p.x,
                                    p.y,
                                    buttonColor->Color(),
                                    FontNumber(font),
                                    textColor->Color(),
                                    magX->value(),
                                    magY->value(),
                                    *bytes};
        SendBuilt(ctx, BuildChecked(&BuildTextButton, panel, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button64Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

} // namespace

// The group builders create and connect the controls; their places on the page are decided here.
// Within a column the groups follow the order of the calls, and Finish comes after the last one
// has been added.
void BuildTextFunctionsTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildUnformattedStringGroup(ctx, page));
    columns.Add(0, BuildFormattedStringGroup(ctx, page));
    columns.Add(0, BuildTextButtonGroup(ctx, page));
    columns.Add(1, BuildOpacityGroup(ctx, page));
    columns.Add(1, BuildFormattedCharGroup(ctx, page));
    columns.Add(1, BuildUnformattedCharGroup(ctx, page));
    columns.Add(1, BuildFontSizeGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
