// The "Fat" tab: the card's FAT file commands ("@m", "@d", "@e", "@p", "@c"), "Init uSD",
// and the block transfers of a PC file to a card file ("@t") and back ("@a") with their
// shared "Progress" group.
#include "card/FatCommands.h"
#include "card/FatFileRead.h"
#include "card/FatFileWrite.h"
#include "ui/BarProgress.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace q7::ui {
namespace {

using namespace kit;

// A default-constructed DisplayImageFatPanel supplies the starting values, and each click builds a
// new one from the fields, so the group keeps no copy that could fall behind what is shown.
QGroupBox* BuildDisplayImageGroup(PanelContext& ctx, QWidget* page) {
    const DisplayImageFatPanel defaults;
    auto* group = Group("@m - Display Image/Icon Fat", "GroupDisplayImageFat", page);
    Form form(group);
    auto* file =
        Edit(QString::fromStdString(defaults.fileName), "GroupDisplayImageFat_File", group);
    form.AddWide(file);
    const PointSpins at = AddPoint(form, group, "GroupDisplayImageFat",
                                   "to Pos x:", "Pos y:", {defaults.x, defaults.y});
    auto* indexH = Spin("GroupDisplayImageFat_IndexH", 0, kWordMax, defaults.indexH, group);
    auto* indexL = Spin("GroupDisplayImageFat_IndexL", 0, kWordMax, defaults.indexL, group);
    form.Add("Index H:", indexH);
    form.Add("Index L:", indexL);
    form.NewRow();
    auto* button = Button("Display Image", "Button15", group);
    form.AddAcross(button);
    // Captures the widget pointers, not their values, so the fields are read at the click. ctx is
    // held by reference and must outlive the button's handler.
    const auto Button15Click = [&ctx, file, at, indexH, indexL] {
        const auto name = EightBitText(ctx, file->text());
        if (!name)
            return;
        // The values are matched to the fields by position: the name comes first here but last in
        // CopyScreenFatPanel. Two swapped numbers would still compile and send a wrong command.
        const DisplayImageFatPanel p{*name, at.x->value(), at.y->value(), indexH->value(),
                                     indexL->value()};
        // A command that was refused goes to SendBuilt as well, which names the field at fault
        // instead of sending.
        SendBuilt(ctx, BuildChecked(&BuildDisplayImageFat, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button15Click);
    ctx.RegisterVisibility(Visible::NotSorva4, group);
    return group;
}

// The reply of "@d" is a listing: its lines, then its status.
void Button49Click(PanelContext& ctx, QLineEdit* pattern) {
    const auto text = EightBitText(ctx, pattern->text());
    if (!text)
        return;
    // The usual outcome line is switched off because the reply is logged below, one line per
    // entry. Each path that has something to show must therefore log it itself.
    const Transaction t = ctx.Send(BuildDirFat(*text), SendOptions{.showOutcome = false});
    if (t.Refused())
        return;
    if (!t.moduleAsked) {
        ctx.LogLine(Decoderesp(t)); // "<No Display>", as every other command logs it
        return;
    }
    // The transaction is const, and ReadRestOfListing works on the reply it is given, so it gets a
    // copy. What it returns is kept apart and logged after the listing, and only when it is not
    // empty.
    ByteString reply = t.reply;
    const std::string cut = ReadRestOfListing(ctx.GetEngine(), reply);
    for (const std::string& line : DirListingLines(reply))
        ctx.LogLine(line);
    if (!cut.empty())
        ctx.LogLine(cut);
}

// A group of one named file and one button that sends it.
QGroupBox* BuildNamedGroup(PanelContext& ctx, QWidget* page, const QString& caption,
                           const QString& name, const char* initial, const QString& buttonCaption,
                           const QString& buttonName,
                           const std::function<void(PanelContext&, QLineEdit*)>& click) {
    auto* group = Group(caption, name, page);
    Form form(group);
    // The object name of the field is derived from the group's: GroupDirFat gives
    // GroupDirFat_File. Changing a group's name therefore changes its field's name too.
    auto* file = Edit(initial, name + "_File", group);
    form.AddWide(file);
    auto* button = Button(buttonCaption, buttonName, group);
    form.AddAcross(button);
    // click is copied into the handler, because the parameter may refer to a temporary
    // std::function that is gone once this function returns.
    ctx.OnClick(button, [&ctx, file, click] { click(ctx, file); });
    return group;
}

QGroupBox* BuildCopyScreenGroup(PanelContext& ctx, QWidget* page) {
    const CopyScreenFatPanel defaults;
    auto* group = Group("@c - Copy Screen to Memory Card Fat", "GroupCopyScreenFat", page);
    Form form(group);
    const PointSpins at =
        AddPoint(form, group, "GroupCopyScreenFat", "Pos x:", "Pos y:", {defaults.x, defaults.y});
    // Width and height start at 1, so an empty area cannot be entered.
    auto* width = Spin("GroupCopyScreenFat_Width", 1, kCoordMax, defaults.width, group);
    auto* height = Spin("GroupCopyScreenFat_Height", 1, kCoordMax, defaults.height, group);
    form.Add("Width:", width);
    form.Add("Height:", height);
    form.NewRow();
    auto* file =
        Edit(QString::fromStdString(defaults.fileName), "GroupCopyScreenFat_Filename", group);
    form.Add("Filename:", file);
    form.NewRow();
    auto* button = Button("Copy Screen to MC File", "Button14", group);
    form.AddAcross(button);
    const auto Button14Click = [&ctx, at, width, height, file] {
        // Without a usable name the click ends here, before any command is built.
        const auto name = EightBitText(ctx, file->text());
        if (!name)
            return;
        const CopyScreenFatPanel p{at.x->value(), at.y->value(), width->value(), height->value(),
                                   *name};
        SendBuilt(ctx, BuildChecked(&BuildCopyScreenFat, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button14Click);
    ctx.RegisterVisibility(Visible::NotSorva4, group);
    return group;
}

// What the two transfer groups share: the bar and "Log all data ...".
struct TransferState {
    // Both members are still empty while the two transfer groups are built, so the handlers keep
    // the shared state and look into it at the click. The progress object is owned here; logAll
    // only points to a check box that belongs to its parent widget.
    std::unique_ptr<BarProgress> progress;
    QCheckBox* logAll = nullptr;
};

// Builds the fields of the PC-to-card transfer. A click settles the PC path first, then the card
// name, then the handshake byte, and starts the transfer only when both names are there; leaving
// earlier sends nothing.
QGroupBox* BuildWriteGroup(PanelContext& ctx, QWidget* parent,
                           const std::shared_ptr<TransferState>& state) {
    auto* group = Group("@t Write file to MC Fat", "GroupWriteFileFat", parent);
    Form form(group);
    auto* block =
        Spin("GroupWriteFileFat_Handshaking", kFatBlockMin, kFatBlockMax, kFatBlockDefault, group);
    form.Add("Handshaking:", block);
    form.NewRow();
    auto* name = Edit(kWriteCardNameDefault, "GroupWriteFileFat_File", group);
    form.AddWide(name);
    auto* append = Check("Append to file", "CheckBoxAppendToFile", group);
    form.AddWide(append);
    auto* doubleAck = Check("Double Ack to begin Xmit", "CheckBoxDoubleAckXmit", group);
    doubleAck->setChecked(true);
    form.AddWide(doubleAck);
    // Hidden for modules that do not know it: then it stays on (bit 6 clear).
    ctx.RegisterVisibility(Visible::DoubleAck, doubleAck,
                           [doubleAck] { doubleAck->setChecked(true); });
    auto* button = Button("Write File", "Button48", group);
    form.AddAcross(button);
    const auto Button48Click = [&ctx, state, button, block, name, append, doubleAck] {
        // A path preset for this button takes the place of the dialog, which opens only when there
        // is none.
        auto path = TakePresetPcFile(button);
        if (!path)
            path = ctx.GetPrompts().OpenFile({}, FileFilters{FileFilter{}}, {});
        if (!path)
            return;
        const auto cardName = EightBitText(ctx, name->text());
        if (!cardName)
            return;
        // The block size and both check boxes travel in this one byte. The double acknowledge is
        // stored inverted: a ticked box leaves bit 6 clear.
        const Byte handshake =
            BuildWriteHandshake(block->value(), append->isChecked(), doubleAck->isChecked());
        (void)WriteFatFile(ctx.GetEngine(), *path, handshake, *cardName, *state->progress, true,
                           state->logAll->isChecked(), ctx.Sink());
    };
    ctx.OnClick(button, Button48Click);
    return group;
}

// The counterpart of BuildWriteGroup for card to PC. It has no append option, and the block size
// and the double acknowledge go to ReadFatFile as separate arguments rather than packed into a
// handshake byte.
QGroupBox* BuildReadGroup(PanelContext& ctx, QWidget* parent,
                          const std::shared_ptr<TransferState>& state) {
    auto* group = Group("@a Read file from MC Fat", "GroupReadFileFat", parent);
    Form form(group);
    auto* block =
        Spin("GroupReadFileFat_Handshaking", kFatBlockMin, kFatBlockMax, kFatBlockDefault, group);
    form.Add("Handshaking:", block);
    form.NewRow();
    auto* name = Edit(kReadCardNameDefault, "GroupReadFileFat_File", group);
    form.AddWide(name);
    auto* doubleAck = Check("Double ACK to begin receive", "CheckBoxDoubleAckReceive", group);
    doubleAck->setChecked(true);
    form.AddWide(doubleAck);
    auto* button = Button("Read File", "Button100", group);
    form.AddAcross(button);
    const auto Button100Click = [&ctx, state, button, block, name, doubleAck] {
        auto path = TakePresetPcFile(button);
        // The final true asks for a confirmation before an existing file is replaced. A preset
        // path skips the dialog and so that question as well.
        if (!path)
            path = ctx.GetPrompts().SaveFile("Enter filename to save to", FileFilter{}, {}, true);
        if (!path)
            return;
        const auto cardName = EightBitText(ctx, name->text());
        if (!cardName)
            return;
        (void)ReadFatFile(ctx.GetEngine(), *path, block->value(), *cardName, *state->progress, true,
                          state->logAll->isChecked(), doubleAck->isChecked(), ctx.Sink());
    };
    ctx.OnClick(button, Button100Click);
    return group;
}

QGroupBox* BuildProgressGroup(PanelContext& ctx, QWidget* page) {
    // Shared because the handlers of both buttons use it long after this function has returned;
    // each keeps its own reference, and the state goes when the last one does.
    auto state = std::make_shared<TransferState>();
    auto* group = Group("Progress", "GroupProgress", page);
    auto* column = Tight(new QVBoxLayout(group));
    // Created without a parent; addLayout below hands it to the column, which then owns it.
    auto* transfers = new QHBoxLayout;
    transfers->setSpacing(4);
    transfers->addWidget(BuildWriteGroup(ctx, group, state));
    transfers->addWidget(BuildReadGroup(ctx, group, state));
    column->addLayout(transfers);
    // This and the progress object must be set before a click can arrive, since both handlers use
    // them without a null check. The groups are built first only because they stand above the box
    // and the bar.
    state->logAll = Check("Log all data to demonstrate protcol", "CheckBoxLogAllData", group);
    column->addWidget(state->logAll);
    auto* bar = new QProgressBar(group);
    bar->setObjectName("ProgressBarFat");
    column->addWidget(bar);
    state->progress = std::make_unique<BarProgress>(bar);
    return group;
}

} // namespace

// Fills the page's two columns, 0 and 1, in the order of the Add calls, so moving a call moves its
// group on the page. Finish comes after the last group.
void BuildFatTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildDisplayImageGroup(ctx, page));
    columns.Add(0, BuildNamedGroup(ctx, page, "@d Dir Fat", "GroupDirFat", kDirPatternDefault,
                                   "Dir", "Button49", &Button49Click));
    columns.Add(0, BuildNamedGroup(ctx, page, "@e Erase Fat", "GroupEraseFat", kEraseNameDefault,
                                   "Erase File", "Button50", [](PanelContext& c, QLineEdit* file) {
                                       // Without a usable name nothing is sent. Send keeps its
                                       // default options here, unlike in Button49Click, as there
                                       // is no listing to log.
                                       if (const auto name = EightBitText(c, file->text()))
                                           c.Send(BuildEraseFat(*name));
                                   }));
    QGroupBox* program = BuildNamedGroup(
        ctx, page, "@p Run Program from MC Fat", "GroupRunProgramFat", kProgramNameDefault,
        "Execute Program", "Button47", [](PanelContext& c, QLineEdit* file) {
            if (const auto name = EightBitText(c, file->text()))
                c.Send(BuildRunProgramFat(*name));
        });
    // BuildNamedGroup registers no visibility rule, as two of its three groups need none here;
    // this one is added by the caller.
    ctx.RegisterVisibility(Visible::NotSorva4, program);
    columns.Add(0, program);
    columns.Add(1, BuildCopyScreenGroup(ctx, page));
    // The context creates this group; the tab only gives it a place.
    columns.Add(1, ctx.CreateShellGroup(ShellGroup::InitUsdFat, page));
    columns.Add(1, BuildProgressGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
