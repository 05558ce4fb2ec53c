// The "Tests" tab: the screen copies between the simulated panel and the module, the
// write-and-verify tests of the card, the transfer sequences, the echo test and the
// diagnostics, and the demonstration screens; the window adds "Autobaud".
#include "card/ScreenTransfers.h"
#include "diagnostics/CardVerify.h"
#include "diagnostics/DemoMacros.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/PacketEcho.h"
#include "protocol/ModuleConstants.h"
#include "ui/BarProgress.h"
#include "ui/panels/DemoDrawing.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace q7::ui {
namespace {

using namespace kit;

// What the tab's handlers share for the life of the window: the one generator of the
// tests (never reseeded), the bar and the echo test.
struct TestsState {
    TestRandom random;
    // Null until BuildTestGroups creates the bar. RunOf dereferences it without a check, so no
    // test may start before that call has returned.
    std::unique_ptr<BarProgress> progress;
    // Shared rather than local to a click, because "Stop" has to reach the same object that the
    // "Echo" handler is running.
    PacketEcho echo;
};

// The name serves twice: as the file name entered in the transfer group and as the name of the PC
// file within the chosen folder. The block size goes into the group's handshaking box.
struct SequenceEntry {
    const char* name;
    int blockSize;
};
// These are sent in this order and then read back in the same order, each with the same block size
// both ways.
constexpr SequenceEntry kSequenceFiles[] = {
    {"image.vxi", 10}, {"test.txt", 0}, {"program.q7p", 1}, {"sounds.wav", 50}};
// These are only received; the tab has no matching step that sends them.
constexpr SequenceEntry kResultFiles[] = {{"simage.vxi", 50}, {"sprog.vxi", 50}};

// Built afresh for each click. state.progress must already be set, which holds once
// BuildTestGroups has finished.
TestRun RunOf(PanelContext& ctx, TestsState& state) {
    return TestRun{ctx.GetEngine(), state.random, *state.progress, ctx.Lines()};
}

// The box is not built by this tab, so it is looked up by name at the time of the click. If it is
// not found, the card counts as one without FAT.
bool CardHasFat(PanelContext& ctx) {
    const auto* box = Find<QCheckBox>(ctx, "CheckBoxFat");
    return box && box->isChecked();
}

// Yields an empty string when the box is not found, so callers need no null check of their own.
QString SpeedEntry(PanelContext& ctx) {
    const auto* speed = Find<QComboBox>(ctx, "ComboBox5");
    return speed ? speed->currentText() : QString();
}

// The folder and the name as one path; a folder without a closing separator gets one.
std::string Joined(const QString& folder, const char* name) {
    std::string path = folder.toStdString();
    // An empty folder gets no separator, otherwise the file would land at the root. So "" with
    // test.txt stays "test.txt", relative to the working directory, while "/tmp" gives
    // "/tmp/test.txt".
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + name;
}

// Sets a transfer group of the "Fat" tab and presses its button with the PC file preset.
// A missing folder is logged and the file skipped.
void RunTransfer(PanelContext& ctx, const char* group, const char* button, const QString& folder,
                 const SequenceEntry& entry, const char* verb) {
    const std::string path = Joined(folder, entry.name);
    std::error_code ec;
    // A bare file name has an empty parent and means the working directory, so the check is passed
    // over. With the error code argument is_directory does not throw; a folder that can't be
    // examined counts as missing.
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        ctx.LogLine("Folder " + parent.string() + " not found: " + entry.name + " skipped");
        return;
    }
    // The group's fields are found by object name, built as group name plus suffix:
    // "GroupReadFileFat" gives "GroupReadFileFat_Handshaking" and "GroupReadFileFat_File".
    // Renaming those controls breaks the link without a compile error.
    const QString prefix = QString::fromLatin1(group);
    if (auto* spin = ctx.Window()->findChild<QSpinBox*>(prefix + "_Handshaking"))
        spin->setValue(entry.blockSize);
    if (auto* name = ctx.Window()->findChild<QLineEdit*>(prefix + "_File"))
        name->setText(QString::fromLatin1(entry.name));
    // Looked up before the log line, so a transfer that can't be started is not announced.
    auto* press = Find<QPushButton>(ctx, button);
    if (!press)
        return;
    ctx.LogLine(std::string(verb) + entry.name);
    // The path travels as a property of the button, so it must be set before click(). It is taken
    // off again afterwards, since setting an invalid QVariant removes a dynamic property; a later
    // click by hand then finds no preset left over from this file.
    press->setProperty(kPresetPcFile, QString::fromStdString(path));
    press->click();
    press->setProperty(kPresetPcFile, QVariant());
}

// Loose controls as one item of the page's columns, without a caption of their own.
QWidget* Strip(QWidget* page, const char* name, QLayout* layout) {
    // The strip takes ownership of the layout, and widgets placed in that layout become children
    // of the strip even though callers create them with the page as parent. The layout passed in
    // must not belong to another widget yet.
    auto* strip = new QWidget(page);
    strip->setObjectName(name);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3); // as close as the controls of a group
    strip->setLayout(layout);
    return strip;
}

// With a null spin the group has only its button, and spinCaption is not used. The button's object
// name is derived from the group's: "GroupRandomBytes" gives "GroupRandomBytes_Start".
QGroupBox* TestGroup(PanelContext& ctx, QWidget* page, const QString& caption, const QString& name,
                     const QString& spinCaption, QSpinBox* spin, std::function<void()> start) {
    auto* group = Group(caption, name, page);
    auto* row = Tight(new QHBoxLayout(group));
    if (spin) {
        // The caller creates the box on the page, because its start function has to capture the
        // pointer before this group exists. Here it moves into the group.
        spin->setParent(group);
        auto* label = new QLabel(spinCaption, group);
        label->setBuddy(spin);
        row->addWidget(label);
        row->addWidget(spin);
    }
    auto* button = Button("Start!", name + "_Start", group);
    row->addWidget(button);
    row->addStretch();
    ctx.OnClick(button, std::move(start));
    return group;
}

// Fills column 0 and creates the progress bar that the tests report to. The handlers keep the
// state alive through their copies of the shared pointer, but hold ctx by reference, so ctx must
// outlive the page's controls.
void BuildTestGroups(QWidget* page, PanelContext& ctx, const std::shared_ptr<TestsState>& state,
                     Columns& columns) {
    auto* sectors = Spin("SpinSectors", 1, kSectorTestMax, 20, page);
    columns.Add(0, TestGroup(ctx, page, "Write Random Sectors + Verify", "GroupRandomSectors",
                             "Sectors", sectors, [&ctx, state, sectors] {
                                 // The count and the FAT box are read when the button is clicked,
                                 // not when the tab is built.
                                 TestRun run = RunOf(ctx, *state);
                                 WriteRandomSectors(run, sectors->value(), CardHasFat(ctx));
                             }));
    auto* bytes = Spin("SpinBytes", 1, kByteTestMax, 100, page);
    columns.Add(0, TestGroup(ctx, page, "Write Random Bytes + Verify", "GroupRandomBytes", "Bytes",
                             bytes, [&ctx, state, bytes] {
                                 TestRun run = RunOf(ctx, *state);
                                 WriteRandomBytes(run, bytes->value(), CardHasFat(ctx));
                             }));
    auto* files = Spin("SpinFiles", kFileTestMin, kFileTestMax, 20, page);
    QGroupBox* fileGroup =
        TestGroup(ctx, page, "Write Random Fat files + Verify", "GroupRandomFatFiles", "Files",
                  files, [&ctx, state, files] {
                      TestRun run = RunOf(ctx, *state);
                      // One reading of the speed entry serves both the fast check and the text
                      // handed on, so the two can't disagree.
                      const std::string speed = SpeedEntry(ctx).toStdString();
                      WriteRandomFatFiles(run, files->value(), IsFastSpeedEntry(speed), speed);
                  });
    // Appending takes no count from the user, hence the empty caption and the null spin box.
    QGroupBox* appendGroup =
        TestGroup(ctx, page, "Append Rand Fat files + Verify", "GroupAppendFatFiles", {}, nullptr,
                  [&ctx, state] {
                      TestRun run = RunOf(ctx, *state);
                      const std::string speed = SpeedEntry(ctx).toStdString();
                      AppendRandomFatFiles(run, IsFastSpeedEntry(speed), speed);
                  });
    // Only the two file tests depend on the FAT setting for their visibility. The sector and byte
    // tests stay, and ask CardHasFat at each run instead.
    for (QGroupBox* group : {fileGroup, appendGroup}) {
        ctx.RegisterVisibility(Visible::Fat, group);
        columns.Add(0, group);
    }
    auto* bar = new QProgressBar(page);
    bar->setObjectName("ProgressBarTests");
    columns.Add(0, bar);
    // The handlers connected above use this object, though they were set up before it existed.
    // They run only on a click, which can't arrive until the tab has been built.
    state->progress = std::make_unique<BarProgress>(bar);
}

QWidget* BuildSequences(QWidget* page, PanelContext& ctx) {
    auto* column = new QVBoxLayout;
    QWidget* strip = Strip(page, "StripSequences", column);
    auto* grid = new QGridLayout;
    const QString home = QDir::homePath();
    auto* source = Edit(home + "/q7root/scriptrun/", "EditSourceFolder", page);
    auto* destination = Edit(home + "/q7tests/manual/", "EditDestinationFolder", page);
    auto* sourceLabel = new QLabel("Source Folder", page);
    auto* destinationLabel = new QLabel("Destination Folder", page);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(source, 0, 1);
    grid->addWidget(destinationLabel, 1, 0);
    grid->addWidget(destination, 1, 1);
    column->addLayout(grid);
    auto* transfer = AddButton(column,
                               "Transfer 4 files to  Display  and back (After open and "
                               "256kb set)",
                               "ButtonTransfer4Files");
    auto* receive = AddButton(column, "Receive Test results  from Display", "ButtonReceiveResults");
    for (QWidget* w : std::initializer_list<QWidget*>{source, destination, sourceLabel,
                                                      destinationLabel, transfer, receive, strip})
        ctx.RegisterVisibility(Visible::Extended, w);
    // Both folders are read at the click, so edits to the fields apply at once. The first loop
    // goes through all four files before the second begins, and a file skipped for want of its
    // folder does not stop the ones after it.
    ctx.OnClick(transfer, [&ctx, source, destination] {
        for (const SequenceEntry& entry : kSequenceFiles)
            RunTransfer(ctx, "GroupWriteFileFat", "Button48", source->text(), entry,
                        "Transmitting ");
        for (const SequenceEntry& entry : kSequenceFiles)
            RunTransfer(ctx, "GroupReadFileFat", "Button100", destination->text(), entry,
                        "Receiving ");
    });
    // Uses the same destination folder and the same read group as the second half of the sequence
    // above; the source folder plays no part.
    ctx.OnClick(receive, [&ctx, destination] {
        for (const SequenceEntry& entry : kResultFiles)
            RunTransfer(ctx, "GroupReadFileFat", "Button100", destination->text(), entry,
                        "Receiving ");
    });
    return strip;
}

QGroupBox* BuildEchoGroup(QWidget* page, PanelContext& ctx,
                          const std::shared_ptr<TestsState>& state) {
    auto* group = Group("Data packet echo Tests", "GroupEchoTests", page);
    auto* grid = Tight(new QGridLayout(group));
    auto* size = Spin("SpinPacketSize", 0, kEchoPacketMax, kEchoPacketDefault, group);
    grid->addWidget(new QLabel("Packet Size", group), 0, 0);
    grid->addWidget(size, 0, 1);
    auto* echo = Button("Echo", "Button116", group);
    auto* stop = Button("Stop", "Button117", group);
    grid->addWidget(echo, 1, 0);
    grid->addWidget(stop, 1, 1);
    auto* counts = new QLabel(group);
    counts->setObjectName("LabelEchoCounts");
    grid->addWidget(counts, 2, 0, 1, 2);
    // The size is handed over as a function, not a number, so whoever calls it during the run gets
    // the value then in the box. The title is put together from the fixed caption each time;
    // appending to the current title would make it grow with every report.
    ctx.OnClick(echo, [&ctx, state, size, group, counts] {
        state->echo.Run(
            ctx.GetEngine(), state->random, [size] { return size->value(); },
            [group, counts](const std::string& text) {
                counts->setText(QString::fromStdString(text));
                group->setTitle("Data packet echo Tests " + QString::fromStdString(text));
            },
            ctx.Sink());
    });
    // "Stop" acts while the echo test waits: it is not behind the window's guard.
    QObject::connect(stop, &QPushButton::clicked, group, [state] { state->echo.Stop(); });
    ctx.RegisterVisibility(Visible::Extended, group);
    return group;
}

// Each button that needs a value has its box beside it in the same row: the page number next to
// "Misc test", the confirmation byte next to "Erase Flash".
QWidget* BuildDiagnostics(QWidget* page, PanelContext& ctx) {
    auto* grid = new QGridLayout;
    QWidget* strip = Strip(page, "StripDiagnostics", grid);
    auto* stack = Button("Check Stack", "btchkstk", page);
    auto* rc = Button("Get extended RC", "btgetxrc", page);
    auto* misc = Button("Misc test", "Mis", page);
    auto* pageNumber = Spin("SpinEditMisc", 0, 255, 0, page);
    auto* erase = Button("Erase Flash", "Button127", page);
    auto* confirm = Spin("SpinEraseConfirm", 0, 255, kFlashEraseConfirmDefault, page);
    // Affects only how the number is shown and typed. The box still holds a plain integer, so 0x10
    // on screen is 16 from value().
    confirm->setDisplayIntegerBase(16);
    confirm->setPrefix("0x");
    confirm->setToolTip("The confirmation byte the module requires to erase its flash");
    auto* csd = Button("Read CSD", "Button28", page);
    auto* touch = Button("Touch Calibration", "Button118", page);
    grid->addWidget(stack, 0, 0);
    grid->addWidget(rc, 0, 1);
    grid->addWidget(misc, 1, 0);
    grid->addWidget(pageNumber, 1, 1);
    grid->addWidget(erase, 2, 0);
    grid->addWidget(confirm, 2, 1);
    grid->addWidget(csd, 3, 0);
    grid->addWidget(touch, 3, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{stack, rc, misc, pageNumber, erase, confirm,
                                                      csd, touch, strip})
        ctx.RegisterVisibility(Visible::Extended, w);
    ctx.OnClick(stack, [&ctx] { CheckStack(ctx.GetEngine(), ctx.Sink()); });
    ctx.OnClick(rc, [&ctx] { GetExtendedRc(ctx.GetEngine(), ctx.Sink()); });
    ctx.OnClick(misc, [&ctx, pageNumber] {
        ReadFlashPage(ctx.GetEngine(), pageNumber->value(), {}, ctx.Sink());
    });
    ctx.OnClick(erase, [&ctx, confirm] {
        // The box is limited to 0 to 255, so the cast loses nothing. Widening that range would cut
        // the value to its low byte.
        EraseFlash(ctx.GetEngine(), static_cast<std::uint8_t>(confirm->value()), ctx.Sink());
    });
    ctx.OnClick(csd, [&ctx] { ReadCsd(ctx.GetEngine(), ctx.Sink()); });
    ctx.OnClick(touch, [&ctx] { TouchCalibration(ctx.GetEngine(), ctx.Sink()); });
    return strip;
}

void BuildMacros(QWidget* page, PanelContext& ctx, Columns& columns) {
    auto* group = Group("'Macros'", "GroupMacros", page);
    auto* grid = Tight(new QGridLayout(group));
    // Created before the table because both chart entries capture it; each reads the percentage at
    // its own click.
    auto* percent = Spin("SpinChartPercent", 0, 100, kChartPercentDefault, group);
    struct MacroButton {
        const char* caption;
        const char* name;
        std::function<void()> click;
    };
    // The order here decides the places in the grid, two to a row from left to right.
    const MacroButton buttons[] = {
        {"Power off", "Button36", [&ctx] { Button36Click(ctx); }},
        {"Pending", "Button35", [&ctx] { Button35Click(ctx); }},
        {"Sm rRect", "Button38", [&ctx] { Button38Click(ctx); }},
        {"Lg rRect", "Button39", [&ctx] { Button39Click(ctx); }},
        {"rRect using BM", "Button41", [&ctx] { Button41Click(ctx); }},
        {"Whats New", "Button42", [&ctx] { Button42Click(ctx); }},
        {"Chart", "Chart", [&ctx, percent] { ChartClick(ctx, percent->value()); }},
        {"Chart L", "Button43", [&ctx, percent] { Button43Click(ctx, percent->value()); }},
    };
    int i = 0;
    for (const MacroButton& b : buttons) {
        auto* button = Button(b.caption, b.name, group);
        // With eight entries the rows 0 to 3 are filled: "Chart" has i = 6 and goes to row 3,
        // column 0, and "Chart L" has i = 7 and goes to row 3, column 1.
        grid->addWidget(button, i / 2, i % 2);
        ctx.OnClick(button, b.click);
        ++i;
    }
    // After the loop i is 8, so the percentage stands in row 4, under "Chart". This counts on an
    // even number of buttons: with nine, row 4, column 0 would already hold the last one.
    grid->addWidget(percent, i / 2, 0);
    columns.Add(1, group);
    ctx.RegisterVisibility(Visible::Extended, group);

    auto* row = new QHBoxLayout;
    QWidget* strip = Strip(page, "StripTriRectCir", row);
    auto* shapes = Button("Triangle, Rect, Circle", "bttrirectcir", page);
    auto* x = Spin("SpinTriRectCirX", 0, 500, 0, page);
    auto* y = Spin("SpinTriRectCirY", 0, 500, 0, page);
    auto* xLabel = new QLabel("x:", page);
    auto* yLabel = new QLabel("y:", page);
    row->addWidget(shapes);
    row->addWidget(xLabel);
    row->addWidget(x);
    row->addWidget(yLabel);
    row->addWidget(y);
    row->addStretch();
    // Over the sequences: under the macros it would make that column the page's tallest.
    columns.Add(2, strip);
    for (QWidget* w : std::initializer_list<QWidget*>{shapes, x, y, xLabel, yLabel, strip})
        ctx.RegisterVisibility(Visible::Extended, w);
    ctx.OnClick(shapes, [&ctx, x, y] { bttrirectcirClick(ctx, x->value(), y->value()); });
}

} // namespace

void BuildTestsTab(QWidget* page, PanelContext& ctx) {
    // Owned jointly by the handlers that capture it, so it lives on after this function returns.
    auto state = std::make_shared<TestsState>();
    // The card tests, the module's diagnostics, and the transfer sequences with their
    // long captions.
    Columns columns(page, 3);

    auto* copies = new QVBoxLayout;
    QWidget* copyStrip = Strip(page, "StripCopyScreen", copies);
    auto* toDisplay = kit::AddButton(copies, "Copy Screen to Display", "Button22");
    auto* toScreen = kit::AddButton(copies, "Copy Display to Screen", "Button24");
    for (QWidget* w : std::initializer_list<QWidget*>{toDisplay, toScreen, copyStrip})
        ctx.RegisterVisibility(Visible::ConnectedDisplay, w);
    // Registered under a role, so that the button can be reached through the context without
    // knowing its object name.
    ctx.RegisterRole(ShellRole::CopyDisplayToScreen, toScreen);
    // The image is built from the simulated panel as it is at the click, for the device class
    // selected at that moment.
    const auto Button22Click = [&ctx] {
        kit::SendBuilt(ctx, BuildScreenImage(ctx.Panel(), ctx.DeviceClass()));
    };
    const auto Button24Click = [&ctx] {
        Prompts& prompts = ctx.GetPrompts();
        // The start sector is fetched from the settings on each click, so a changed setting
        // applies to the next copy.
        CopyDisplayToScreen(ctx.GetEngine(), ctx.Panel(), ctx.Settings().startSector,
                            [&prompts](std::string_view message) { prompts.Message(message); });
    };
    ctx.OnClick(toDisplay, Button22Click);
    ctx.OnClick(toScreen, Button24Click);
    columns.Add(0, copyStrip);
    columns.Add(0, ctx.CreateShellGroup(ShellGroup::Autobaud, page));
    BuildTestGroups(page, ctx, state, columns);

    columns.Add(1, BuildEchoGroup(page, ctx, state));
    columns.Add(1, BuildDiagnostics(page, ctx));
    BuildMacros(page, ctx, columns);

    // Comes after BuildMacros, which has already put the shapes strip into column 2; swapping the
    // calls would put the strip below the sequences.
    columns.Add(2, BuildSequences(page, ctx));
    columns.Finish();
}

} // namespace q7::ui
