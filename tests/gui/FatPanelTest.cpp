// The "Fat" tab on a page of one window, its engine on the fake port with the emulator's
// module model answering, on virtual time.
#include "FakePanelContext.h"
#include "WindowHarness.h"
#include "ui/BarProgress.h"
#include "ui/panels/Panels.h"

#include "ModuleModel.h"
#include "q7test/ByteLists.h"
#include "q7test/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace q7;
using namespace q7::ui;

namespace {

// Joins the tab, the engine and the module model without a window or a real port. A click makes
// the engine write to the fake port, `respond` hands those bytes to `module` and returns its
// replies, and the tab logs the result into `ctx->lines`. File names the tab asks for come from
// the queue that ChooseFile() fills.
struct FatTab : PanelTabs {
    q7emu::ModuleModel module{*q7emu::FindProfile("vireon-240x320")};
    q7test::TempDir dir;
    // Replaces the module's answer to the PC's write number `at` (counted from 0).
    std::optional<std::pair<std::size_t, ByteString>> tamper;
    // Counts each write since construction, tampered or not; `tamper` is matched against it before
    // it is increased.
    std::size_t writes = 0;

    // The link is set up by hand as an open class 1 connection. No opening dialogue is sent, so a
    // test's first command is write number 0.
    FatTab() {
        BuildFatTab(new QWidget(&ctx->window), *ctx);
        ctx->w.port.open = true;
        ctx->w.engine.Link().deviceConnected = true;
        ctx->w.engine.Link().deviceClass = 1;
        ctx->w.engine.Link().baud = 115200;
        // The lambda keeps `this`, so a FatTab must stay where it was built. The model receives a
        // tampered write too, so its state moves on as usual and only the answer differs.
        ctx->w.port.respond = [this](const ByteString& written) {
            ByteString reply;
            for (const q7emu::Framed& unit : module.Receive(written))
                Append(reply, unit.reply);
            if (tamper && writes == tamper->first)
                reply = tamper->second;
            ++writes;
            return reply;
        };
    }
    // Call it before the click that asks for the file: the handler takes its answer during the
    // click.
    void ChooseFile(const std::string& path) { ctx->w.prompts.fileAnswers.push_back(path); }
    QString BarStyle() const { return Find<QProgressBar>("ProgressBarFat")->styleSheet(); }
    bool BarRed() const { return BarStyle().contains("#ff0000"); }
    // Matches only the start of a line, for lines whose ending a test does not want to fix.
    bool Logged(const std::string& start) const {
        for (const std::string& line : ctx->lines)
            if (line.starts_with(start))
                return true;
        return false;
    }
};

ByteString Data(std::size_t n) {
    return q7test::Pattern(n, 31, 7);
}

} // namespace

class FatPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void controlsHaveTheirBoundsAndDefaults();
    void writeAndReadBackAFile();
    void aFailedTransferTurnsTheBarRed();
    void dirLogsTheListingAndItsStatus();
    void aScreenBlockThatDoesNotFitIsRefused();
    void doubleAckIsCheckedWhenHidden();
    void theBarIsDrawnInItsColour();
    void doubleAckShowsForModulesThatKnowIt();
};

// Other tests here lean on these defaults: "Fnt1" is the name a file is written under,
// "Object.obj" the one read back, and "*" the pattern sent by the directory command.
void FatPanelTest::controlsHaveTheirBoundsAndDefaults() {
    FatTab tab;
    for (const char* name : {"GroupWriteFileFat_Handshaking", "GroupReadFileFat_Handshaking"}) {
        auto* spin = tab.Find<QSpinBox>(name);
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 50);
        QCOMPARE(spin->value(), 10);
    }
    QCOMPARE(tab.Find<QLineEdit>("GroupWriteFileFat_File")->text(), QString("Fnt1"));
    QCOMPARE(tab.Find<QLineEdit>("GroupReadFileFat_File")->text(), QString("Object.obj"));
    QCOMPARE(tab.Find<QLineEdit>("GroupDisplayImageFat_File")->text(), QString("Fn"));
    QCOMPARE(tab.Find<QLineEdit>("GroupDirFat_File")->text(), QString("*"));
    QCOMPARE(tab.Find<QLineEdit>("GroupEraseFat_File")->text(), QString("abcd"));
    QCOMPARE(tab.Find<QLineEdit>("GroupRunProgramFat_File")->text(), QString("Try1"));
    QCOMPARE(tab.Find<QLineEdit>("GroupCopyScreenFat_Filename")->text(), QString("scrsave"));
    QCOMPARE(tab.Find<QSpinBox>("GroupCopyScreenFat_Height")->value(), 1);
    // Word fields stop at 65535: 65536 would go out as 00 00.
    QCOMPARE(tab.Find<QSpinBox>("GroupDisplayImageFat_IndexH")->maximum(), 65535);
    QCOMPARE(tab.Find<QSpinBox>("GroupDisplayImageFat_IndexL")->maximum(), 65535);
    QVERIFY(tab.Find<QCheckBox>("CheckBoxDoubleAckXmit")->isChecked());
    QVERIFY(tab.Find<QCheckBox>("CheckBoxDoubleAckReceive")->isChecked());
    QVERIFY(!tab.Find<QCheckBox>("CheckBoxAppendToFile")->isChecked());
    QCOMPARE(tab.Find<QCheckBox>("CheckBoxLogAllData")->text(),
             QString("Log all data to demonstrate protcol"));
    QCOMPARE(tab.Find<QGroupBox>("GroupProgress")->title(), QString("Progress"));
}

void FatPanelTest::writeAndReadBackAFile() {
    FatTab tab;
    const ByteString data = Data(1000);
    tab.ChooseFile(tab.dir.WriteFile("in.bin", data));
    tab.Click("Button48");
    // The file arrives under the name in the tab's field, left at its default, not under the name
    // it has on the PC.
    QCOMPARE(tab.module.Files().at("Fnt1"), data);
    QVERIFY(tab.Logged("End Write FAT, "));

    // The read field starts with another name, so it is set to the file just written.
    tab.Find<QLineEdit>("GroupReadFileFat_File")->setText("Fnt1");
    const std::string out = tab.dir.File("out.bin");
    tab.ChooseFile(out);
    tab.Click("Button100");
    QCOMPARE(q7test::TempDir::Read(out), data);
    QVERIFY(tab.Logged("End Read FAT, "));
    // Both transfers ask for a file; the last title is the one from the read.
    QCOMPARE(tab.ctx->w.prompts.fileTitles.back(), std::string("Enter filename to save to"));
    auto* bar = tab.Find<QProgressBar>("ProgressBarFat");
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(tab.BarStyle().contains("#00ff00"));
}

void FatPanelTest::aFailedTransferTurnsTheBarRed() {
    FatTab tab;
    tab.module.PutFile("Object.obj", Data(100));
    // Index 1 is the second write of the read. Its answer is cut to 15 bytes of a 100-byte file,
    // so the tab waits for the rest until it times out.
    tab.tamper = std::pair{std::size_t{1}, ByteString(Data(15))}; // stalls after 15 bytes
    const std::string out = tab.dir.File("out.bin");
    tab.ChooseFile(out);
    tab.Click("Button100");
    QCOMPARE(tab.ctx->lines.back(), std::string("Timeout waiting for data"));
    QVERIFY(tab.BarRed());
    // A failed read must not leave a partial file behind.
    QVERIFY(!std::filesystem::exists(out));
}

void FatPanelTest::dirLogsTheListingAndItsStatus() {
    FatTab tab;
    tab.module.PutFile("A.TXT", Data(3));
    tab.module.PutFile("B.TXT", Data(3));
    tab.Click("Button49");
    // A reference to the live list, so the later checks see the lines that the second click adds.
    const auto& l = tab.ctx->lines;
    QCOMPARE(l.size(), std::size_t{4});
    QVERIFY(l[0].starts_with("Dir Fat "));
    // 2A is the "*" from the tab's field and 00 ends the string.
    QVERIFY(l[0].ends_with("[40 64 2A 00]"));
    QCOMPARE(l[1], std::string("A.TXT"));
    QCOMPARE(l[2], std::string("B.TXT"));
    QCOMPARE(l[3], std::string("<Ack>"));
    // Without a module the listing's line says why nothing came.
    tab.ctx->w.port.open = false;
    tab.ctx->w.engine.Link().deviceConnected = false;
    tab.Click("Button49");
    // The second listing adds just two lines, its heading and its status, with no file names
    // between them.
    QCOMPARE(l.size(), std::size_t{6});
    QCOMPARE(l[5], std::string("<No Display>"));
}

void FatPanelTest::aScreenBlockThatDoesNotFitIsRefused() {
    FatTab tab;
    tab.ctx->w.engine.Link().deviceClass = 0;
    tab.Find<QSpinBox>("GroupCopyScreenFat_Height")->setValue(320);
    tab.Click("Button14");
    QCOMPARE(tab.ctx->w.prompts.messages.size(), std::size_t{1});
    // The refusal comes before anything is sent. The same click with a height of 200 then goes
    // out, so it is the height that was refused.
    QVERIFY(tab.ctx->w.port.writes.empty());
    tab.Find<QSpinBox>("GroupCopyScreenFat_Height")->setValue(200);
    tab.Click("Button14");
    QCOMPARE(tab.ctx->w.port.writes.size(), std::size_t{1});
}

void FatPanelTest::doubleAckIsCheckedWhenHidden() {
    FatTab tab;
    auto* box = tab.Find<QCheckBox>("CheckBoxDoubleAckXmit");
    // Unchecked first, so that the check below can only pass if hiding the box sets it again.
    box->setChecked(false);
    tab.ctx->Hide(Visible::DoubleAck);
    QVERIFY(box->isChecked());
    // The card groups a Sorva-4 lacks carry their rule.
    int cardGroups = 0;
    // A control registered under several rules has one entry for each, so this counts entries of
    // the one rule and not distinct widgets.
    for (const auto& [rule, entry] : tab.ctx->visibility)
        cardGroups += rule == Visible::NotSorva4 ? 1 : 0;
    QCOMPARE(cardGroups, 3);
}

// The colour must reach the pixels under the application's style, not only a property.
void FatPanelTest::theBarIsDrawnInItsColour() {
    QProgressBar bar;
    // Without this the percentage text could cover the centre pixel that is sampled below.
    bar.setTextVisible(false);
    bar.resize(200, 24);
    BarProgress progress(&bar);
    // Position equals maximum, so the bar is full and its centre at (100, 12) lies in the coloured
    // part.
    progress.SetMaximum(3);
    progress.SetPosition(3);
    for (auto [colour, rgb] : {std::pair{ProgressColour::Lime, qRgb(0, 255, 0)},
                               std::pair{ProgressColour::Red, qRgb(255, 0, 0)}}) {
        progress.SetColour(colour);
        const QImage image = bar.grab().toImage();
        // The mask drops the alpha byte and leaves only red, green and blue to compare.
        QCOMPARE(image.pixel(100, 12) & 0xFFFFFF, rgb & 0xFFFFFF);
    }
    // 64-bit counts are clamped onto the bar's steps.
    progress.SetMaximum(std::int64_t{1} << 40);
    // 2^39 of 2^40 is one half, so the bar stands at half its steps, although neither number fits
    // into the int a QProgressBar takes.
    progress.SetPosition(std::int64_t{1} << 39);
    QCOMPARE(bar.value(), BarProgress::kSteps / 2);
}

// In the window: shown for a connected class-1 module; hidden, and checked, in No Display.
void FatPanelTest::doubleAckShowsForModulesThatKnowIt() {
    WindowHarness h;
    QVERIFY(h.InstallRom());
    // The ROM and the module's answers are in place before the window is created and opened.
    RespondAsClass1(h);
    h.Create();
    auto* box = h.Find<QCheckBox>("CheckBoxDoubleAckXmit");
    QVERIFY(box);
    h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
    h.Find<QPushButton>("Button1")->click();
    QVERIFY(!box->isHidden());
    QVERIFY(!h.Find<QWidget>("GroupCopyScreenFat")->isHidden());
    // Left unchecked on purpose: the last check then shows that hiding the box in No Display
    // checks it again.
    box->setChecked(false);
    h.Find<QPushButton>("Button3")->click();
    h.Find<QComboBox>("ComboBox1")->setEditText("No Display");
    h.Find<QPushButton>("Button1")->click();
    QVERIFY(box->isHidden());
    QVERIFY(box->isChecked());
}

QTEST_MAIN(FatPanelTest)
#include "FatPanelTest.moc"
