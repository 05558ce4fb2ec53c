// "Script Commands": the script-control commands, and the groups that create, load, run
// and step scripts. The two script groups mirror the script buffer's display fields.
#include "link/DataFolder.h"
#include "platform/StandardFolders.h"
#include "script/ScriptCommands.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "ui/FrameThrottle.h"
#include "ui/PanelContext.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"
#include "ui/panels/ScriptListingView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

namespace q7::ui {
namespace {

// The "Add H:"/"Add L:" pair of a goto: a 0-based script address as two words.
struct AddressFields {
    QSpinBox* high;
    QSpinBox* low;
};

// Both on one row, so the goto groups stack in one column within the tab's height.
AddressFields AddAddress(QFormLayout* form, const QString& prefix) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const AddressFields fields{kit::Spin(prefix + "AddH", 0, 255, 0, row),
                               kit::Spin(prefix + "AddL", 0, kWordMax, 0, row)};
    auto* lowCaption = new QLabel("Add L:", row);
    lowCaption->setBuddy(fields.low);
    layout->addWidget(fields.high, 1);
    layout->addWidget(lowCaption);
    layout->addWidget(fields.low, 1);
    form->addRow("Add H:", row);
    return fields;
}

// The window's script folder; made here when the window has none.
std::string ScriptDialogFolder(const PanelContext& ctx) {
    if (std::string folder = ctx.ScriptFolder(); !folder.empty())
        return folder;
    return ScriptFolder(ToolFolder(), DocumentsFolder());
}

// "Load" starts at the bundled demo made for the open module's class (the window
// remembers the folder once the user has chosen a script).
std::string LoadDialogStart(PanelContext& ctx) {
    std::error_code ec;
    std::string demo = BundledDemoPath(ToolFolder(), ctx.DeviceClass());
    if (std::filesystem::is_regular_file(demo, ec))
        return demo;
    return ScriptDialogFolder(ctx);
}

const char* IndicatorColor(Indicator indicator) {
    switch (indicator) {
    case Indicator::Yellow:
        return "yellow";
    case Indicator::Lime:
        return "lime";
    case Indicator::Red:
        break;
    }
    return "red";
}

// Column 0: delay, counter and exit, and the loose trace and decrement buttons.
void AddCounterColumn(kit::Columns& columns, PanelContext& ctx) {
    // 0x07 delay
    auto* delayBox = kit::Group("0x07", "GroupDelay", nullptr);
    auto* delayForm = new QFormLayout(delayBox);
    auto* delayMs = kit::FormSpin(delayForm, "Miliseconds", "DelayMiliseconds", 0, kWordMax, 100);
    auto* button44 = kit::AddButton(delayForm, "Delay", "Button44");
    ctx.OnClick(button44, [&ctx, delayMs] { ctx.Send(BuildDelay(delayMs->value())); });
    columns.Add(0, delayBox);

    // 0x08 set counter
    auto* counterBox = kit::Group("0x08", "GroupSetCounter", nullptr);
    auto* counterForm = new QFormLayout(counterBox);
    auto* counterValue = kit::FormSpin(counterForm, "Value", "SetCounterValue", 0, 500, 1);
    auto* button45 = kit::AddButton(counterForm, "Set Counter", "Button45");
    ctx.OnClick(button45,
                [&ctx, counterValue] { ctx.Send(BuildSetCounter(counterValue->value())); });
    columns.Add(0, counterBox);

    // 0x0C exit
    auto* exitBox = kit::Group("0x0C", "GroupExit", nullptr);
    auto* exitLayout = new QVBoxLayout(exitBox);
    auto* button46 = kit::AddButton(exitLayout, "Exit Program", "Button46");
    ctx.OnClick(button46, [&ctx] { ctx.Send(BuildExit()); });
    columns.Add(0, exitBox);

    // Loose buttons: trace and decrement.
    auto* loose = new QWidget;
    loose->setObjectName("ScriptLooseButtons");
    auto* looseLayout = new QVBoxLayout(loose);
    looseLayout->setContentsMargins(0, 0, 0, 0);
    auto* button124 = kit::AddButton(looseLayout, "0x10 Trace Off", "Button124");
    auto* button126 = kit::AddButton(looseLayout, "0x0F Trace On", "Button126");
    auto* button12 = kit::AddButton(looseLayout, "0x09 Dec Counter", "Button12");
    ctx.OnClick(button124, [&ctx] { ctx.Send(BuildTraceOff()); });
    ctx.OnClick(button126, [&ctx] { ctx.Send(BuildTraceOn()); });
    ctx.OnClick(button12, [&ctx] { ctx.Send(BuildDecrementCounter()); });
    ctx.RegisterVisibility(Visible::Variables, button124);
    ctx.RegisterVisibility(Visible::Variables, button126);
    columns.Add(0, loose);
}

// Column 1: the gotos.
void AddGotoColumn(kit::Columns& columns, PanelContext& ctx) {
    // 0x0A goto if the counter is not 0
    auto* goIfBox = kit::Group("0x0A - Goto if count not 0", "GroupGotoIfNot0", nullptr);
    auto* goIfForm = new QFormLayout(goIfBox);
    const AddressFields goIf = AddAddress(goIfForm, "GotoIfNot0");
    auto* button25 = kit::AddButton(goIfForm, "Go if not 0", "Button25");
    ctx.OnClick(button25,
                [&ctx, goIf] { ctx.Send(BuildGotoIfNot0(goIf.high->value(), goIf.low->value())); });
    columns.Add(1, goIfBox);

    // 0x0B goto
    auto* gotoBox = kit::Group("0x0B - Goto", "GroupGoto", nullptr);
    auto* gotoForm = new QFormLayout(gotoBox);
    const AddressFields go = AddAddress(gotoForm, "Goto");
    auto* button26 = kit::AddButton(gotoForm, "Goto", "Button26");
    ctx.OnClick(button26, [&ctx, go] { ctx.Send(BuildGoto(go.high->value(), go.low->value())); });
    columns.Add(1, gotoBox);

    // 0x0E conditional goto
    auto* condBox = kit::Group("0x0E - Conditional Goto", "GroupConditionalGoto", nullptr);
    auto* condForm = new QFormLayout(condBox);
    auto* condVariable = kit::FormSpin(condForm, "Variable:", "CondGotoVariable", 0, 15, 1);
    auto* condOp = new QComboBox;
    condOp->setObjectName("CondGotoOperation");
    condOp->addItems({"<", "<=", "=", "=>", ">", "<>"});
    condOp->setCurrentIndex(0);
    condForm->addRow("Operation", condOp);
    auto* condData = kit::FormSpin(condForm, "Data", "CondGotoData", 0, kWordMax, 0);
    const AddressFields cond = AddAddress(condForm, "CondGoto");
    auto* button27 = kit::AddButton(condForm, "Cond goto", "Button27");
    ctx.OnClick(button27, [&ctx, condVariable, condOp, condData, cond] {
        ctx.Send(BuildConditionalGoto(condVariable->value(),
                                      static_cast<CompareOp>(condOp->currentIndex()),
                                      condData->value(), cond.high->value(), cond.low->value()));
    });
    ctx.RegisterVisibility(Visible::Variables, condBox);
    columns.Add(1, condBox);
}

// "Script Creation": save and clear; returns the label of the address being recorded.
QLabel* AddCreationGroup(kit::Columns& columns, PanelContext& ctx, ScriptBuffer& script) {
    // Script Creation
    auto* createBox = kit::Group("Script Creation", "GroupScriptCreation", nullptr);
    auto* createLayout = new QVBoxLayout(createBox);
    auto* currentAddress = new QLabel;
    currentAddress->setObjectName("LabelCurrentAddress");
    createLayout->addWidget(currentAddress);
    auto* button18 = kit::AddButton(createLayout, "Save Script", "Button18");
    auto* button19 = kit::AddButton(createLayout, "Clear Script", "Button19");
    ctx.OnClick(button18,
                [&ctx, &script] { SaveScript(script, ctx.GetPrompts(), ScriptDialogFolder(ctx)); });
    ctx.OnClick(button19, [&script] { ClearScript(script); });
    columns.Add(2, createBox);
    return currentAddress;
}

ScriptListingView* AddListingGroup(kit::Columns& columns) {
    // The loaded script as text, the next command marked.
    auto* listingBox = kit::Group("Script Listing", "GroupScriptListing", nullptr);
    auto* listingLayout = new QVBoxLayout(listingBox);
    auto* listing = new ScriptListingView(listingBox);
    listingLayout->addWidget(listing);
    columns.Add(2, listingBox);
    return listing;
}

} // namespace

void BuildScriptCommandsTab(QWidget* page, PanelContext& ctx) {
    ScriptBuffer& script = ctx.Script();
    auto runner = std::make_shared<ScriptRunner>(ctx.GetEngine(), script, ctx.Sink());
    // Three columns: the counter and exit commands, the gotos, then the script's own
    // groups, each column as narrow as its widest group.
    kit::Columns columns(page, 3);

    AddCounterColumn(columns, ctx);
    AddGotoColumn(columns, ctx);

    // Script Execution
    auto* execBox = kit::Group("Script Execution", "GroupScriptExecution", nullptr);
    auto* execLayout = new QGridLayout(execBox);
    auto* indicator = new QLabel;
    indicator->setObjectName("ScriptIndicator");
    indicator->setFixedSize(24, 24);
    auto* nameLabel = new QLabel;
    nameLabel->setObjectName("LabelScriptName");
    auto* addressLabel = new QLabel;
    addressLabel->setObjectName("LabelScriptAddress");
    auto* counterLabel = new QLabel;
    counterLabel->setObjectName("LabelScriptCounter");
    auto* button95 = new QPushButton("Run");
    button95->setObjectName("Button95");
    auto* button29 = new QPushButton("Step");
    button29->setObjectName("Button29");
    auto* button31 = new QPushButton("Pause");
    button31->setObjectName("Button31");
    auto* button32 = new QPushButton("Load");
    button32->setObjectName("Button32");
    // The four buttons two by two keep the group narrow enough for the tab's width.
    execLayout->addWidget(indicator, 0, 0);
    execLayout->addWidget(nameLabel, 0, 1);
    execLayout->addWidget(addressLabel, 1, 0, 1, 2);
    execLayout->addWidget(counterLabel, 2, 0, 1, 2);
    execLayout->addWidget(button95, 3, 0);
    execLayout->addWidget(button29, 3, 1);
    execLayout->addWidget(button31, 4, 0);
    execLayout->addWidget(button32, 4, 1);
    columns.Add(2, execBox);

    // Run and Step are transactions like any other; Pause and Load must reach a run
    // while it waits, so they bypass the guard.
    ctx.OnClick(button95, [runner] { runner->Run(); });
    ctx.OnClick(button29, [runner] { runner->Step(); });
    QObject::connect(button31, &QPushButton::clicked, page, [runner] { runner->Pause(); });
    QObject::connect(button32, &QPushButton::clicked, page, [&ctx, &script] {
        LoadScript(script, ctx.GetPrompts(), LoadDialogStart(ctx));
    });

    QLabel* currentAddress = AddCreationGroup(columns, ctx, script);
    ScriptListingView* listing = AddListingGroup(columns);
    columns.Finish();

    // A running script moves the address on every command: its labels follow at frame
    // rate, the rest of the display at once.
    auto showNumbers = [&script, &ctx, alive = QPointer<QWidget>(page), addressLabel, counterLabel,
                        currentAddress, listing] {
        if (!alive)
            return;
        const ScriptDisplay& d = script.display;
        addressLabel->setText(QString::fromStdString(d.address));
        counterLabel->setText(QString::fromStdString(d.counter));
        currentAddress->setText(QString::fromStdString(d.currentAddress));
        listing->Show(script, ctx.DeviceClass());
    };
    auto* numbersFrame = new FrameThrottle(showNumbers, page);
    // What the labels and buttons show, so that a refresh that changes nothing (every
    // command of a running script) touches no widget.
    struct Shown {
        bool valid = false;
        Indicator indicator = Indicator::Red;
        std::string name;
        bool run = false;
        bool step = false;
        bool pause = false;
    };
    auto shown = std::make_shared<Shown>();
    auto refresh = [&script, alive = QPointer<QWidget>(page), indicator, nameLabel, button95,
                    button29, button31, showNumbers, numbersFrame, shown] {
        if (!alive)
            return; // the page went first
        const ScriptDisplay& d = script.display;
        if (script.status == ScriptStatus::Running)
            numbersFrame->Request();
        else
            showNumbers();
        if (shown->valid && shown->indicator == d.indicator && shown->name == d.name &&
            shown->run == d.runEnabled && shown->step == d.stepEnabled &&
            shown->pause == d.pauseEnabled)
            return;
        // Setting a style sheet parses it and re-polishes the widget: only on a change.
        if (!shown->valid || shown->indicator != d.indicator) {
            const QString colour = IndicatorColor(d.indicator);
            indicator->setProperty("indicator", colour);
            indicator->setStyleSheet(
                QStringLiteral("background-color: %1; border: 1px solid black;").arg(colour));
        }
        nameLabel->setText(QString::fromStdString(d.name));
        button95->setEnabled(d.runEnabled);
        button29->setEnabled(d.stepEnabled);
        button31->setEnabled(d.pauseEnabled);
        *shown = Shown{true, d.indicator, d.name, d.runEnabled, d.stepEnabled, d.pauseEnabled};
    };
    // Keep whatever else listens to the script buffer.
    auto previous = std::move(script.changed);
    script.changed = [previous, refresh] {
        if (previous)
            previous();
        refresh();
    };

    // The script as it stands: the window set its start-up state (no script, counter 0,
    // an empty recording) when it started, and builds this page when first needed.
    refresh();
}

} // namespace q7::ui
