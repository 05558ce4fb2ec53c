// The "Raw SD" tab and the screen copies of "Tests", built on pages of one window over
// an engine wired to fakes: in No Display mode every command ends its line with
// "<No Display>"; with the fake port open the emulator's module model answers.
#include "FakePanelContext.h"
#include "ModuleModel.h"
#include "WindowHarness.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include "q7test/TempDir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace q7;
using namespace q7::ui;

namespace {

// Builds both tabs on one fake context. The checkbox belongs to neither tab, so it is made here,
// under the object name it has in the real window, and before the builders run. All widgets are
// children of ctx->window, which deletes them.
struct Tabs : PanelTabs {
    QCheckBox* v2Images = nullptr;
    // Null until OpenModule; a test that never calls it runs in No Display mode.
    std::unique_ptr<q7emu::ModuleModel> module;

    Tabs() {
        v2Images = new QCheckBox(&ctx->window);
        v2Images->setObjectName("CheckBoxV2Images");
        BuildRawSDTab(new QWidget(&ctx->window), *ctx);
        BuildTestsTab(new QWidget(&ctx->window), *ctx);
    }
    QStringList Lines() const {
        QStringList lines;
        for (const auto& l : ctx->lines)
            lines << QString::fromStdString(l);
        return lines;
    }
    QStringList Messages() const {
        QStringList shown;
        for (const auto& m : ctx->w.prompts.messages)
            shown << QString::fromStdString(m);
        return shown;
    }
    // The emulator's module model on the fake port; `reply` replaces every answer when set.
    void OpenModule(std::optional<ByteString> reply = std::nullopt) {
        // Marks the port open and the link connected directly, without a connect sequence. The
        // callback captures this, so the Tabs object must stay where it is while the port is in
        // use. The module processes the written bytes even when reply is set; only its answers are
        // swapped. An empty reply is not the same as none: it makes a module that stays silent.
        module = std::make_unique<q7emu::ModuleModel>(*q7emu::FindProfile("dv-128-k1"));
        ctx->w.port.open = true;
        ctx->w.engine.Link().deviceConnected = true;
        ctx->w.port.respond = [this, reply](const ByteString& written) {
            ByteString out;
            for (auto& unit : module->Receive(written))
                Append(out, reply ? *reply : unit.reply);
            return out;
        };
    }
};

using Setup = std::function<void(Tabs&)>;

} // namespace

// Lets std::function be a column type in the data tables. It has to stand outside the namespace
// and before the first use in addColumn.
Q_DECLARE_METATYPE(Setup)

class CardTabsTest : public QObject {
    Q_OBJECT

  private slots:
    void commandsInNoDisplayMode_data();
    void commandsInNoDisplayMode();
    void readSectorLines_data();
    void readSectorLines();
    void readSectorSavesTheSector();
    void writeSectorFromAFile();
    void readByteLines_data();
    void readByteLines();
    void refusedFieldsSendNothing_data();
    void refusedFieldsSendNothing();
    void oldFormatFieldsAndCardGroupsAreMarked();
    void shortLayoutIsNotedOnce_data();
    void shortLayoutIsNotedOnce();
    void multiSectorTransfers();
    void copyScreenToDisplaySendsThePanel();
    void rewriteLastLogLineInTheWindow();
    void windowDrawsCopyMcToScreenFromTheCard();
    void windowShowsTheCardControlsByModule();
};

// Each row clicks one button on the default field values, changed only by its setup, and expects
// the exact bytes. The time is 0.000 because nothing is waited for without a module.
void CardTabsTest::commandsInNoDisplayMode_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");
    const Setup none = [](Tabs&) {};
    // The two fields go out as 16 bits each, high byte first: 1 and 2 become 00 01 00 02.
    QTest::newRow("set addr") << Setup([](Tabs& t) {
        t.Spin("GroupAtA_AddH", 1);
        t.Spin("GroupAtA_AddL", 2);
    }) << "Button65"
                              << "Set Address 0.000 [40 41 00 01 00 02] <No Display>";
    QTest::newRow("execute") << none << "Button70"
                             << "Execute Program 0.000 [40 50 00 00 00 00] <No Display>";
    QTest::newRow("display obj") << none << "Button71"
                                 << "Display Object 0.000 [40 4F 00 00 00 00] <No Display>";
    QTest::newRow("copy scr to mc")
        << none << "Button76"
        << "Copy screen to Memory Card 0.000 [40 43 00 00 32 14 00 00 00] "
           "<No Display>";
    QTest::newRow("copy mc to scr, long")
        << none << "Button96"
        << "Copy Memory card to screen 0.000 [40 49 00 28 32 14 10 00 00 00] <No Display>";
    // The short layout leaves out the bytes 32 14 10 of the row above, the width, height and
    // colour mode; position and sector stay.
    QTest::newRow("copy mc to scr, V2 Images")
        << Setup([](Tabs& t) { t.v2Images->setChecked(true); }) << "Button96"
        << "Copy Memory card to screen 0.000 [40 49 00 28 00 00 00] <No Display>";
    QTest::newRow("play video, long")
        << none << "Button97"
        << "Play Video 0.000 [40 56 00 00 46 32 10 0A 02 5F 00 10 00] <No Display>";
    // Compared with the long row, 46 32 10 and the frame count 02 5F are gone, while the delay 0A
    // and the sector remain.
    QTest::newRow("play video, V2 Images")
        << Setup([](Tabs& t) { t.v2Images->setChecked(true); }) << "Button97"
        << "Play Video 0.000 [40 56 00 00 0A 00 10 00] <No Display>";
    // This command keeps the long layout even with "V2 Images" on: apart from the 4D its bytes are
    // those of the long video row. The log text is "Play Video" for both.
    QTest::newRow("dma")
        << Setup([](Tabs& t) { t.v2Images->setChecked(true); }) << "Button10"
        << "Play Video 0.000 [40 4D 00 00 46 32 10 0A 02 5F 00 10 00] <No Display>";
    QTest::newRow("write byte") << none << "Button69"
                                << "Write Byte 0.000 [40 77 7A] <No Display>";
    // These two log the reply themselves: without a module they say why none came.
    QTest::newRow("read sect") << none << "Button66"
                               << "<No Display>";
    QTest::newRow("read byte") << none << "Button68"
                               << "<No Display>";
}

void CardTabsTest::commandsInNoDisplayMode() {
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    QFETCH(QString, line);
    Tabs t;
    setup(t);
    t.Click(button.toLatin1().constData());
    // Only the last line is compared: with "V2 Images" on a note about the short layout comes
    // before the command, and the two reads log their transaction first.
    QCOMPARE(t.LastLine(), line);
    QVERIFY(t.Messages().isEmpty());
}

// The note belongs to the simulation, so it needs the short layout and at least one of the two
// card-backed simulations switched on. The rows turn these conditions off one at a time.
void CardTabsTest::shortLayoutIsNotedOnce_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("notes");
    const auto v2 = [](Tabs& t) { t.v2Images->setChecked(true); };
    QTest::newRow("long layouts") << Setup([](Tabs&) {}) << 0;
    QTest::newRow("V2 Images: once for both") << Setup(v2) << 1;
    // The inner lambda takes v2 by value because it runs in the test function, after this one has
    // returned.
    QTest::newRow("V2 Images, video simulated") << Setup([v2](Tabs& t) {
        v2(t);
        t.ctx->Settings().simCopyMcToScreen = false;
        t.ctx->Settings().simVideo = true;
    }) << 1;
    QTest::newRow("V2 Images, card reads not simulated") << Setup([v2](Tabs& t) {
        v2(t);
        t.ctx->Settings().simCopyMcToScreen = false;
    }) << 0;
    // With simulate off the note stays away, although the separate copy setting is left as it was.
    QTest::newRow("V2 Images, no simulation") << Setup([v2](Tabs& t) {
        v2(t);
        t.ctx->Settings().simulate = false;
    }) << 0;
}

void CardTabsTest::shortLayoutIsNotedOnce() {
    QFETCH(Setup, setup);
    Tabs t;
    setup(t);
    // Each button is clicked twice, so a note per click or per command would show up as a count of
    // 2 or 4.
    for (const char* button : {"Button96", "Button97", "Button96", "Button97"})
        t.Click(button);
    QTEST(static_cast<int>(t.Lines().filter("\"V2 Images\" on").size()), "notes");
}

void CardTabsTest::readSectorLines_data() {
    QTest::addColumn<ByteString>("reply");
    QTest::addColumn<QStringList>("lines");
    // High field 1 and low field 300 make three address bytes: 01, then 300 as 01 2C.
    const QString sent = "Read Sector 0.000 [40 52 01 01 2C]";
    QTest::newRow("refused") << ByteString{0x15}
                             << QStringList{sent, "<Nak> returned from read Sector"};
    // The first byte decides: a refusal with further bytes behind it is reported like the bare one
    // and not as a short sector.
    QTest::newRow("four-byte refusal")
        << ByteString{0x15, 0, 0, 1} << QStringList{sent, "<Nak> returned from read Sector"};
    // 300 of the 512 bytes arrive, so the read ends by running out of time and the message tells
    // how many came.
    QTest::newRow("short") << ByteString(300, 0x20)
                           << QStringList{
                                  sent, "Error, Missing response from read Sector after 300 bytes"};
}

void CardTabsTest::readSectorLines() {
    QFETCH(ByteString, reply);
    QFETCH(QStringList, lines);
    Tabs t;
    t.OpenModule(reply);
    t.Spin("GroupAtR_AddH", 1);
    t.Spin("GroupAtR_AddL", 300);
    t.Click("Button66");
    QStringList got = t.Lines();
    // The elapsed time is whatever virtual time the wait took.
    got[0].replace(QRegularExpression(R"(^Read Sector [0-9.]+ )"), "Read Sector 0.000 ");
    QCOMPARE(got, lines);
    QVERIFY(t.ctx->w.prompts.fileTitles.empty()); // no save dialog
}

void CardTabsTest::readSectorSavesTheSector() {
    Tabs t;
    t.OpenModule();
    ByteString sector(512);
    // The value wraps at 256, so every byte value occurs twice in the sector.
    for (std::size_t i = 0; i < sector.size(); ++i)
        sector[i] = static_cast<Byte>(i);
    t.module->WriteSector(3, sector);
    q7test::TempDir dir;
    const std::string path = dir.File("s.bin");
    // The fake prompts answer from this queue, so the path has to be in it before the click that
    // opens the save dialog.
    t.ctx->w.prompts.fileAnswers.push_back(path);
    t.Spin("GroupAtR_AddL", 3);
    t.Click("Button66");
    // One line for the transaction and one with the whole sector in hex; saving the file adds
    // none.
    QCOMPARE(t.ctx->lines.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(t.ctx->lines[1]), QString::fromStdString(HexOfBytes(sector)));
    QCOMPARE(t.ctx->w.prompts.fileTitles, std::vector<std::string>{"Save Sector to file?"});
    QCOMPARE(q7test::TempDir::Read(path), sector);
}

void CardTabsTest::writeSectorFromAFile() {
    Tabs t;
    q7test::TempDir dir;
    // The answers are used in order: the first click gets the file of 10 bytes, the second the one
    // of 513, a byte more than a sector.
    t.ctx->w.prompts.fileAnswers.push_back(dir.WriteFile("ten", ByteString(10, 0x41)));
    t.ctx->w.prompts.fileAnswers.push_back(dir.WriteFile("big", ByteString(513, 0x41)));
    t.Click("Button67");
    QVERIFY(t.LastLine().startsWith("Write Sector 0.000 [40 57 00 00 00 41 41"));
    const std::size_t before = t.ctx->lines.size();
    t.Click("Button67");
    // The refusal comes before anything is sent: the log does not grow and the only message is the
    // one about the size.
    QCOMPARE(t.ctx->lines.size(), before);
    QCOMPARE(t.Messages(), QStringList{"File must be less than or equal to a sector"});
}

void CardTabsTest::readByteLines_data() {
    QTest::addColumn<ByteString>("reply");
    QTest::addColumn<QString>("line");
    // A printable byte is shown as itself with its hex value, any other as a question mark. An
    // empty answer from an open module reads "<No response>", unlike the "<No Display>" of a run
    // without one.
    QTest::newRow("letter") << ByteString{0x41} << "A(41hex)";
    QTest::newRow("control") << ByteString{0x0D} << "?(0Dhex)";
    QTest::newRow("nothing") << ByteString{} << "<No response>";
}

void CardTabsTest::readByteLines() {
    QFETCH(ByteString, reply);
    QFETCH(QString, line);
    Tabs t;
    t.OpenModule(reply);
    t.Click("Button68");
    QCOMPARE(t.ctx->lines.size(), std::size_t{2});
    QVERIFY(t.Lines()[0].startsWith("Read Byte "));
    QVERIFY(!t.Lines()[0].endsWith(">")); // no outcome on the transaction line
    QCOMPARE(t.LastLine(), line);
}

// Fields that cannot be encoded. For this class the size and position fields take one byte each,
// as in the 32 14 of the copy command above, so 300 does not fit.
void CardTabsTest::refusedFieldsSendNothing_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::newRow("empty write byte")
        << Setup([](Tabs& t) { t.Find<QLineEdit>("GroupAtw_Text")->clear(); }) << "Button69";
    QTest::newRow("copy scr height 300 on class 0")
        << Setup([](Tabs& t) { t.Spin("GroupAtC_Hig", 300); }) << "Button76";
    QTest::newRow("copy mc width 300 on class 0")
        << Setup([](Tabs& t) { t.Spin("GroupAtI_Wid", 300); }) << "Button96";
    QTest::newRow("video pos y 300 on class 0")
        << Setup([](Tabs& t) { t.Spin("GroupAtV_PosY", 300); }) << "Button97";
}

void CardTabsTest::refusedFieldsSendNothing() {
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    Tabs t;
    setup(t);
    t.Click(button.toLatin1().constData());
    // A refusal gives exactly one message and no log line, so a command cut down to fit would fail
    // here.
    QVERIFY(t.ctx->lines.empty());
    QCOMPARE(t.Messages().size(), 1);
}

void CardTabsTest::oldFormatFieldsAndCardGroupsAreMarked() {
    Tabs t;
    QStringList marked;
    // Widgets without an object name may carry the mark as well; they are passed over because the
    // list below can only name the others.
    for (QWidget* w : t.ctx->window.findChildren<QWidget*>())
        if (w->property(kit::kOldImageFormatField).toBool() && !w->objectName().isEmpty())
            marked << w->objectName();
    marked.sort();
    // The lists are sorted because neither the widget tree nor the map promises this order. The
    // marked fields are the sizes and the frame count that the short layouts drop. The extra
    // parentheses keep the macro from splitting the braces at the commas.
    QCOMPARE(marked, (QStringList{"GroupAtI_Hig", "GroupAtI_Wid", "GroupAtV_Frames",
                                  "GroupAtV_Height", "GroupAtV_Width"}));
    QStringList perType;
    // The map holds one entry per widget and rule, so equal_range gives all widgets that share a
    // rule.
    auto [from, to] = t.ctx->visibility.equal_range(Visible::NotSorva4);
    for (auto it = from; it != to; ++it)
        perType << it->second.first->objectName();
    perType.sort();
    QCOMPARE(perType, (QStringList{"GroupAtC", "GroupAtI", "GroupAtO", "GroupAtP", "GroupAtV"}));
    // The two screen copies, and the row that holds them on the "Tests" page.
    QStringList connected;
    auto [cFrom, cTo] = t.ctx->visibility.equal_range(Visible::ConnectedDisplay);
    for (auto it = cFrom; it != cTo; ++it)
        connected << it->second.first->objectName();
    connected.sort();
    QCOMPARE(connected, (QStringList{"Button22", "Button24", "StripCopyScreen"}));
    // On "Raw SD" only the multi-sector read is for the extended layout.
    QStringList extended;
    auto [xFrom, xTo] = t.ctx->visibility.equal_range(Visible::Extended);
    // Both tabs register in the same map, so the entries are narrowed by name to the multi-sector
    // groups.
    for (auto it = xFrom; it != xTo; ++it)
        if (it->second.first->objectName().startsWith("GroupRead") ||
            it->second.first->objectName().startsWith("GroupWrite"))
            extended << it->second.first->objectName();
    QCOMPARE(extended, QStringList{"GroupReadSectors"});
}

void CardTabsTest::multiSectorTransfers() {
    Tabs t;
    t.OpenModule();
    q7test::TempDir dir;
    // 1000 bytes are less than two sectors, so the transfer has to fill up the last 24.
    ByteString data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<Byte>(i * 3);
    t.ctx->w.prompts.fileAnswers.push_back(dir.WriteFile("in.bin", data));
    t.Spin("GroupWriteSectors_Start", 5);
    t.Click("Button125");
    QVERIFY(t.LastLine().startsWith("Total time =  "));
    // The whole transfer leaves a single line, the total time, with no line per sector.
    QCOMPARE(t.ctx->lines.size(), std::size_t{1});

    const std::string out = dir.File("out.bin");
    t.ctx->w.prompts.fileAnswers.push_back(out);
    t.Spin("GroupReadSectors_Start", 5);
    t.Spin("GroupReadSectors_Count", 2);
    t.Click("Button115");
    QVERIFY(t.LastLine().startsWith("Total time =  "));
    // Reading the two sectors back gives 1024 bytes: the data and then the zeros that filled the
    // second sector.
    ByteString expected = data;
    expected.resize(1024, 0x00);
    QCOMPARE(q7test::TempDir::Read(out), expected);
    // Each transfer has to end its busy state; a depth above 0 would mean that one of them left it
    // on.
    QCOMPARE(t.ctx->w.prompts.busyDepth, 0);

    // A file the tool cannot read: the file layer's message.
    t.ctx->w.prompts.fileAnswers.push_back(dir.File("missing"));
    t.Click("Button125");
    QCOMPARE(t.Messages().size(), 1);
}

void CardTabsTest::copyScreenToDisplaySendsThePanel() {
    Tabs t;
    // The size is set by hand because no module is connected that would give one: 128 by 128 is
    // the 80 80 in the header below.
    t.ctx->panel.SetSize(128, 128);
    t.Click("Button22");
    QVERIFY(t.LastLine().startsWith("Image 0.000 [49 00 00 80 80 10 00 00"));
    QVERIFY(t.LastLine().endsWith("...] <No Display>"));
    // The log line is cut short with dots, so the length is checked on the recorded script: 6
    // header bytes and 2 bytes for each pixel, 32774 in all.
    QCOMPARE(t.ctx->w.script.recorded.size(), std::size_t{6 + 128 * 128 * 2});
}

void CardTabsTest::rewriteLastLogLineInTheWindow() {
    WindowHarness h;
    h.Create();
    h.form->LogLine("start");
    const LineLog lines = h.form->Lines();
    lines.Append("Sector 1 of 3");
    // Each rewrite replaces the last line only, so two of them after one Append leave one progress
    // line and do not touch "start".
    lines.RewriteLast("Sector 2 of 3");
    lines.RewriteLast("Sector 3 of 3");
    const auto range = h.Lines();
    QCOMPARE(std::vector<std::string>(range.begin(), range.end()),
             (std::vector<std::string>{"start", "Sector 3 of 3"}));
}

// The window sets the card-backed simulation up: "@I" reads the sector from the
// module and paints it, without a log line for the read.
void CardTabsTest::windowDrawsCopyMcToScreenFromTheCard() {
    WindowHarness h;
    QVERIFY(h.InstallRom());
    q7emu::ModuleModel module(*q7emu::FindProfile("dv-128-k1"));
    h.port.respond = [&module](const ByteString& w) {
        ByteString out;
        for (auto& unit : module.Receive(w))
            Append(out, unit.reply);
        return out;
    };
    // One sector of FF is exactly 16 by 16 pixels of 2 bytes, all white, which is why the size is
    // set to 16 by 16 below.
    module.WriteSector(0, ByteString(512, 0xFF));
    h.Create();
    // A port name instead of "No Display" makes the click on Button1 connect to the module that
    // answers on the fake port.
    h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
    QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(h.prompts.messages.empty());
    QCOMPARE(h.form->Panel().Width(), 128);
    // The long layout, whose size the simulation decodes.
    h.Find<QCheckBox>("CheckBoxV2Images")->setChecked(false);
    // The default position is 40 pixels down (the 28 hex in the command rows); at 0 the picture
    // starts in the panel's corner.
    h.Find<QSpinBox>("GroupAtI_PosY")->setValue(0);
    h.Find<QSpinBox>("GroupAtI_Wid")->setValue(16);
    h.Find<QSpinBox>("GroupAtI_Hig")->setValue(16);
    const std::size_t before = h.Lines().size();
    h.Find<QPushButton>("Button96")->click();
    QCOMPARE(h.Lines().size(), before + 1);
    QVERIFY(h.LastLine().rfind("Copy Memory card to screen", 0) == 0);
    const PcColor white = Rgb565ToColor(0xFFFF);
    QCOMPARE(h.form->Panel().At(0, 0), white);
    QCOMPARE(h.form->Panel().At(15, 15), white);
    // The first pixel right of the picture must still be black, so a picture drawn too wide is
    // noticed.
    QCOMPARE(h.form->Panel().At(16, 0), (PcColor{0, 0, 0}));
}

void CardTabsTest::windowShowsTheCardControlsByModule() {
    // The same window is built twice, once with a module and once in No Display mode, so each
    // check below holds for both unless it depends on module.
    for (const bool module : {false, true}) {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create(false);
        h.Find<QComboBox>("ComboBox1")->setEditText(module ? "/dev/pts/9" : "No Display");
        QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
        // Hidden by the window's rules (the pages of other tabs are hidden as well).
        QCOMPARE(!h.Find<QWidget>("Button22")->isHidden(), module);
        QCOMPARE(!h.Find<QWidget>("Button24")->isHidden(), module);
        // The number of sectors follows from the panel size: at 128 by 128 it would be 128 * 128 *
        // 2 / 512 = 64.
        if (module)
            QCOMPARE(h.Find<QWidget>("Button24")->toolTip(),
                     QString("%1 Sectors starting at 100000 will be overwritten in this operation")
                         .arg(h.form->Panel().Width() * h.form->Panel().Height() * 2 / 512));
        // Hidden in both runs, as the multi-sector read is tied to the extended layout; the write
        // group and the video group are shown with or without a module.
        QVERIFY(h.Find<QWidget>("GroupReadSectors")->isHidden());
        QVERIFY(!h.Find<QWidget>("GroupWriteSectors")->isHidden());
        QVERIFY(!h.Find<QWidget>("GroupAtV")->isHidden());
    }
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(CardTabsTest)
#include "CardTabsTest.moc"
