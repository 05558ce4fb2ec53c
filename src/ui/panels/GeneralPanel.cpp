// The "General" tab: background, erase, version, joystick, note and tune, scroll
// control, the display-control toggles with contrast and orientation, FAT protection
// and sleep.
#include "commands/GeneralCommands.h"
#include "commands/PeripheralCommands.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include "sim/CommandSimulator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace q7::ui {
namespace {

using namespace kit;

// Builds a checkable text button already in its starting state. The state is set before
// ConnectToggle adds a handler, and setChecked emits toggled but not clicked, so building the
// panel sends nothing.
QToolButton* Toggle(const QString& caption, const char* name, bool down, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setCheckable(true);
    button->setChecked(down);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// A toggle sends the state it flipped to; when the window refuses the send (another
// transaction is waiting) it flips back, so it keeps showing the state last sent.
void ConnectToggle(PanelContext& ctx, QToolButton* toggle,
                   const std::function<CommandBytes(bool)>& build,
                   const std::function<void(bool)>& after = {}) {
    // The signal has to be clicked, not toggled: flipping back after a refusal calls setChecked,
    // which would fire toggled and send again. The toggle is also the context object, so the
    // connection ends with the button, while ctx is held by reference and must outlive it. build
    // and after are copied into the handler.
    QObject::connect(toggle, &QToolButton::clicked, toggle,
                     [&ctx, toggle, build, after](bool down) {
                         // Qt has flipped the button before this runs, so down is the new state.
                         // Clicking "Display on" while it is down gives down = false and sends
                         // BuildDisplayOn(false); if that is refused, setChecked(true) restores
                         // it.
                         if (ctx.Send(build(down)).Refused()) {
                             toggle->setChecked(!down);
                             return;
                         }
                         // An omitted after is an empty std::function, and calling that would
                         // throw. A given one runs on any outcome other than a refusal.
                         if (after)
                             after(down);
                     });
}

// The box is looked up by object name on each call, so the name must match the one the box was
// built with. If none is found, nothing happens.
void SetStatusBox(PanelContext& ctx, const char* name, bool checked) {
    if (auto* box = Find<QCheckBox>(ctx, name))
        box->setChecked(checked);
}

// Shows or hides the size fields that belong to the old image format, wherever in the window they
// sit. Without a window it does nothing.
void ShowOldFormatSizeFields(PanelContext& ctx, bool shown) {
    if (!ctx.Window())
        return;
    // Called without a name, findChildren returns descendants at every depth. Fields are picked by
    // a dynamic property, and a widget without that property yields an invalid QVariant, which
    // reads as false and leaves it alone.
    for (QWidget* field : ctx.Window()->findChildren<QWidget*>()) {
        if (field->property(kOldImageFormatField).toBool())
            field->setVisible(shown);
    }
}

// Takes an orientation code, not a radio index. The simulator is changed before the geometry
// notice goes out, so whoever reads the simulator in response finds the new orientation.
void ChangeOrientation(PanelContext& ctx, int code) {
    ctx.Simulator().ChangeOrientation(code);
    ctx.PanelGeometryChanged();
}

QGroupBox* BuildBackgroundGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("B", "GroupB", page);
    Form form(group);
    auto* swatch = Swatch(ctx, colors::kBlack, "GroupB_Color", group);
    form.Add({}, swatch);
    form.NewRow();
    auto* button = Button("Set Background Color", "BitBtn2", group);
    form.Add({}, button);
    // The swatch pointer is captured by value because the local variable is gone when the click
    // comes; the colour is read at that moment, so the last one picked is sent.
    const auto BitBtn2Click = [&ctx, swatch] { ctx.Send(BuildBackground(swatch->Color())); };
    ctx.OnClick(button, BitBtn2Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildEraseGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("E", "GroupE", page);
    Form form(group);
    auto* button = Button("Erase", "Button8", group);
    form.Add({}, button);
    const auto Button8Click = [&ctx] { ctx.Send(BuildErase()); };
    ctx.OnClick(button, Button8Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

// The "Result to Variable" options exist only where the module has variables; hidden
// they are also cleared, so a mode byte never carries a variable the user cannot see.
void RegisterVariableOption(PanelContext& ctx, QCheckBox* box, QSpinBox* spin) {
    // Only the box is cleared through the callback; the spin box keeps its number, which is there
    // again when the option returns.
    ctx.RegisterVisibility(Visible::Variables, box, [box] { box->setChecked(false); });
    ctx.RegisterVisibility(Visible::Variables, spin);
}

// The radio index goes to BuildGetJoystick as it is, so the order of kJoystickModeEntries decides
// which mode a button stands for.
QGroupBox* BuildGetJoystickGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("J - Get joystick", "GroupJ", page);
    auto* layout = Tight(new QVBoxLayout(group));
    QStringList modes;
    // The length is passed along with the pointer, so the conversion does not depend on a
    // terminating zero.
    for (auto entry : kJoystickModeEntries)
        modes << QString::fromLatin1(entry.data(), static_cast<int>(entry.size()));
    auto* mode = new RadioBox("Mode", "GroupJ_Mode", modes, 0, group, 2);
    layout->addWidget(mode);
    auto* row = new QHBoxLayout;
    auto* toVariable = Check("Res to Var", "GroupJ_ResToVar", group);
    auto* variable = Spin("GroupJ_Variable", 0, kVariableMax, 1, group);
    variable->setMaximumWidth(50);
    auto* button = Button("Get", "Button120", group);
    row->addWidget(toVariable);
    row->addWidget(variable);
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    RegisterVariableOption(ctx, toVariable, variable);
    // The widgets are captured as pointers and read on the click, so the command carries what the
    // panel shows then, not what it showed when built.
    const auto Button120Click = [&ctx, mode, toVariable, variable] {
        ctx.Send(BuildGetJoystick({mode->ItemIndex(), toVariable->isChecked(), variable->value()}));
    };
    ctx.OnClick(button, Button120Click);
    ctx.RegisterVisibility(Visible::Sound, group);
    return group;
}

// Works like the joystick group above, with a time limit in milliseconds as a fourth value. The
// option pair shares RegisterVariableOption, so it is hidden and cleared by the same rule.
QGroupBox* BuildWaitJoystickGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("j - Wait for Joystick", "Groupj", page);
    auto* layout = Tight(new QVBoxLayout(group));
    QStringList entries;
    for (auto entry : kJoystickWaitEntries)
        entries << QString::fromLatin1(entry.data(), static_cast<int>(entry.size()));
    // Two columns of entries, as in "J - Get joystick": in one the pair would be taller
    // than a low window.
    auto* waitUntil = new RadioBox("Wait until", "Groupj_WaitUntil", entries, 0, group, 2);
    layout->addWidget(waitUntil);
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    auto* toVariable = Check("Result to Variable", "Groupj_ResultToVariable", group);
    auto* variable = Spin("Groupj_Variable", 0, kVariableMax, 1, group);
    auto* msecs = Spin("Groupj_Msecs", 0, kWaitMsMax, kWaitMsDefault, group);
    auto* button = Button("Wait", "Button122", group);
    variable->setMaximumWidth(50);
    // The check box spans two columns because its caption is wider than the "msecs" label below
    // it; this puts the variable number above the Wait button in column 2.
    grid->addWidget(toVariable, 0, 0, 1, 2);
    grid->addWidget(variable, 0, 2);
    grid->addWidget(new QLabel("msecs", group), 1, 0, Qt::AlignRight);
    grid->addWidget(msecs, 1, 1);
    grid->addWidget(button, 1, 2);
    layout->addLayout(grid);
    RegisterVariableOption(ctx, toVariable, variable);
    const auto Button122Click = [&ctx, waitUntil, toVariable, variable, msecs] {
        ctx.Send(BuildWaitJoystick(
            {waitUntil->ItemIndex(), toVariable->isChecked(), variable->value(), msecs->value()}));
    };
    ctx.OnClick(button, Button122Click);
    ctx.RegisterVisibility(Visible::Sound, group);
    return group;
}

QGroupBox* BuildNoteGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("N - Note", "GroupN", page);
    Form form(group);
    auto* note = Spin("GroupN_Note", 0, 32000, 500, group);
    // The duration starts at 1, so a note of zero length cannot be entered, whereas the note value
    // itself may be 0.
    auto* duration = Spin("GroupN_Dur", 1, 60000, 1000, group);
    form.Add("Note", note);
    form.NewRow();
    form.Add("Dur", duration);
    auto* button = Button("Sound Note", "Button119", group);
    button->setToolTip(QString::fromLatin1(kSoundHint.data(), static_cast<int>(kSoundHint.size())));
    // AddWide starts a new row by itself, so no NewRow is needed after "Dur".
    form.AddWide(button);
    const auto Button119Click = [&ctx, note, duration] {
        ctx.Send(BuildNote({note->value(), duration->value()}));
    };
    ctx.OnClick(button, Button119Click);
    ctx.RegisterVisibility(Visible::Sound, group);
    return group;
}

QGroupBox* BuildTuneGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("n - Tune", "Groupn", page);
    Form form(group);
    auto* tune =
        Edit(QString::fromLatin1(kDefaultTune.data(), static_cast<int>(kDefaultTune.size())),
             "Groupn_Tune", group);
    form.AddWide(tune);
    auto* button = Button("Play Tune", "Button17", group);
    button->setToolTip(QString::fromLatin1(kSoundHint.data(), static_cast<int>(kSoundHint.size())));
    form.AddWide(button);
    const auto Button17Click = [&ctx, tune] {
        // BuildTune returns a BuiltCommand, which may hold messages for the user and may have
        // nothing to send. SendBuilt handles both cases; the other groups here pass plain bytes
        // straight to ctx.Send.
        SendBuilt(ctx, BuildTune(tune->text().toStdString()));
    };
    ctx.OnClick(button, Button17Click);
    ctx.RegisterVisibility(Visible::Sound, group);
    return group;
}

QGroupBox* BuildScrollGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("$S - Scroll Control", "GroupScroll", page);
    auto* grid = Tight(new QGridLayout(group));
    // The order of this table fixes both the object name and the place of each button. Enable
    // becomes Button77 at row 0, column 0, Disable Button78 at 0, 1, Left Button79 at 1, 0 and
    // Right Button80 at 1, 1. The loop bound of 4 has to follow the table's length.
    const std::pair<const char*, ScrollAction> actions[] = {
        {"Enable", ScrollAction::Enable},
        {"Disable", ScrollAction::Disable},
        {"Left", ScrollAction::Left},
        {"Right", ScrollAction::Right},
    };
    int handler = 77;
    for (int i = 0; i < 4; ++i) {
        auto* button = Button(actions[i].first, "Button" + QString::number(handler++), group);
        grid->addWidget(button, i / 2, i % 2);
        // A copy for the handler to capture: the table is local and no longer exists when a button
        // is clicked.
        const ScrollAction action = actions[i].second;
        // Button77Click to Button80Click.
        ctx.OnClick(button, [&ctx, action] { ctx.Send(BuildScroll(action)); });
    }
    auto* speed = Spin("GroupScroll_Val", 0, kScrollSpeedMax, kScrollSpeedDefault, group);
    auto* setSpeed = Button("Set Speed", "Button81", group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Val", group));
    row->addWidget(speed);
    row->addWidget(setSpeed);
    // The four buttons fill rows 0 and 1, so the speed controls take row 2 across both columns.
    grid->addLayout(row, 2, 0, 1, 2);
    const auto Button81Click = [&ctx, speed] { ctx.Send(BuildScrollSpeed(speed->value())); };
    ctx.OnClick(setSpeed, Button81Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

// Collects the toggles, the orientation, the contrast and the hidden indent buttons in one column.
// Whatever also shows elsewhere in the window, such as status boxes and touch buttons, is updated
// by name after a send that was not refused.
QGroupBox* BuildDisplayControlGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("Y - Display Control", "GroupY", page);
    auto* layout = Tight(new QVBoxLayout(group));
    layout->setSpacing(3);

    // The starting states are fixed here and not read from the module: display, power and
    // backlight begin down, touch and the new image format begin up.
    auto* display = Toggle("Display on", "SpeedButton1", true, group);
    auto* power = Toggle("Power  On", "SpeedButton2", true, group);
    auto* backlight = Toggle("Backlight on", "SpeedButton3", true, group);
    auto* touch = Toggle("Touch on", "SpeedButton4", false, group);
    auto* newImages = Toggle("New Fmt Images", "SpeedButton5", false, group);
    for (QToolButton* t : {display, power, backlight, touch, newImages})
        layout->addWidget(t);

    // SpeedButton1Click to SpeedButton5Click.
    ConnectToggle(ctx, display, BuildDisplayOn);
    ConnectToggle(ctx, power, BuildPower);
    ConnectToggle(ctx, backlight, BuildBacklight);
    // These buttons are looked up at click time, so they may belong to a panel that is built
    // later, and a missing one is skipped. They are enabled exactly when touch was last switched
    // on.
    ConnectToggle(ctx, touch, BuildTouchEnable, [&ctx](bool down) {
        for (const char* name : {"Button30", "Button63", "Button102"}) {
            if (auto* button = Find<QWidget>(ctx, name))
                button->setEnabled(down);
        }
    });
    // The old size fields are shown when the new format is off, hence the negation: switching it
    // on checks the status box and hides the fields.
    ConnectToggle(ctx, newImages, BuildNewImageFormat, [&ctx](bool down) {
        SetStatusBox(ctx, "CheckBoxV2Images", down);
        ShowOldFormatSizeFields(ctx, !down);
    });
    // These two toggles have visibility conditions of their own besides the one the whole group
    // gets at the end.
    ctx.RegisterVisibility(Visible::Class1, touch);
    ctx.RegisterVisibility(Visible::NewImages, newImages);

    QStringList entries;
    for (auto entry : kOrientationEntries)
        entries << QString::fromLatin1(entry.data(), static_cast<int>(entry.size()));
    auto* orientation = new RadioBox("Orientation", "RadioGroup11", entries,
                                     static_cast<int>(OrientationEntry::Portrait), group);
    layout->addWidget(orientation);
    ctx.RegisterVisibility(Visible::Orientation, orientation);
    // Lets the context move the radio box when the orientation is set elsewhere. A code without an
    // entry gives -1, which clears the selection instead of leaving a wrong button marked.
    ctx.RegisterOrientationSelector([orientation](int code) {
        const auto entry = OrientationEntryOf(code);
        orientation->SetItemIndex(entry ? static_cast<int>(*entry) : -1);
    });
    // RadioGroup11Click.
    orientation->OnClicked([&ctx, orientation](int index) {
        // While the context reports that the orientation is being set, a click must not send a
        // command of its own.
        if (ctx.OrientationBeingSet())
            return;
        // The cast holds only while kOrientationEntries lists its captions in the order of the
        // OrientationEntry values, since the index is the position in that list.
        const auto entry = static_cast<OrientationEntry>(index);
        if (ctx.Send(BuildOrientation(entry)).Refused()) {
            // Refused: show the orientation the module still has.
            const auto shown = OrientationEntryOf(ctx.GetEngine().Link().orientation);
            // SetItemIndex checks the button by program, which does not emit idClicked, so
            // restoring the old choice does not come back into this handler.
            orientation->SetItemIndex(shown ? static_cast<int>(*shown) : -1);
            return;
        }
        // Reached only when the send was not refused. The entry is turned into the code here
        // because the radio index and the orientation code are separate numberings.
        ChangeOrientation(ctx, OrientationCode(entry));
    });

    auto* contrast = Group("Contrast", "GroupContrast", group);
    Form contrastForm(contrast);
    auto* value = Spin("GroupContrast_Val", kContrastMin, kContrastMax, kContrastDefault, contrast);
    contrastForm.Add("Val", value);
    auto* set = Button("Set", "Button90", contrast);
    contrastForm.Add({}, set);
    const auto Button90Click = [&ctx, value] { ctx.Send(BuildContrast(value->value())); };
    ctx.OnClick(set, Button90Click);
    layout->addWidget(contrast);
    // Contrast is registered apart from its parent group, although both use the same condition.
    ctx.RegisterVisibility(Visible::Display, contrast);

    // Indenting exists on the module but the buttons stay hidden.
    auto* indentFirst = Button("Indent 1st", "Button87", group);
    auto* indentAll = Button("Indent All", "Button88", group);
    for (QPushButton* button : {indentFirst, indentAll}) {
        // Worked out anew in each pass and captured by value, so each button keeps its own meaning
        // in the shared handler.
        const bool all = button == indentAll;
        layout->addWidget(button);
        // The condition is false for every state, so a visibility update cannot bring the buttons
        // back; hide() covers the time before the first update.
        ctx.RegisterVisibility([](const VisibilityState&) { return false; }, button);
        button->hide();
        // Button87Click and Button88Click.
        ctx.OnClick(button, [&ctx, all] {
            // The status box tells whether only the first line is indented, so it takes the
            // opposite of all: "Indent 1st" checks it, "Indent All" clears it. After a refused
            // send it stays as it was.
            if (!ctx.Send(BuildIndent(all)).Refused())
                SetStatusBox(ctx, "CheckBoxOnly1stLineIndented", !all);
        });
    }
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

// Returns a plain widget without frame or margins, so its two buttons line up with the groups in
// the same column. Both send the same display control, with 1 to protect and 0 to unprotect.
QWidget* BuildFatProtection(PanelContext& ctx, QWidget* page) {
    auto* box = new QWidget(page);
    box->setObjectName("FatProtection");
    auto* row = new QVBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* protect = Button("Protect FAT", "Button111", box);
    auto* unprotect = Button("Unprotect FAT", "Button112", box);
    row->addWidget(protect);
    row->addWidget(unprotect);
    // The box follows what was asked for, whatever the module answered.
    const auto Button111Click = [&ctx] {
        if (!ctx.Send(BuildDisplayControl(DisplayControl::FatProtection, 1)).Refused())
            SetStatusBox(ctx, "CheckBoxProtectedFat", true);
    };
    ctx.OnClick(protect, Button111Click);
    const auto Button112Click = [&ctx] {
        if (!ctx.Send(BuildDisplayControl(DisplayControl::FatProtection, 0)).Refused())
            SetStatusBox(ctx, "CheckBoxProtectedFat", false);
    };
    ctx.OnClick(unprotect, Button112Click);
    // Visibility is registered for each button and not for the box around them, so the box itself
    // stays in the column even when both are hidden.
    ctx.RegisterVisibility(Visible::Fat, protect);
    ctx.RegisterVisibility(Visible::Fat, unprotect);
    return box;
}

QGroupBox* BuildSleepGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("Z - Sleep", "GroupZ", page);
    auto* layout = Tight(new QGridLayout(group));
    auto* turnOff = Group("Turn off", "GroupZ_TurnOff", group);
    auto* offLayout = Tight(new QVBoxLayout(turnOff));
    auto* offUsd = Check("uSD", "GroupZ_OffUsd", turnOff);
    auto* offSound = Check("Sound", "GroupZ_OffSound", turnOff);
    auto* offTouch = Check("Touch", "GroupZ_OffTouch", turnOff);
    for (QCheckBox* b : {offUsd, offSound, offTouch})
        offLayout->addWidget(b);
    auto* wakeOn = Group("Wake on", "GroupZ_WakeOn", group);
    auto* wakeLayout = Tight(new QVBoxLayout(wakeOn));
    auto* wakePin1 = Check("Pin1 Chg", "GroupZ_WakePin1", wakeOn);
    auto* wakePin0 = Check("Pin0 Chg", "GroupZ_WakePin0", wakeOn);
    auto* wakeTouch = Check("Touch", "GroupZ_WakeTouch", wakeOn);
    auto* wakeSerial = Check("Serial", "GroupZ_WakeSerial", wakeOn);
    for (QCheckBox* b : {wakePin1, wakePin0, wakeTouch, wakeSerial})
        wakeLayout->addWidget(b);
    // Side by side: the note and the tune go under the group.
    layout->addWidget(turnOff, 0, 0, Qt::AlignTop);
    layout->addWidget(wakeOn, 0, 1, Qt::AlignTop);
    // The range of 0 to 255 is what a single byte can hold.
    auto* seconds = Spin("GroupZ_SecsMax", 0, 255, 60, group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Secs Max", group));
    row->addWidget(seconds);
    auto* button = Button("Sleep", "Button128", group);
    row->addWidget(button);
    layout->addLayout(row, 1, 0, 1, 2);
    // The default capture copies the widget pointers, while ctx is named separately so that it is
    // taken by reference.
    const auto Button128Click = [=, &ctx] {
        // The fields are filled by position, and seven of them are plain bools: a changed order in
        // SleepPanel would still compile but would swap options. The order is uSD, sound and touch
        // to turn off, then pin 1, pin 0, touch and serial to wake on, then the seconds.
        const SleepPanel p{offUsd->isChecked(),     offSound->isChecked(), offTouch->isChecked(),
                           wakePin1->isChecked(),   wakePin0->isChecked(), wakeTouch->isChecked(),
                           wakeSerial->isChecked(), seconds->value()};
        // The line of a sleep command ends with its bytes: the module sleeps, it may
        // never answer.
        ctx.Send(BuildSleep(p), {.showOutcome = false});
    };
    ctx.OnClick(button, Button128Click);
    ctx.RegisterVisibility(Visible::SleepPanel, group);
    return group;
}

} // namespace

// Fills the page with the groups in four columns. The handlers keep ctx by reference, so it must
// live at least as long as the page.
void BuildGeneralTab(QWidget* page, PanelContext& ctx) {
    // The sound groups go last, under "Z - Sleep": beside the joystick groups the first
    // column would be taller than a low window. Built in the page's order all the same,
    // which is the order of the keyboard focus.
    Columns columns(page, 4);
    columns.Add(0, BuildBackgroundGroup(ctx, page));
    columns.Add(0, BuildEraseGroup(ctx, page));
    columns.Add(0, ctx.CreateShellGroup(ShellGroup::QueryVersion, page));
    columns.Add(0, BuildScrollGroup(ctx, page));
    // Built here but added to column 3 only at the end: creation order gives the focus order, the
    // order of Add gives the place.
    QGroupBox* note = BuildNoteGroup(ctx, page);
    QGroupBox* tune = BuildTuneGroup(ctx, page);
    columns.Add(1, BuildGetJoystickGroup(ctx, page));
    columns.Add(1, BuildWaitJoystickGroup(ctx, page));
    columns.Add(2, BuildDisplayControlGroup(ctx, page));
    columns.Add(2, BuildFatProtection(ctx, page));
    columns.Add(3, BuildSleepGroup(ctx, page));
    columns.Add(3, note);
    columns.Add(3, tune);
    // Add only records the widgets; they are laid out here, so a group added after this call would
    // not appear in the layout.
    columns.Finish();
}

} // namespace q7::ui
