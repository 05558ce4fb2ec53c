// The "Tests" tab in the window: the tests refuse to start without a module, the transfer
// sequences drive the "Fat" tab, and the demonstration screens draw on the simulated panel
// exactly what the emulator's module draws on its own.
#include "WindowHarness.h"

#include "ModuleModel.h"
#include "ModuleScreen.h"
#include "diagnostics/DemoMacros.h"
#include "q7test/TempDir.h"
#include "ui/ColorSwatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>

using namespace q7;

namespace {

// The window opened on the emulator's module (model and screen) through the fake port.
struct ModuleWindow {
    // The model must be a name the emulator knows, since the profile found is used without a
    // check.
    explicit ModuleWindow(const char* model = "vireon-240x320")
        : profile(*q7emu::FindProfile(model)), module(profile) {}
    // Has to stay above the module: members are initialised in the order they are declared, and
    // the module is built from this profile.
    const q7emu::ModuleProfile& profile;
    WindowHarness h;
    q7emu::ModuleModel module;
    // Empty until Open, because the screen needs the ROM file that Open installs.
    std::unique_ptr<q7emu::ModuleScreen> screen;

    // Joins tool and emulator, then connects. The hook and the port's answers must be in place
    // before the click, which already talks to the module. Both hold a pointer to this object, so
    // it must stay where it is afterwards. True means that the port is open and the tool's panel
    // is as wide as the module's.
    bool Open() {
        if (!h.InstallRom())
            return false;
        // The module draws its texts with the ROM image the tool loads.
        screen = std::make_unique<q7emu::ModuleScreen>(profile, h.dir.path().toStdString() +
                                                                    "/Disp/H/Dv-128-K1.Q7Rom");
        // Lets the screen draw every command the module passes on and add to its reply; this is
        // the second drawing that Difference compares with the tool's own.
        module.SetCommandHook([this](std::span<const Byte> command, ByteString& reply) {
            screen->Handle(command, reply);
        });
        // One write may complete several commands, so their replies are joined in order into a
        // single answer.
        h.port.respond = [this](const ByteString& w) {
            ByteString out;
            for (auto& unit : module.Receive(w))
                Append(out, unit.reply);
            return out;
        };
        // Asks for the extended layout.
        h.Create(true);
        h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
        h.Find<QPushButton>("Button1")->click();
        return h.port.IsOpen() && h.form->Panel().Width() == screen->Panel().Width();
    }
    // The first pixel where the tool's panel and the module's differ, or "".
    QString Difference() const {
        const SimPanel& tool = h.form->Panel();
        const SimPanel& mod = screen->Panel();
        // Both panels are read with the same coordinates below, so a difference in size has to be
        // ruled out first.
        if (tool.Width() != mod.Width() || tool.Height() != mod.Height())
            return "sizes differ";
        // Goes row by row from the top and stops at the first mismatch. Colours are compared as
        // 16-bit values, so differences in the low bits that RGB565 drops do not count.
        for (int y = 0; y < tool.Height(); ++y)
            for (int x = 0; x < tool.Width(); ++x)
                if (ColorToRgb565(tool.At(x, y)) != ColorToRgb565(mod.At(x, y)))
                    return QString("differs at %1,%2").arg(x).arg(y);
        return {};
    }
    // Looks only at the first byte of each write, and connecting may have sent some already, so
    // callers compare the count before and after an action.
    std::size_t WritesStartingWith(Byte op) const {
        return static_cast<std::size_t>(
            std::count_if(h.port.writes.begin(), h.port.writes.end(),
                          [op](const ByteString& w) { return !w.empty() && w[0] == op; }));
    }
};

} // namespace

class TestsTabTest : public QObject {
    Q_OBJECT

  private slots:
    // Every button must answer with exactly one log line for "No Display" and touch nothing else.
    void withoutAModuleNothingStarts() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create(true);
        h.Find<QComboBox>("ComboBox1")->setEditText("No Display");
        h.Find<QPushButton>("Button1")->click();
        const std::size_t writes = h.port.writes.size();
        const char* buttons[] = {"GroupRandomSectors_Start",
                                 "GroupRandomBytes_Start",
                                 "GroupRandomFatFiles_Start",
                                 "GroupAppendFatFiles_Start",
                                 "Button116",
                                 "Button28",
                                 "btchkstk",
                                 "Mis"};
        for (const char* name : buttons) {
            // Counted anew for each button, so one that logs twice cannot make up for one that
            // stays silent.
            const std::size_t before = h.Lines().size();
            h.Find<QPushButton>(name)->click();
            QCOMPARE(h.Lines().size(), before + 1);
            QVERIFY2(h.LastLine().ends_with("<No Display>"), h.LastLine().c_str());
        }
        QCOMPARE(h.port.writes.size(), writes);
        // The refusal comes before any question, including the one the sector test asks about a
        // FAT card.
        QVERIFY(h.prompts.questions.empty());
    }

    // Each row is named after the button it presses.
    void macrosDrawWhatTheModuleDraws_data() {
        QTest::addColumn<QString>("button");
        for (const char* name :
             {"Chart", "Button43", "Button35", "Button42", "Button38", "Button39", "bttrirectcir"})
            QTest::newRow(name) << name;
    }
    // The same bytes are drawn twice, by the tool on its simulated panel and by the emulator's
    // screen, and the two pictures must agree pixel by pixel.
    void macrosDrawWhatTheModuleDraws() {
        QFETCH(QString, button);
        ModuleWindow m;
        QVERIFY(m.Open());
        // The module starts with its own information screen.
        QVERIFY(m.h.form->Send(CommandBytes{'E'}).Acked());
        m.h.Find<QSpinBox>("SpinTriRectCirX")->setValue(30);
        m.h.Find<QPushButton>(qPrintable(button))->click();
        QVERIFY(m.h.prompts.messages.empty());
        QCOMPARE(m.Difference(), QString());
        // Two black panels would agree as well, so more than 50 pixels must have been lit. The
        // loops use the 240 x 320 size of the default model.
        int lit = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x)
                lit += ColorToRgb565(m.h.form->Panel().At(x, y)) != 0;
        QVERIFY(lit > 50);
    }

    // The runner sends the macros from DemoMacroCommands: byte for byte what the buttons
    // send, with the panel values each macro leaves carried into the next.
    void theRunnersMacrosSendTheWindowsBytes_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("macros");
        // The two lists pair up by position: "Button36" stands for "power-off", "Button35" for
        // "pending", and so on.
        QTest::newRow("each once") << QStringList{"Button36", "Button35", "Button38", "Button39",
                                                  "Button41", "Button42", "Chart",    "Button43"}
                                   << QStringList{"power-off", "pending",   "sm-rrect", "lg-rrect",
                                                  "rrect-bm",  "whats-new", "chart",    "chart-l"};
        // "Whats New" draws its picture area in the rectangle colour a chart left.
        QTest::newRow("colour carried") << QStringList{"Chart", "Button42", "Button35"}
                                        << QStringList{"chart", "whats-new", "pending"};
    }
    void theRunnersMacrosSendTheWindowsBytes() {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, macros);
        ModuleWindow m;
        QVERIFY(m.Open());
        // Must equal the 40 passed to DemoMacroCommands below, or the chart's bytes differ.
        m.h.Find<QSpinBox>("SpinChartPercent")->setValue(40);
        // Leaves out what was sent while connecting, so that only the buttons' bytes are compared.
        const std::size_t before = m.h.port.writes.size();
        for (const QString& button : buttons)
            m.h.Find<QPushButton>(qPrintable(button))->click();
        QVERIFY(m.h.prompts.messages.empty());
        // All writes are joined into one string, so the comparison covers the bytes and their
        // order but not how they were split into writes.
        ByteString window;
        for (std::size_t i = before; i < m.h.port.writes.size(); ++i)
            Append(window, m.h.port.writes[i]);

        // Kept outside the loop, since each macro reads and changes it as the buttons do the
        // window's controls. Its starting values have to match those of a freshly made window.
        DemoPanels panels;
        ByteString runner;
        for (const QString& name : macros) {
            const auto macro = DemoMacroNamed(name.toStdString());
            QVERIFY(macro);
            for (const BuiltCommand& c :
                 DemoMacroCommands(*macro, panels, 40, m.h.form->DeviceClass()).commands) {
                // A command that was refused has no place in the comparison, so it fails here and
                // not as a puzzling difference in bytes.
                QVERIFY(c.Sends());
                Append(runner, c.bytes);
            }
        }
        QCOMPARE(runner, window);
    }

    // The centre lies 7 to the right of the value set: 300 gives 307 and is refused, 100 gives 107
    // and fits.
    void shapesThatDoNotFitAClassZeroModuleAreRefused() {
        ModuleWindow m("dv-128-k1");
        QVERIFY(m.Open());
        const std::size_t writes = m.h.port.writes.size();
        // The circle's centre would be 307: one byte carries 0 to 255 (it went out as 51).
        m.h.Find<QSpinBox>("SpinTriRectCirX")->setValue(300);
        m.h.Find<QPushButton>("bttrirectcir")->click();
        // One message for the whole group of shapes, naming the value and its limit.
        QCOMPARE(m.h.prompts.messages.size(), std::size_t{1});
        const std::string& refusal = m.h.prompts.messages.front();
        QVERIFY2(refusal.find("Start x") != std::string::npos, refusal.c_str());
        QVERIFY2(refusal.find("255") != std::string::npos, refusal.c_str());
        // Nothing at all was sent, not even a shape before the one that does not fit; when all
        // fit, three writes go out.
        QCOMPARE(m.h.port.writes.size(), writes);
        m.h.Find<QSpinBox>("SpinTriRectCirX")->setValue(100);
        m.h.Find<QPushButton>("bttrirectcir")->click();
        QCOMPARE(m.h.port.writes.size(), writes + 3);
    }

    // The chart works through the window's own controls, so the values of its last rectangle and
    // text are still there afterwards.
    void chartLeavesItsValuesInThePanels() {
        ModuleWindow m;
        QVERIFY(m.Open());
        // Taken after connecting, so that only the chart's own rectangles are counted.
        const std::size_t rects = m.WritesStartingWith('r');
        m.h.Find<QPushButton>("Chart")->click();
        // Two bars and the remaining-capacity bar once more.
        QCOMPARE(m.WritesStartingWith('r'), rects + 3);
        QCOMPARE(m.h.Find<QSpinBox>("Groupr_StartX")->value(), 140);
        QCOMPARE(m.h.Find<QSpinBox>("Groupr_EndY")->value(), 25);
        QCOMPARE(m.h.Find<ui::ColorSwatch>("Groupr_Color")->Color(), (PcColor{0, 255, 0}));
        QCOMPARE(m.h.Find<QLineEdit>("GroupS_Text")->text(), QString("Est 12.33 Hours Remaining"));
        // At 40 percent the bar is drawn in red, where the starting value gave green.
        m.h.Find<QSpinBox>("SpinChartPercent")->setValue(40);
        m.h.Find<QPushButton>("Chart")->click();
        QCOMPARE(m.h.Find<ui::ColorSwatch>("Groupr_Color")->Color(), (PcColor{255, 0, 0}));
        // "Power off" sends its three commands and leaves the toggles as they were.
        const bool displayOn = m.h.Find<QAbstractButton>("SpeedButton1")->isChecked();
        // The button's last command is 'E', and sending it by this route must not change the
        // display toggle on the window.
        m.h.Find<QPushButton>("Button36")->click();
        QCOMPARE(m.h.port.writes.back(), ByteString{'E'});
        QCOMPARE(m.h.Find<QAbstractButton>("SpeedButton1")->isChecked(), displayOn);
    }

    // The sector test asks before it goes on with a FAT card: a "no" sends nothing, a "yes" runs
    // the test to its end.
    void sectorTestOnAFatCardAsksFirst() {
        ModuleWindow m;
        QVERIFY(m.Open());
        // The question depends on the card being taken as FAT, so this is made sure of first.
        QVERIFY(m.h.Find<QCheckBox>("CheckBoxFat")->isChecked());
        m.h.prompts.questionAnswers = {false};
        const std::size_t writes = m.h.port.writes.size();
        m.h.Find<QPushButton>("GroupRandomSectors_Start")->click();
        QCOMPARE(m.h.prompts.questions.size(), std::size_t{1});
        QCOMPARE(m.h.port.writes.size(), writes);
        // Replaces the list of answers, so the second click gets a "yes".
        m.h.prompts.questionAnswers = {true};
        m.h.Find<QSpinBox>("SpinSectors")->setValue(2);
        m.h.Find<QPushButton>("GroupRandomSectors_Start")->click();
        QCOMPARE(m.h.LastLine(), std::string("Verify of 2 Sectors - OK"));
        // The result must not have turned the progress bar red.
        QVERIFY(!m.h.Find<QProgressBar>("ProgressBarTests")->styleSheet().contains("#ff0000"));
    }

    // "Stop" acts while the echo test waits, past the window's guard.
    void stopEndsTheEchoTest() {
        ModuleWindow m;
        // Exchanged before Open, which sets the command hook on the module; a module put in later
        // would have no hook and draw nothing.
        m.module = q7emu::ModuleModel(*q7emu::FindProfile("vireon-240x320"), {},
                                      q7emu::Modes{.echoOnZ = true});
        QVERIFY(m.Open());
        int pumps = 0;
        // Runs while the echo test waits. The stop button is pressed on the fourth call only,
        // which gives the count of 4 in the log and the label.
        m.h.pump.onPump = [&] {
            if (++pumps == 4)
                m.h.Find<QPushButton>("Button117")->click();
        };
        // Does not return until the test has been stopped, so the callback has to be in place
        // already.
        m.h.Find<QPushButton>("Button116")->click();
        // The callback refers to the local counter, so it is taken away before that counter goes
        // out of scope.
        m.h.pump.onPump = {};
        QCOMPARE(m.h.LastLine(), std::string("Echo test stopped, Sent =4 Errs=0"));
        QCOMPARE(m.h.Find<QLabel>("LabelEchoCounts")->text(), QString("Sent =4 Errs=0"));
    }

    // Sends four files to the module's card, then fetches two results back, first with a
    // destination folder that does not exist and then with a real one.
    void sequencesDriveTheFatTab() {
        ModuleWindow m;
        QVERIFY(m.Open());
        q7test::TempDir source;
        // Each file holds 300 times the first letter of its name, so a file stored under another's
        // name is noticed.
        for (const char* name : {"image.vxi", "test.txt", "program.q7p", "sounds.wav"})
            source.WriteFile(name, ByteString(300, static_cast<Byte>(name[0])));
        m.h.Find<QLineEdit>("EditSourceFolder")
            ->setText(QString::fromStdString(
                source.Path().string())); // no closing separator: one is added
        // With no such folder the files are still written to the card; only reading them back is
        // skipped.
        m.h.Find<QLineEdit>("EditDestinationFolder")->setText("/no/such/folder/");
        m.h.Find<QPushButton>("ButtonTransfer4Files")->click();
        const auto files = m.module.Files();
        QCOMPARE(files.size(), std::size_t{4});
        QCOMPARE(files.at("sounds.wav"), ByteString(300, 's'));
        // The last settings stay in the panels; the reads were skipped for the folder.
        QCOMPARE(m.h.Find<QSpinBox>("GroupWriteFileFat_Handshaking")->value(), 50);
        QCOMPARE(m.h.Find<QLineEdit>("GroupWriteFileFat_File")->text(), QString("sounds.wav"));
        QCOMPARE(m.h.LastLine(),
                 std::string("Folder /no/such/folder not found: sounds.wav skipped"));
        QVERIFY(m.h.prompts.fileTitles.empty()); // no dialog was shown

        // The source folder now serves as the destination too, so the results land where the test
        // can read them.
        m.h.Find<QLineEdit>("EditDestinationFolder")
            ->setText(QString::fromStdString(source.Path().string() + "/"));
        // The two results differ in length and content, so neither can pass for the other.
        m.module.PutFile("simage.vxi", ByteString(120, 0x42));
        m.module.PutFile("sprog.vxi", ByteString(70, 0x43));
        m.h.Find<QPushButton>("ButtonReceiveResults")->click();
        QCOMPARE(q7test::TempDir::Read(source.File("simage.vxi")), ByteString(120, 0x42));
        QCOMPARE(q7test::TempDir::Read(source.File("sprog.vxi")), ByteString(70, 0x43));
    }
};

// The test class is defined in this .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestsTabTest)
#include "TestsTabTest.moc"
