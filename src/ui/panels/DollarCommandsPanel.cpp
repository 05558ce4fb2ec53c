// The "$ Commands" tab: the floating pointer "$P", "$M", "$C", a bare "$" and "$V".
#include "commands/PeripheralCommands.h"
#include "commands/ReplyLines.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace q7::ui {
namespace {

using namespace kit;

QGroupBox* BuildPointerAppearanceGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("$P Floating Point", "GroupDollarP", page);
    auto* layout = Tight(new QVBoxLayout(group));
    auto* row = new QHBoxLayout;
    // Left to right as they go on the wire.
    auto* mode = new RadioBox("Mode", "GroupDollarP_Mode", {"Hide", "Show"}, 0, group);
    auto* appearance =
        new RadioBox("Appearance", "GroupDollarP_Appearance", {"Outline", "Solid"}, 0, group);
    auto* size = new RadioBox("Size", "GroupDollarP_Size", {"Small", "Large"}, 0, group);
    row->addWidget(mode);
    row->addWidget(appearance);
    row->addWidget(size);
    layout->addLayout(row);
    // The group already has its vertical layout, and a Qt widget can have only one, so the form
    // gets a widget of its own below the row.
    auto* bottom = new QWidget(group);
    Form form(bottom);
    auto* swatch = Swatch(ctx, colors::kTeal, "GroupDollarP_Color", bottom);
    form.Add("Color:", swatch);
    auto* button = Button("Set", "Button82", bottom);
    form.Add({}, button);
    layout->addWidget(bottom);
    // The handler copies the widget pointers but holds ctx by reference, so ctx must outlive the
    // page. The values are read at the click: Show, Solid and Small give 1, 1, 0 and then the
    // swatch's colour.
    const auto Button82Click = [&ctx, mode, appearance, size, swatch] {
        ctx.Send(BuildPointerAppearance(
            {mode->ItemIndex(), appearance->ItemIndex(), size->ItemIndex(), swatch->Color()}));
    };
    ctx.OnClick(button, Button82Click);
    return group;
}

QGroupBox* BuildMovePointerGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("$M - Move Floating Pointer", "GroupDollarM", page);
    Form form(group);
    const PointSpins at = AddPoint(form, group, "GroupDollarM", "x:", "y:", {0, 0});
    auto* button = Button("Move", "Button83", group);
    form.AddWide(button);
    // The copied PointSpins still refers to the live spins, so Value() gives what they show at the
    // click. The device class is also asked for then, not when the tab is built.
    const auto Button83Click = [&ctx, at] {
        const Point p = at.Value();
        SendBuilt(ctx,
                  BuildChecked(&BuildMovePointer, MovePointerPanel{p.x, p.y}, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button83Click);
    return group;
}

QGroupBox* BuildPointerCoordinatesGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("$C - Send Floating Coordinates", "GroupDollarC", page);
    Form form(group);
    auto* button = Button("Send", "Button84", group);
    form.Add({}, button);
    const auto Button84Click = [&ctx] {
        // The usual outcome is switched off because this handler writes its own line from the
        // reply. A refused send returns before that, as it has no reply to show.
        const Transaction t = ctx.Send(BuildPointerCoordinates(), {.showOutcome = false});
        if (t.Refused())
            return;
        // With no module asked there is nothing to decode: the line says why.
        ctx.LogLine(t.moduleAsked ? PointerCoordinatesLine(t.reply) : Decoderesp(t));
    };
    ctx.OnClick(button, Button84Click);
    return group;
}

// Neither button reads a field, so their commands take no arguments and the two can share a plain
// box without a caption.
QWidget* BuildLoneButtons(PanelContext& ctx, QWidget* page) {
    auto* box = new QWidget(page);
    box->setObjectName("DollarButtons");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* dollar = Button("Send a $", "Button85", box);
    auto* vsync = Button("$V - Vsync Lock", "Button86", box);
    row->addWidget(dollar);
    row->addWidget(vsync);
    const auto Button85Click = [&ctx] { ctx.Send(BuildBareDollar()); };
    ctx.OnClick(dollar, Button85Click);
    const auto Button86Click = [&ctx] { ctx.Send(BuildVsyncLock()); };
    ctx.OnClick(vsync, Button86Click);
    return box;
}

} // namespace

// The groups stand in each column in the order they are added, and Finish comes after the last of
// them. No visibility rule is registered here, unlike on the Fat and General tabs, so nothing on
// this tab is hidden by module.
void BuildDollarCommandsTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildPointerAppearanceGroup(ctx, page));
    columns.Add(0, BuildLoneButtons(ctx, page));
    columns.Add(1, BuildMovePointerGroup(ctx, page));
    columns.Add(1, BuildPointerCoordinatesGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
