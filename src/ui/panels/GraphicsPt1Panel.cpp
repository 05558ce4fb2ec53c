// The "Graphics Pt1" tab: bitmapped characters "A" and "D", circle, triangle, picture
// upload and line.
#include "commands/GlyphSamples.h"
#include "commands/GraphicsCommands.h"
#include "pictures/PictureUpload.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace q7::ui {
namespace {

using namespace kit;

// Builds six group boxes and wires their buttons to drawing commands. Each builder creates its
// controls, lets the click handler capture pointers to them and a reference to the context, and
// returns the box for BuildGraphicsPt1Tab to place. On a click the handler gathers the current
// values, passes them with the current device class to a command builder, and gives the result to
// SendBuilt. The picture group takes a longer path: it draws into the context's simulated panel
// and builds its command from there. Since the handlers keep a reference, the context must outlive
// the page's widgets.
QStringList SampleNames(int group) {
    QStringList names;
    // Data and length are passed together, so the conversion does not depend on a terminating zero
    // after the name.
    for (auto name : GlyphSampleNames(group))
        names << QString::fromLatin1(name.data(), static_cast<int>(name.size()));
    return names;
}

// The group selectors exist only on classes 1 and 2; elsewhere they are hidden and
// held at 0, so no group travels and glyphs are 8 x 8.
void RegisterGroupSelector(PanelContext& ctx, QLabel* label, QSpinBox* spin) {
    ctx.RegisterVisibility(Visible::Class1Or2, label);
    // The reset goes through the spin box, so leaving a non-zero group emits valueChanged and the
    // handlers connected in the builders also restore the character limit of group 0. If the value
    // is already 0, Qt emits nothing and nothing needs restoring.
    ctx.RegisterVisibility(Visible::Class1Or2, spin, [spin] { spin->setValue(0); });
}

// The group number drives both the sample list and the character limit. A sample is only a way to
// fill the text field: the command is built from that text, not from the chosen radio entry.
QGroupBox* BuildAddCharGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("A", "GroupA", page);
    Form form(group);
    // The start value 0 has to match the GlyphCharMax(0) and SampleNames(0) used below, because
    // the valueChanged handler is connected later and does not run for the initial value.
    auto* grp = Spin("SpinEdit132", 0, kGlyphGroupMax, 0, group);
    auto* character = Spin("GroupA_Char", 0, GlyphCharMax(0), 1, group);
    RegisterGroupSelector(ctx, form.Add("Grp", grp), grp);
    form.Add("Char", character);
    auto* samples = new RadioBox("Samples", "RadioGroup14", SampleNames(0), -1, group, 4);
    form.AddWide(samples);
    auto* glyph = Edit({}, "GroupA_Glyph", group);
    form.AddWide(glyph);
    auto* button = Button("Add bitmapped Char", "Button92", group);
    form.AddWide(button);

    // SpinEdit132Change: new sample entries (none chosen, the text kept) and the
    // character limit of the group.
    QObject::connect(grp, &QSpinBox::valueChanged, group, [samples, character](int g) {
        samples->SetItems(SampleNames(g));
        // Qt pulls the current value down when the new maximum is lower, so switching the group
        // can also change the character number.
        character->setMaximum(GlyphCharMax(g));
    });
    // RadioGroup14Click.
    samples->OnClicked([grp, glyph](int entry) {
        // The group is read at the moment of the click, so the entry index is looked up in the
        // same group whose names are on display.
        glyph->setText(QString::fromStdString(GlyphSampleText(grp->value(), entry)));
    });
    const auto Button92Click = [&ctx, grp, character, glyph] {
        // The text is taken as it stands in the field, whether it came from a sample or was typed
        // or edited afterwards.
        SendBuilt(ctx, BuildAddChar({grp->value(), character->value(), glyph->text().toStdString()},
                                    ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button92Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

// The group and character boxes here are not linked to those of the "A" group. To draw a character
// added there, the same numbers have to be entered again.
QGroupBox* BuildDrawCharGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("D", "GroupD", page);
    Form form(group);
    auto* grp = Spin("SpinEdit133", 0, kGlyphGroupMax, 0, group);
    auto* character = Spin("GroupD_Char", 0, GlyphCharMax(0), 1, group);
    RegisterGroupSelector(ctx, form.Add("Group", grp), grp);
    form.Add("Char", character);
    const PointSpins at = AddPoint(form, group, "GroupD", "Start x:", "Start y:", {44, 74});
    auto* swatch = Swatch(ctx, colors::kWhite, "GroupD_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Display bm char", "Button93", group);
    form.Add({}, button);
    // SpinEdit133Change: this panel's own group sets its character limit.
    QObject::connect(grp, &QSpinBox::valueChanged, group,
                     [character](int g) { character->setMaximum(GlyphCharMax(g)); });
    const auto Button93Click = [&ctx, grp, character, at, swatch] {
        // The values are matched to the members by position. Group and character are both plain
        // ints, so swapping them would still compile and select the wrong glyph.
        const DrawCharPanel p{grp->value(), character->value(), at.Value(), swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildDrawChar, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button93Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildCircleGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("C", "GroupC", page);
    Form form(group);
    const PointSpins centre = AddPoint(form, group, "GroupC", "Start x:", "Start y:", {0, 0});
    // The lower bound of 1 keeps a zero radius from being entered. The range does not depend on
    // the centre: with the initial centre 0, 0 and radius 8, the circle's left edge lies at x =
    // -8.
    auto* radius = Spin("GroupC_Radius", 1, kCoordMax, 8, group);
    form.Add("Radius:", radius);
    auto* swatch = Swatch(ctx, colors::kBlue, "GroupC_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Circle", "Button37", group);
    form.AddWide(button);
    const auto Button37Click = [&ctx, centre, radius, swatch] {
        // CirclePanel takes the centre as two separate numbers, so the point is read once and
        // split.
        const Point c = centre.Value();
        const CirclePanel p{c.x, c.y, radius->value(), swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildCircle, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button37Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildTriangleGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("G", "GroupG", page);
    Form form(group);
    // The starting values come from a default-constructed panel struct, so changing the struct's
    // defaults also changes what the tab first shows.
    const TrianglePanel defaults;
    const PointSpins p1 = AddPoint(form, group, "GroupG", "x1:", "y1:", defaults.p1);
    const PointSpins p2 = AddPoint(form, group, "GroupG", "x2:", "y2:", defaults.p2);
    const PointSpins p3 = AddPoint(form, group, "GroupG", "x3:", "y3:", defaults.p3);
    auto* swatch = Swatch(ctx, defaults.color, "GroupG_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Draw Triangle", "Button52", group);
    form.Add({}, button);
    const auto Button52Click = [&ctx, p1, p2, p3, swatch] {
        // All three corners have the same type, so only their order here ties each pair of boxes
        // to p1, p2 or p3.
        const TrianglePanel p{p1.Value(), p2.Value(), p3.Value(), swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildTriangle, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button52Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

// Button13Click: the picture is drawn into the simulated panel first, then the
// rectangle is read back from it and sent, so the bytes are what the panel shows.
void Button13Click(PanelContext& ctx, ImageRectangle rect) {
    const auto path = ctx.GetPrompts().OpenFile("Open", PictureFileFilters(), ctx.PicturesFolder());
    // No path, or an empty one, ends the handler before anything is drawn or sent.
    if (!path || path->empty())
        return;
    // Read once, after the file dialog, so that the trial build and the command finally sent are
    // made for the same class.
    const int deviceClass = ctx.DeviceClass();
    // A trial build against a blank panel. Only its messages are used and its command is dropped,
    // so a bad rectangle is reported before the real simulated panel is changed.
    const auto refused = [&ctx, deviceClass](const ImageRectangle& r) {
        BuiltCommand check = BuildImageCommand(SimPanel{}, r, deviceClass);
        for (const std::string& message : check.messages)
            ctx.GetPrompts().Message(message);
        return !check.messages.empty();
    };
    if (IsImageSetPath(*path)) {
        const std::optional<Picture> image = ctx.ChooseImageSetImage(*path);
        if (!image)
            return;
        // The image's own size replaces the entered one before the check, so the check and the
        // read-back cover exactly what is placed. With 100 x 100 entered and a 64 x 48 image, the
        // rectangle becomes 64 x 48. The parameter is a copy, so the spin boxes keep their values.
        rect.width = image->width;
        rect.height = image->height;
        if (refused(rect))
            return;
        PlacePicture(ctx.Panel(), *image, rect.x, rect.y);
    } else {
        // Here the entered size counts, so the rectangle can be checked before the file is loaded
        // at all.
        if (refused(rect))
            return;
        Result<Picture> picture = ctx.Pictures().Load(*path);
        // A failed load shows its message and leaves the simulated panel as it was.
        if (!picture) {
            ctx.GetPrompts().Message(picture.Message());
            return;
        }
        // The picture is fitted to the entered width and height, unlike an image from a set, which
        // keeps its own size.
        StretchPicture(ctx.Panel(), *picture, rect);
    }
    // This uses the rectangle and class that passed the trial build; what differs is the panel,
    // which now holds the picture.
    SendBuilt(ctx, BuildImageCommand(ctx.Panel(), rect, deviceClass));
}

QGroupBox* BuildImageGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("I - Send Image from PC file", "GroupI", page);
    Form form(group);
    const ImageRectangle defaults;
    auto* x = Spin("GroupI_X", 0, kCoordMax, defaults.x, group);
    auto* y = Spin("GroupI_Y", 0, kCoordMax, defaults.y, group);
    form.Add("x", x);
    form.Add("y", y);
    form.NewRow();
    auto* width = Spin("GroupI_Width", 1, kCoordMax, defaults.width, group);
    auto* height = Spin("GroupI_Height", 1, kCoordMax, defaults.height, group);
    form.Add("Width", width);
    form.Add("Height", height);
    auto* note = new QLabel("W + H ignored for VXI images", group);
    note->setObjectName("GroupI_Note");
    form.AddWide(note);
    auto* button = Button("Image", "Button13", group);
    form.AddWide(button);
    // The four values are read when the button is clicked, and Button13Click gets them as its own
    // copy. Changes made to the boxes afterwards do not affect a picture already under way.
    ctx.OnClick(button, [&ctx, x, y, width, height] {
        Button13Click(ctx, {x->value(), y->value(), width->value(), height->value()});
    });
    ctx.RegisterRole(ShellRole::ImageButton, button);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildLineGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("L", "GroupL", page);
    Form form(group);
    const LinePanel defaults;
    const PointSpins start =
        AddPoint(form, group, "GroupL", "Start x:", "Start y:", defaults.start);
    const PointSpins end = AddPoint(form, group, "GroupL", "End x:", "End y:", defaults.end);
    auto* swatch = Swatch(ctx, defaults.color, "GroupL_Color", group);
    form.Add({}, swatch);
    auto* button = Button("Draw Line", "Button33", group);
    form.Add({}, button);
    const auto Button33Click = [&ctx, start, end, swatch] {
        // Start and end share one type, so swapping them would compile and reverse the line's
        // direction.
        const LinePanel p{start.Value(), end.Value(), swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildLine, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button33Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

} // namespace

// The builder calls create the widgets as well as placing them. Qt's default tab order follows
// creation order, so rearranging these lines can change keyboard navigation as well as the layout.
// Finish comes after the last Add.
void BuildGraphicsPt1Tab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildAddCharGroup(ctx, page));
    columns.Add(0, BuildDrawCharGroup(ctx, page));
    columns.Add(1, BuildCircleGroup(ctx, page));
    columns.Add(1, BuildTriangleGroup(ctx, page));
    columns.Add(0, BuildImageGroup(ctx, page));
    columns.Add(1, BuildLineGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
