// The "Touch" tab: get touch "o", detect region "u", wait for touch "w". The three
// buttons start disabled; the "Touch on" toggle enables them.
#include "commands/PeripheralCommands.h"
#include "commands/ReplyLines.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QPushButton>
#include <QSpinBox>

namespace q7::ui {
namespace {

using namespace kit;

// Builds three boxes whose buttons all come from TouchButton, which disables each one and
// registers it under the shell's TouchButton role, so that they can be switched as a set.
// Disabling comes before registering, so nothing done to a button through its role is undone here.
// Each click handler reads its fields at that moment and sends one command; only the get-touch
// handler goes on to use the returned Transaction, to log a line of its own.
QPushButton* TouchButton(PanelContext& ctx, const QString& caption, const char* name,
                         QWidget* parent) {
    auto* button = Button(caption, name, parent);
    button->setEnabled(false);
    ctx.RegisterRole(ShellRole::TouchButton, button);
    return button;
}

QGroupBox* BuildGetTouchGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("o - Get Touch", "Groupo_GetTouch", page);
    Form form(group);
    QStringList modes;
    for (auto entry : kTouchModeEntries)
        modes << QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size()));
    // The captions are taken from kTouchModeEntries in order, so the selected index is a position
    // in that table. BuildGetTouch receives the index unchanged and depends on the two staying in
    // step.
    auto* mode = new RadioBox("Mode:-", "Groupo_GetTouch_Mode", modes, 0, group);
    form.AddWide(mode);
    auto* button = TouchButton(ctx, "Get Touch", "Button30", group);
    form.AddWide(button);
    const auto Button30Click = [&ctx, mode] {
        // The usual outcome display is switched off because this handler writes the log line
        // itself. A refused transaction returns early and logs nothing here.
        const Transaction t = ctx.Send(BuildGetTouch(mode->ItemIndex()), {.showOutcome = false});
        if (t.Refused())
            return;
        // With no module asked there is nothing to decode: the line says why.
        ctx.LogLine(t.moduleAsked ? TouchReplyLine(t.reply) : Decoderesp(t));
    };
    ctx.OnClick(button, Button30Click);
    return group;
}

QGroupBox* BuildDetectRegionGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("u Detect Region", "Groupu_DetectRegion", page);
    Form form(group);
    const DetectRegionPanel defaults;
    const QString prefix = "Groupu_DetectRegion";
    const PointSpins start =
        AddPoint(form, group, prefix, "Start x:", "Start y:", {defaults.x1, defaults.y1});
    const PointSpins end =
        AddPoint(form, group, prefix, "End x:", "End y:", {defaults.x2, defaults.y2});
    auto* button = TouchButton(ctx, "Detect Region", "Button63", group);
    form.AddWide(button);
    const auto Button63Click = [&ctx, start, end] {
        const Point a = start.Value();
        const Point b = end.Value();
        // Start fills the first pair and end the second. The corners are not sorted at this point:
        // a start of 100, 100 with an end of 20, 20 reaches BuildChecked just as entered.
        const DetectRegionPanel p{a.x, a.y, b.x, b.y};
        SendBuilt(ctx, BuildChecked(&BuildDetectRegion, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button63Click);
    return group;
}

QGroupBox* BuildWaitTouchGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("w - Wait for Touch", "Groupw_WaitForTouch", page);
    Form form(group);
    auto* time = Spin("Groupw_WaitForTouch_Miliseconds", 0, kWaitMsMax, kWaitMsDefault, group);
    form.Add("Miliseconds", time);
    auto* button = TouchButton(ctx, "Wait", "Button102", group);
    form.Add({}, button);
    // The spin box already keeps the time between 0 and kWaitMsMax, and the value goes straight to
    // ctx.Send.
    const auto Button102Click = [&ctx, time] { ctx.Send(BuildWaitTouch(time->value())); };
    ctx.OnClick(button, Button102Click);
    return group;
}

} // namespace

// Get touch has the left column to itself; detect region and wait share the right one.
void BuildTouchTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildGetTouchGroup(ctx, page));
    columns.Add(1, BuildDetectRegionGroup(ctx, page));
    columns.Add(1, BuildWaitTouchGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
