// The "Raw SD" tab: the raw sector and byte commands, the stored script and display
// object, the copies between the screen and the card, video, and the multi-sector
// transfers. "Init uSD" is the window's own group, placed first.
#include "card/RawCardCommands.h"
#include "card/SectorReader.h"
#include "card/SectorTransfers.h"
#include "link/WholeFile.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <climits>
#include <filesystem>

namespace q7::ui {
namespace {

using namespace kit;

// Fills one tab page with group boxes, each made by its own function that creates the controls,
// then hooks a click handler to each button through ctx.OnClick. A handler reads its spins and
// edit lines at the click, lets a builder turn the values into command bytes, and sends them
// through ctx.Send or SendBuilt. Sector reads and the multi-sector transfers go to the engine
// instead and report to ctx.Sink(). Files and message boxes come from ctx.GetPrompts(). Handlers
// hold ctx by reference and the controls as plain pointers, so both must outlive the last click.
// BuildRawSDTab puts the groups into columns.
constexpr const char* kSaveSectorTitle = "Save Sector to file?";

// Looks the check box up by object name on each call, because it is not created on this page. No
// window, or no such box yet, counts as unchecked, which selects the long layouts.
bool V2Images(PanelContext& ctx) {
    const auto* box = Find<QCheckBox>(ctx, "CheckBoxV2Images");
    return box && box->isChecked();
}

// The card-backed simulation decodes only the long layouts of "@I" and "@V": with
// "V2 Images" on the simulated screen stays as it was. Said once a window, the first
// time it would have drawn.
void NoteShortLayoutOnce(PanelContext& ctx, bool simulated) {
    QWidget* window = ctx.Window();
    // The command's own simulation setting and the general one must both be on. The window is
    // tested before its property is read, which would otherwise go through a null pointer. A
    // property that was never set reads as false, so the first call gets past this test.
    if (!simulated || !ctx.Settings().simulate || !window ||
        window->property("q7ShortLayoutNoted").toBool())
        return;
    // The flag sits on the window rather than on a group, so "@I" and "@V" share it: whichever
    // comes first logs the note and the other stays quiet.
    window->setProperty("q7ShortLayoutNoted", true);
    ctx.LogLine("Note: with \"V2 Images\" on, \"@I\" and \"@V\" go out in the short layout, "
                "which the simulated screen does not draw");
}

// Add H (a byte or a word) and Add L spins, one under the other, named <prefix>_AddH/_AddL.
struct Address {
    QSpinBox* high;
    QSpinBox* low;
};
// Leaves the form on the row of the low spin, so a caller must start a new row before adding more.
// highMax sets how far the high part goes: a word for "@A", a byte for the other groups that call
// this.
Address AddAddress(Form& form, QWidget* group, const QString& prefix, int highMax,
                   const QString& highCaption = "Add H:", const QString& lowCaption = "Add L:") {
    auto* high = Spin(prefix + "_AddH", 0, highMax, 0, group);
    auto* low = Spin(prefix + "_AddL", 0, kWordMax, 0, group);
    form.Add(highCaption, high);
    form.NewRow();
    form.Add(lowCaption, low);
    return {high, low};
}

// Field and caption are marked together, so the toggle cannot leave a caption standing beside a
// hidden spin. A hidden spin keeps its value, and the handlers still read it.
void MarkOldImageFormat(QWidget* field, QLabel* caption) {
    field->setProperty(kOldImageFormatField, true);
    if (caption)
        caption->setProperty(kOldImageFormatField, true);
}

// A spin with no bounds of its own ("Starting Sector:", "Start", "Count"): the
// transfer checks the value when it is used.
QSpinBox* Unbounded(const QString& name, QWidget* parent) {
    return Spin(name, INT_MIN, INT_MAX, 0, parent);
}

QGroupBox* BuildSetAddressGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@A - Set Address", "GroupAtA", page);
    Form form(group);
    const Address a = AddAddress(form, group, "GroupAtA", kWordMax);
    form.NewRow();
    auto* button = Button("Set Addr", "Button65", group);
    form.AddWide(button);
    // The address is captured by value, but it is a pair of spin pointers: the copy still yields
    // what the spins show at the click, not what they held when the page was built.
    const auto Button65Click = [&ctx, a] {
        ctx.Send(BuildSetAddress(a.high->value(), a.low->value()));
    };
    ctx.OnClick(button, Button65Click);
    return group;
}

// Reads one sector, logs it as hex, and only then offers to save it. The dialog comes last, so a
// failed read never asks for a file name.
QGroupBox* BuildReadSectorGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@R - Read Sector", "GroupAtR", page);
    Form form(group);
    const Address a = AddAddress(form, group, "GroupAtR", kByteMax);
    form.NewRow();
    auto* button = Button("Read Sect", "Button66", group);
    form.AddWide(button);
    const auto Button66Click = [&ctx, a] {
        // The spins give the high and low parts that SectorOf joins into one sector number. The
        // outcome is switched off here because the switch below words each result itself.
        const SectorRead read =
            ReadSector(ctx.GetEngine(), SectorOf(a.high->value(), a.low->value()),
                       SendOptions{.log = true, .showOutcome = false}, ctx.Sink());
        // Only Ok leaves the switch; every other kind returns, so the code after it can count on a
        // complete sector.
        switch (read.kind) {
        case SectorRead::Kind::NoModule:
            // Its line has no outcome (a sector's reply is logged by the handler): say why
            // nothing came, as every other command does.
            if (!read.transaction.Refused())
                ctx.LogLine(Decoderesp(read.transaction));
            return;
        case SectorRead::Kind::Refused:
            ctx.LogLine(kReadSectorNak);
            return;
        // The bytes that did arrive are only counted in the message; they are neither logged as
        // hex nor offered for saving.
        case SectorRead::Kind::Short:
            ctx.LogLine("Error, Missing response from read Sector after " +
                        std::to_string(read.bytes.size()) + " bytes");
            return;
        case SectorRead::Kind::Ok:
            break;
        }
        // Logged before the dialog opens, so cancelling the save still leaves the sector's
        // contents in the log.
        ctx.LogLine(HexOfBytes(read.bytes));
        const auto path = ctx.GetPrompts().SaveFile(kSaveSectorTitle, FileFilter{}, {}, true);
        if (!path)
            return;
        // A failed write shows its reason in a message box; a successful one says nothing.
        if (const Status written = WriteFileWhole(*path, read.bytes); !written)
            ctx.GetPrompts().Message(written.Message());
    };
    ctx.OnClick(button, Button66Click);
    return group;
}

// The file for "Write Sect": at most one sector, else the refusal of the builder.
std::optional<ByteString> ReadSectorFile(PanelContext& ctx, const std::string& path) {
    Result<ByteString> data = ReadFileWhole(path, kSectorBytes);
    if (data)
        return std::move(*data);
    // The failed result does not say here whether the file was too long or unreadable, so its size
    // is asked for separately. With the error code overload, file_size reports a failure instead
    // of throwing. A file of kSectorBytes + 1 bytes gets the "too long" text; one of kSectorBytes
    // or less, or one whose size cannot be had, gets the message of the read itself.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > kSectorBytes)
        ctx.GetPrompts().Message(kSectorFileTooLong);
    else
        ctx.GetPrompts().Message(data.Message());
    return std::nullopt;
}

// A cancelled dialog or a refused file ends the click with nothing sent. A file shorter than a
// sector goes to the builder at its own length, without padding here. The address spins are read
// after the file has been chosen.
QGroupBox* BuildWriteSectorGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@W - Write Sector", "GroupAtW", page);
    Form form(group);
    const Address a = AddAddress(form, group, "GroupAtW", kByteMax);
    form.NewRow();
    auto* button = Button("Write Sect", "Button67", group);
    form.AddWide(button);
    const auto Button67Click = [&ctx, a] {
        const auto path =
            ctx.GetPrompts().OpenFile("Write Sector from file", FileFilters{FileFilter{}}, {});
        if (!path)
            return;
        const auto data = ReadSectorFile(ctx, *path);
        if (!data)
            return;
        SendBuilt(ctx, BuildWriteSector(a.high->value(), a.low->value(), *data));
    };
    ctx.OnClick(button, Button67Click);
    return group;
}

QGroupBox* BuildReadByteGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@r - Read Byte", "GroupAtr", page);
    Form form(group);
    auto* button = Button("Read Byte", "Button68", group);
    form.AddWide(button);
    const auto Button68Click = [&ctx] {
        // The outcome is switched off because the reply is a data byte that needs its own line.
        // Three cases follow: a refused command adds nothing here, one where no module was asked
        // logs the decoded outcome, and otherwise the reply goes through ReadByteLine.
        const Transaction t = ctx.Send(BuildReadByte(), SendOptions{.showOutcome = false});
        if (t.Refused())
            return;
        if (!t.moduleAsked) {
            ctx.LogLine(Decoderesp(t));
            return;
        }
        ctx.LogLine(ReadByteLine(t.reply));
    };
    ctx.OnClick(button, Button68Click);
    return group;
}

QGroupBox* BuildWriteByteGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@w - Write Byte", "GroupAtw", page);
    Form form(group);
    auto* text = Edit("z", "GroupAtw_Text", group);
    // Limits the line to one character but does not stop the user from emptying it, so the handler
    // can also run with no text.
    text->setMaxLength(1);
    form.Add({}, text);
    form.NewRow();
    auto* button = Button("Write Byte", "Button69", group);
    form.AddWide(button);
    const auto Button69Click = [&ctx, text] {
        const auto bytes = EightBitText(ctx, text->text());
        // No value means EightBitText has already told the user why, so the handler leaves without
        // a second message.
        if (!bytes)
            return;
        SendBuilt(ctx, BuildWriteByte(*bytes));
    };
    ctx.OnClick(button, Button69Click);
    return group;
}

// Shared by "Run Script" and "Display Object", which differ only in their texts, object names and
// builder. The builder is a plain function taking the high and low address parts; the object name
// also serves as the prefix of the two spins.
QGroupBox* BuildLongAddressGroup(PanelContext& ctx, QWidget* page, const QString& caption,
                                 const QString& name, const QString& buttonCaption,
                                 const QString& buttonName, CommandBytes (*build)(long, long)) {
    auto* group = Group(caption, name, page);
    Form form(group);
    const Address a = AddAddress(form, group, name, kByteMax);
    form.NewRow();
    auto* button = Button(buttonCaption, buttonName, group);
    form.AddWide(button);
    ctx.OnClick(button, [&ctx, a, build] { ctx.Send(build(a.high->value(), a.low->value())); });
    // The group box is registered as a whole, so its spins and button appear and disappear with
    // it.
    ctx.RegisterVisibility(Visible::NotSorva4, group);
    return group;
}

QGroupBox* BuildCopyScreenToCardGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@C Copy screen to Memory card", "GroupAtC", page);
    Form form(group);
    auto* x = Spin("GroupAtC_PosX", 0, 500, 0, group);
    auto* y = Spin("GroupAtC_PosY", 0, 500, 0, group);
    form.Add("Pos x:", x);
    form.Add("Pos y:", y);
    form.NewRow();
    auto* w = Spin("GroupAtC_Wid", 1, 500, 50, group);
    auto* h = Spin("GroupAtC_Hig", 1, 500, 20, group);
    form.Add("Wid", w);
    form.Add("Hig", h);
    form.NewRow();
    const Address a = AddAddress(form, group, "GroupAtC", kByteMax, "AdH", "AdL");
    form.NewRow();
    auto* button = Button("Copy Scr to MC", "Button76", group);
    form.AddWide(button);
    const auto Button76Click = [&ctx, x, y, w, h, a] {
        // The values are matched to the panel's members by position and nearly all are plain
        // numbers, so a swapped pair would still compile: x, y, width, height, then high and low
        // address.
        const CopyScreenToCardPanel p{x->value(), y->value(),      w->value(),
                                      h->value(), a.high->value(), a.low->value()};
        // The device class is fetched at each click rather than when the page is built, so the
        // check uses the class that applies at that moment.
        SendBuilt(ctx, BuildChecked(&BuildCopyScreenToCard, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button76Click);
    ctx.RegisterVisibility(Visible::NotSorva4, group);
    return group;
}

QGroupBox* BuildCopyCardToScreenGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@I Copy Memory card to Screen", "GroupAtI", page);
    Form form(group);
    auto* x = Spin("GroupAtI_PosX", 0, 500, 0, group);
    auto* y = Spin("GroupAtI_PosY", 0, 500, 40, group);
    form.Add("Pos x:", x);
    form.Add("Pos y:", y);
    form.NewRow();
    auto* w = Spin("GroupAtI_Wid", 1, 500, 50, group);
    auto* h = Spin("GroupAtI_Hig", 1, 500, 20, group);
    // Form::Add returns the caption label, which lets spin and caption be marked in one step. The
    // position and address spins are not marked and stay in view with either image format.
    MarkOldImageFormat(w, form.Add("Wid", w));
    MarkOldImageFormat(h, form.Add("Hig", h));
    form.NewRow();
    const Address a = AddAddress(form, group, "GroupAtI", kByteMax, "AdH", "AdL");
    form.NewRow();
    auto* button = Button("Copy MC to Scr ", "Button96", group);
    form.AddWide(button);
    const auto Button96Click = [&ctx, x, y, w, h, a] {
        const CopyCardToScreenPanel p{x->value(),      y->value(),     w->value(),   h->value(),
                                      a.high->value(), a.low->value(), V2Images(ctx)};
        // The note only explains why the simulated screen stays unchanged; the command is still
        // sent below.
        if (p.v2Images)
            NoteShortLayoutOnce(ctx, ctx.Settings().simCopyMcToScreen);
        SendBuilt(ctx, BuildChecked(&BuildCopyCardToScreen, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button96Click);
    ctx.RegisterVisibility(Visible::NotSorva4, group);
    return group;
}

QGroupBox* BuildPlayVideoGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@V - Play Video ", "GroupAtV", page);
    Form form(group);
    auto* x = Spin("GroupAtV_PosX", 0, 32000, 0, group);
    auto* y = Spin("GroupAtV_PosY", 0, kWordMax, 0, group);
    // Two fields a row, as in the other area groups: one a row, the group would be the
    // page's tallest.
    form.Add("Pos X:", x);
    form.Add("Pos Y:", y);
    form.NewRow();
    auto* w = Spin("GroupAtV_Width", 1, 500, 70, group);
    auto* h = Spin("GroupAtV_Height", 1, 500, 50, group);
    MarkOldImageFormat(w, form.Add("Width:", w));
    MarkOldImageFormat(h, form.Add("Height:", h));
    form.NewRow();
    // Sent as a byte and a word: the spins stop at what the fields carry.
    auto* delay = Spin("GroupAtV_Delay", 0, kByteMax, 10, group);
    auto* frames = Spin("GroupAtV_Frames", 1, kWordMax, 607, group);
    form.Add("Delay", delay);
    MarkOldImageFormat(frames, form.Add("Frames:", frames));
    form.NewRow();
    auto* addH = Spin("GroupAtV_AddH", 0, kByteMax, 0, group);
    auto* addL = Spin("GroupAtV_AddL", 0, kWordMax, 4096, group);
    form.Add("Add H:", addH);
    form.Add("Add L:", addL);
    // Put together by hand because both spins share one row here, while AddAddress would place
    // them one under the other.
    const Address a{addH, addL};
    form.NewRow();
    auto* play = Button("Play Video", "Button97", group);
    auto* dma = Button("DMA", "Button10", group);
    // The empty captions keep each button in a control column, under the spins, with both on the
    // same row.
    form.Add({}, play);
    form.Add({}, dma);
    // Both buttons run this one handler and differ only in the DMA flag, so a new field needs to
    // be filled in just once. The small wrappers below hold their own copies of it, which stay
    // valid after this function returns.
    const auto send = [&ctx, x, y, w, h, delay, frames, a](bool viaDma) {
        PlayVideoPanel p;
        p.x = x->value();
        p.y = y->value();
        p.w = w->value();
        p.h = h->value();
        p.delay = delay->value();
        p.frames = frames->value();
        p.addH = a.high->value();
        p.addL = a.low->value();
        p.v2Images = V2Images(ctx);
        p.dma = viaDma;
        // The DMA variant does not raise the note, so it does not use up the one time it is shown
        // in a window.
        if (p.v2Images && !p.dma)
            NoteShortLayoutOnce(ctx, ctx.Settings().simVideo);
        SendBuilt(ctx, BuildChecked(&BuildPlayVideo, p, ctx.DeviceClass()));
    };
    const auto Button97Click = [send] { send(false); };
    const auto Button10Click = [send] { send(true); };
    ctx.OnClick(play, Button97Click);
    ctx.OnClick(dma, Button10Click);
    ctx.RegisterVisibility(Visible::NotSorva4, group);
    return group;
}

QGroupBox* BuildWriteSectorsGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@W...@W - Write Multiple Sectors", "GroupWriteSectors", page);
    Form form(group);
    auto* start = Unbounded("GroupWriteSectors_Start", group);
    form.Add("Starting Sector:", start);
    form.NewRow();
    auto* button = Button("Write Sectors", "Button125", group);
    form.AddWide(button);
    const auto Button125Click = [&ctx, start] {
        Prompts& prompts = ctx.GetPrompts();
        const auto path =
            prompts.OpenFile("Write Sectors from file", FileFilters{FileFilter{}}, {});
        if (!path)
            return;
        // Busy is set only after a file has been chosen, so a cancelled dialog cannot leave it on.
        // It is cleared again before the result is looked at, so the message box does not open
        // while the window is still marked busy.
        prompts.SetBusy(true);
        const TransferEnd end = WriteSectors(ctx.GetEngine(), *path, start->value(), ctx.Sink());
        prompts.SetBusy(false);
        // Only a file error gets a message box here; the other ways a transfer can end pass
        // without one.
        if (end.kind == TransferEnd::Kind::FileError)
            prompts.Message(end.message);
    };
    ctx.OnClick(button, Button125Click);
    return group;
}

QGroupBox* BuildReadSectorsGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("@R...@R - Read Multiple Sectors", "GroupReadSectors", page);
    Form form(group);
    auto* start = Unbounded("GroupReadSectors_Start", group);
    auto* count = Unbounded("GroupReadSectors_Count", group);
    form.Add("Start", start);
    form.NewRow();
    form.Add("Count", count);
    form.NewRow();
    auto* button = Button("Read Sectors", "Button115", group);
    form.AddWide(button);
    const auto Button115Click = [&ctx, start, count] {
        Prompts& prompts = ctx.GetPrompts();
        // Cancelled: the sectors are still read, and not stored.
        const auto path = prompts.SaveFile(kSaveSectorTitle, FileFilter{}, {}, true);
        prompts.SetBusy(true);
        // The path is handed over still optional, since a cancelled dialog does not stop the read.
        // Start and count are taken from the spins after the dialog has closed, exactly as typed,
        // negative or zero included.
        const TransferEnd end = ReadSectors(ctx.GetEngine(), path, start->value(), count->value(),
                                            /*keepPartial=*/true, ctx.Sink());
        prompts.SetBusy(false);
        if (end.kind == TransferEnd::Kind::FileError)
            prompts.Message(end.message);
    };
    ctx.OnClick(button, Button115Click);
    // This is the one group here tied to Visible::Extended; the multi-sector write group beside it
    // is not registered at all.
    ctx.RegisterVisibility(Visible::Extended, group);
    return group;
}

} // namespace

// Groups stand in a column in the order they are added, so moving a line moves the group on the
// page. Column numbers run from 0 to 2 to match the count of 3, and Finish must come last because
// it does the actual laying out.
void BuildRawSDTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 3);
    // This group is made by the context instead of a function above, and is added first to stand
    // at the top of the first column.
    columns.Add(0, ctx.CreateShellGroup(ShellGroup::InitUsdRaw, page));
    columns.Add(0, BuildSetAddressGroup(ctx, page));
    columns.Add(0, BuildReadSectorGroup(ctx, page));
    columns.Add(0, BuildWriteSectorGroup(ctx, page));
    columns.Add(0, BuildReadByteGroup(ctx, page));
    columns.Add(0, BuildWriteByteGroup(ctx, page));
    columns.Add(1, BuildLongAddressGroup(ctx, page, "@P - Run Script (Program)", "GroupAtP",
                                         "Execute", "Button70", &BuildExecuteProgram));
    columns.Add(1, BuildLongAddressGroup(ctx, page, "@O - Display Object", "GroupAtO",
                                         "Display OBJ", "Button71", &BuildDisplayObject));
    columns.Add(1, BuildCopyScreenToCardGroup(ctx, page));
    columns.Add(1, BuildCopyCardToScreenGroup(ctx, page));
    columns.Add(2, BuildPlayVideoGroup(ctx, page));
    columns.Add(2, BuildWriteSectorsGroup(ctx, page));
    columns.Add(2, BuildReadSectorsGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
