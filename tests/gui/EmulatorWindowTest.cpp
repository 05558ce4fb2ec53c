// The main window on the real serial port, clock and event pump, against the module
// emulator on a pseudo-terminal.

#include "FormQueries.h"
#include "platform/LocalSerialPort.h"
#include "platform/QtDescriptorWatch.h"
#include "platform/QtEventPump.h"
#include "platform/SteadyClock.h"
#include "sim/Bmp.h"
#include "sim/ToneGenerator.h"
#include "ui/LogList.h"
#include "ui/MultiRowTabs.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

#include "q7test/Fakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// Sums user and system time of this process over all its threads. The emulator is a child process
// and RUSAGE_SELF leaves children out, so its work doesn't count. Callers use the difference of
// two calls: 1 s and 250000 µs come back as 1.25.
double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One emulator process and a window opened on its terminal.
struct EmulatorHarness {
    // Members are destroyed in reverse order, so the clock, pump, prompts and port that the window
    // is given must stay declared above `form`. `settings` is built on the form and therefore
    // comes after it.
    q7::SteadyClock clock;
    q7::QtEventPump pump;
    q7test::FakePrompts prompts;
    q7::PlainNumberFormat numbers;
    q7::QtDescriptorWatch watch; // as the window has it
    q7::LocalSerialPort port;
    q7::RecordingTone tone;
    QTemporaryDir dir;
    QProcess emulator;
    QString terminal;
    std::unique_ptr<q7::ui::TForm1> form;
    std::unique_ptr<q7::ui::TForm2> settings;

    // The watch is set before a test can open the port, and it is declared above the port so that
    // it outlives it.
    EmulatorHarness() { port.SetDescriptorWatch(&watch); }
    // The dialog works on the form's settings, so it goes before the form. Both go while the
    // emulator still runs, and the process then gets 3 s to end by itself before it is killed.
    ~EmulatorHarness() {
        settings.reset();
        form.reset();
        if (emulator.state() != QProcess::NotRunning) {
            emulator.terminate();
            if (!emulator.waitForFinished(3000))
                emulator.kill();
        }
    }

    QString TracePath() const { return dir.path() + "/trace.txt"; }

    // Starts the emulator, learns its terminal from the first line it prints, then builds and
    // shows the window. It returns false on a failed start, on 5 s without output or on an empty
    // first line. Tests must check the result, because `form` stays null when the start or the
    // wait for output fails.
    bool Start(const QStringList& options) {
        const QString tool = Q7_TEST_TOOL_DIR;
        // The window gets `dir` as its tool folder, so the ROM is placed there under the same
        // relative path it has in the test tool folder.
        QDir().mkpath(dir.path() + "/Disp/H");
        QFile::copy(tool + "Disp/H/Dv-128-K1.Q7Rom", dir.path() + "/Disp/H/Dv-128-K1.Q7Rom");
        emulator.start(tool + "q7trellon-emu", options + QStringList{"--trace", TracePath()});
        if (!emulator.waitForStarted(5000))
            return false;
        // A ready read may bring only part of a line, so this loops until a whole one is buffered.
        // The 5 s limit applies to each wait, not to the loop as a whole.
        while (!emulator.canReadLine())
            if (!emulator.waitForReadyRead(5000))
                return false;
        terminal = QString::fromUtf8(emulator.readLine()).trimmed();
        const std::string toolFolder = dir.path().toStdString() + "/";
        q7::ui::WindowPlatform platform{port, pump, clock, prompts, numbers, tone, {}, toolFolder};
        form = std::make_unique<q7::ui::TForm1>(platform, false);
        // The dialog takes a reference point in the form, its settings, so the form has to exist
        // first; the form is told of the dialog afterwards, before it is shown.
        settings =
            std::make_unique<q7::ui::TForm2>(form->Settings(), prompts, toolFolder, form.get());
        form->SetSettingsDialog(settings.get());
        form->show();
        return !terminal.isEmpty();
    }

    // Needs a successful Start(), which sets both `terminal` and `form`. The click runs the open
    // handler before it returns, so tests check the outcome on the next line.
    void Open() {
        form->findChild<QComboBox*>("ComboBox1")->setEditText(terminal);
        QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    }

    template <typename T> T* Find(const char* name) const { return form->Control<T>(name); }
    std::string LastLine() const { return LastLogLine(*form); }
    // The leading :: reaches the free function in FormQueries.h; without it the member's own name
    // would hide that function and the call would not compile.
    bool TabShown(const char* page) const { return ::TabShown(*form, page); }
    // Reads the file anew on each call, so a test can poll it while the emulator is still writing.
    // A file that can't be opened reads as empty.
    QString Trace() const {
        QFile file(TracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

// Each test function, and each data row, makes its own harness and so gets a fresh emulator
// process, terminal and window; nothing carries over from one to the next. The usual course is
// Start(), Open(), then working the window's controls by object name and reading the log, the port
// or the emulator's files.
class EmulatorWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // The columns `status`, `deviceClass` and `cardStatus` are read by name through QTEST, the
    // others through QFETCH, so renaming one here means renaming it in openEachModel() too.
    void openEachModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("deviceClass");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<bool>("cardStatus");
        QTest::addColumn<QStringList>("shownTabs");
        QTest::addColumn<QStringList>("hiddenTabs");
        // The three class 0 rows share this start of the status text. The text is compared whole,
        // so the runs of spaces count.
        const QString tarnix = "Sorva-1      Hardware Revision: 11   Firmware Revision: 12   ";
        QTest::newRow("dv-96-k1") << "dv-96-k1" << tarnix + "H res: 96   V res: 64  Dv-96-K1" << 0
                                  << QSize(96, 64) << true
                                  << QStringList{"TabGeneral", "TabGraphicsPt1", "TabRawSD"}
                                  << QStringList{"TabFat", "TabTouch", "TabSound"};
        QTest::newRow("dv-128-k1")
            << "dv-128-k1" << tarnix + "H res: 128   V res: 128  Dv-128-K1" << 0 << QSize(128, 128)
            << true << QStringList{"TabTextFunctions", "TabScriptCommands"}
            << QStringList{"TabIO", "TabVariableOutput"};
        QTest::newRow("dv-160-k1")
            << "dv-160-k1" << tarnix + "H res: 160   V res: 128  Dv-160-K1" << 0 << QSize(160, 128)
            << true << QStringList{"TabGraphicsPt2"} << QStringList{"TabFat"};
        // Same 240 x 320 panel as the vireon row below, yet class 2 and no card status: the size
        // alone does not tell the two apart.
        QTest::newRow("dv-320-k2")
            << "dv-320-k2"
            << "Sorva-2      Hardware Revision: 1   Firmware Revision: 10   H res: 240   V res: "
               "320  Dv-320-K2"
            << 2 << QSize(240, 320) << false << QStringList{"TabGeneral", "TabGraphicsPt1"}
            << QStringList{"TabTouch", "TabFat"};
        QTest::newRow("vireon-240x320")
            << "vireon-240x320"
            << "Sorva-2      Hardware Revision: 1   Firmware Revision: 12   H res: 240   V res: 320"
            << 1 << QSize(240, 320) << true
            << QStringList{"TabTouch", "TabIO", "TabFat", "TabSound", "TabRawSD"}
            << QStringList{"TabDollarCommands"};
        // This model reports no resolution, so the status text ends after the firmware revision,
        // the panel is expected at 0 x 0 and the graphics tab is hidden.
        QTest::newRow("sorva-4") << "sorva-4"
                                 << "Sorva-4    Hardware Revision: 1   Firmware Revision: 22" << 4
                                 << QSize(0, 0) << true
                                 << QStringList{"TabGeneral", "TabFat", "TabRawSD"}
                                 << QStringList{"TabGraphicsPt1", "TabTouch", "TabSound"};
    }
    void openEachModel() {
        QFETCH(QString, model);
        QFETCH(QSize, panel);
        QFETCH(QStringList, shownTabs);
        QFETCH(QStringList, hiddenTabs);
        EmulatorHarness h;
        QVERIFY(h.Start({"--model", model}));
        h.Open();
        // Checked first, so that a failed open is reported with the window's own message instead
        // of a wrong status text. The second empty() keeps messages[0] from being read on an empty
        // list.
        QVERIFY2(h.prompts.messages.empty(),
                 h.prompts.messages.empty() ? "" : h.prompts.messages[0].c_str());
        QTEST(h.Find<QLabel>("LabelStatus")->text(), "status");
        QTEST(h.form->GetEngine().Link().deviceClass, "deviceClass");
        QCOMPARE(QSize(h.form->Panel().Width(), h.form->Panel().Height()), panel);
        // isHidden() asks about the widget's own state, so the answer holds even when the tab page
        // around it is not the current one.
        QTEST(!h.Find<QWidget>("DeviceStatus")->isHidden(), "cardStatus");
        for (const QString& tab : shownTabs)
            QVERIFY2(h.TabShown(tab.toUtf8().constData()), tab.toUtf8().constData());
        for (const QString& tab : hiddenTabs)
            QVERIFY2(!h.TabShown(tab.toUtf8().constData()), tab.toUtf8().constData());
        QVERIFY(h.port.IsOpen());

        // Closing must log the terminal's name and release the port, for each model alike.
        QTest::mouseClick(h.Find<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(h.LastLine()), h.terminal + " Closed");
        QVERIFY(!h.port.IsOpen());
    }

    void refusingModuleStaysClosed() {
        EmulatorHarness h;
        QVERIFY(h.Start({"--nak"}));
        h.Open();
        // Comparing the whole list also proves that the failure was reported once, not once per
        // attempt.
        QCOMPARE(h.prompts.messages, std::vector<std::string>{"Autobaud failed"});
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(!h.port.IsOpen());
    }

    // Whatever the module does wrong, the window says so once and takes the next action.
    void faultyModuleLeavesTheWindowUsable_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("opens");
        QTest::newRow("silent") << QStringList{"--silent"} << false;
        QTest::newRow("garbage") << QStringList{"--garbage"} << false;
        // Answers the autobaud byte, "V" and "z", then nothing.
        QTest::newRow("drop-after") << QStringList{"--drop-after", "3"} << true;
        // Every reply after the command's time-out.
        QTest::newRow("reply-delay") << QStringList{"--reply-delay", "300"} << true;
    }
    void faultyModuleLeavesTheWindowUsable() {
        QFETCH(QStringList, options);
        QFETCH(bool, opens);
        EmulatorHarness h;
        // The fault option is combined with a fixed model, so the rows differ only in how the
        // module misbehaves.
        QVERIFY(h.Start(options + QStringList{"--model", "dv-128-k1"}));
        h.Open();
        QCOMPARE(h.port.IsOpen(), opens);
        // A module that never got past the open leaves nothing to send to or close, so these rows
        // end here, with Button1 ready for another try.
        if (!opens) {
            QCOMPARE(h.prompts.messages, std::vector<std::string>{"Autobaud failed"});
            QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
            return;
        }
        QVERIFY(h.prompts.messages.empty());
        // A missing answer is not a refusal: the command did go out, and the time-out shows only
        // in the log line. 45 there is the hex code of 'E'.
        QVERIFY(!h.form->Send(q7::CommandBytes{'E'}).Refused());
        QVERIFY2(h.LastLine().ends_with("[45] <No response>"), h.LastLine().c_str());
        // Closing has to work without any further answer from the module.
        QTest::mouseClick(h.Find<QPushButton>("Button3"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(h.LastLine()), h.terminal + " Closed");
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
    }

    // The terminal vanishes while a script's note waits for its acknowledgement (a
    // time-out of 500 s): the run stops with one line, the window spent no CPU while it
    // waited and takes the next command.
    void lostModuleMidScriptLeavesTheWindowUsable() {
        EmulatorHarness h;
        QVERIFY(h.Start({"--model", "dv-128-k1", "--drop-after", "4"}));
        h.Open();
        QVERIFY(h.port.IsOpen());
        const QString script = h.dir.filePath("note.Q7ScrpObj");
        {
            // The inner block closes the file, which flushes it, before the window is asked to
            // load it.
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromHex("454E01F40014454545450C"));
        }
        // The answer is queued before the click, because the handler asks for the file name while
        // click() is still running.
        h.prompts.fileAnswers.push_back(script.toStdString());
        h.Find<QPushButton>("Button32")->click();
        // Negative values mark a timer that has not fired; they are checked after the run.
        double cpuBefore = -1;
        double cpuAfter = -1;
        double waitedSeconds = 0;
        QElapsedTimer waited;
        // The click that starts the script returns only when the run ends, so the measuring and
        // the kill have to come from timers that fire while it waits. The first second is left out
        // to let the run reach its wait.
        QTimer::singleShot(1000, [&] {
            cpuBefore = OwnCpuSeconds();
            waited.start();
        });
        // The CPU time is read before the kill, so the work of handling the loss is not counted as
        // waiting.
        QTimer::singleShot(3000, [&] {
            cpuAfter = OwnCpuSeconds();
            waitedSeconds = static_cast<double>(waited.elapsed()) / 1000.0;
            h.emulator.kill();
        });
        QElapsedTimer run;
        run.start();
        h.Find<QPushButton>("Button95")->click();
        // 60 s is far below the note's 500 s, so a run that ended by its time-out and not by the
        // loss fails here.
        QVERIFY2(run.elapsed() < 60000, "the run did not end at the loss");
        // Also guards the division below: unless both timers fired, `waitedSeconds` would still be
        // 0.
        QVERIFY(cpuBefore >= 0 && cpuAfter >= 0);
        // With about 2 s between the two timers, the 5 % limit comes to roughly 0.1 s of CPU.
        qInfo("window CPU while waiting: %.3f s in %.2f s", cpuAfter - cpuBefore, waitedSeconds);
        // Generous: a blocking wait measures under 1 %, a polling one a whole core.
        QVERIFY2((cpuAfter - cpuBefore) / waitedSeconds < 0.05,
                 qPrintable(QString("%1 s of CPU in %2 s of waiting")
                                .arg(cpuAfter - cpuBefore)
                                .arg(waitedSeconds)));
        const auto& lines = h.form->Log()->Model().Lines();
        QCOMPARE(std::count(lines.begin(), lines.end(), "Script aborted: the device was lost"),
                 std::ptrdiff_t{1});
        QVERIFY(!h.port.IsOpen());
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        // A command from the window still goes through the engine (to the simulation now).
        QVERIFY(!h.form->Send(q7::CommandBytes{'E'}).Refused());
    }

    void queryVersionAndSpeedChange() {
        EmulatorHarness h;
        QVERIFY(h.Start({"--model", "dv-128-k1"}));
        h.Open();
        QVERIFY(h.port.IsOpen());
        QTest::mouseClick(h.Find<QPushButton>("Button4"), Qt::LeftButton);
        const auto& lines = h.form->Log()->Model().Lines();
        // The lines are indexed from the end, and on a shorter log the unsigned size() - 6 would
        // wrap around. The reply takes the last six lines, from "Version" down to the vertical
        // resolution.
        QVERIFY(lines.size() >= 6);
        QVERIFY(lines[lines.size() - 6].starts_with("Version "));
        QVERIFY(lines[lines.size() - 6].ends_with(" [56 01]"));
        QCOMPARE(QString::fromStdString(lines[lines.size() - 5]), QString("Sorva-1"));
        QCOMPARE(QString::fromStdString(lines.back()), QString("V res: 128"));

        // Changing the selection is itself the command; no button follows.
        h.Find<QComboBox>("ComboBox5")->setCurrentText("115200");
        // The outcome depends on when the module acknowledges (before or after the
        // discard at the new rate); what counts is that both sides moved.
        QVERIFY(h.LastLine().starts_with("Set Comm Speed 115200 <"));
        QCOMPARE(h.port.Baud(), 115200);
        QVERIFY(h.form->statusBar()->currentMessage().endsWith(" at 115200"));
        // An <Ack> to this command needs both sides at the same rate, so it proves the change
        // better than the port's own setting does.
        QVERIFY(!h.form->Send(q7::CommandBytes{'E'}).Refused());
        QVERIFY(h.LastLine().ends_with("[45] <Ack>"));
        // The trace is written by another process and may lag behind its reply, hence the retry.
        QTRY_VERIFY(h.Trace().contains("speed 115200"));
    }

    // The tool draws the picture on its panel and sends what it read back; the module
    // draws what it received. Compared in the module's 16-bit colour.
    void uploadedPictureMatchesTheEmulatorScreen() {
        EmulatorHarness h;
        const QString screen = h.dir.filePath("screen.bmp");
        QVERIFY(h.Start({"--model", "vireon-240x320", "--screen", screen}));
        h.Open();
        QVERIFY(h.port.IsOpen());
        // The module starts with its own information screen.
        QVERIFY(h.form->Send(q7::CommandBytes{'E'}).Acked());
        // Blue runs from 255 down to 255 - 6 * 30 = 75, so no pixel of the picture is black. The
        // count of drawn pixels below relies on that.
        QImage picture(7, 5, QImage::Format_RGB888);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                picture.setPixelColor(x, y, QColor(x * 36, y * 60, 255 - x * 30));
        const QString path = h.dir.filePath("gradient.bmp");
        QVERIFY(picture.save(path, "BMP"));
        h.Find<QSpinBox>("GroupI_X")->setValue(220);
        h.Find<QSpinBox>("GroupI_Y")->setValue(300);
        h.Find<QSpinBox>("GroupI_Width")->setValue(30);
        h.Find<QSpinBox>("GroupI_Height")->setValue(24); // past the right and bottom edges
        h.prompts.fileAnswers.push_back(path.toStdString());
        h.Find<QPushButton>("Button13")->click();
        QVERIFY2(h.LastLine().ends_with("<Ack>"), h.LastLine().c_str());

        ::kill(static_cast<pid_t>(h.emulator.processId()), SIGUSR1);
        // The signal makes the emulator write its screen while it keeps running, so the file
        // appears some time later.
        QTRY_VERIFY(QFile::exists(screen));
        QImage module;
        // The file can exist before it is complete, so loading is retried until it succeeds.
        QTRY_VERIFY(module.load(screen) && module.width() == 240);
        const q7::SimPanel& panel = h.form->Panel();
        QCOMPARE(module.size(), QSize(panel.Width(), panel.Height()));
        int drawn = 0;
        for (int y = 0; y < panel.Height(); ++y)
            for (int x = 0; x < panel.Width(); ++x) {
                const QColor m = module.pixelColor(x, y);
                const q7::PcColor moduleColour{static_cast<std::uint8_t>(m.red()),
                                               static_cast<std::uint8_t>(m.green()),
                                               static_cast<std::uint8_t>(m.blue())};
                // Both colours are brought to 565 before the comparison, so low bits that the
                // module never received can't count as a difference.
                const q7::Rgb565 tool = q7::ColorToRgb565(panel.At(x, y));
                if (q7::ColorToRgb565(moduleColour) != tool)
                    QFAIL(qPrintable(QString("differs at %1,%2: module %3, tool %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(q7::ColorToRgb565(moduleColour), 4, 16)
                                         .arg(tool, 4, 16)));
                drawn += tool != 0;
            }
        // From x = 220 only 20 of 30 columns fit into 240, and from y = 300 only 20 of 24 rows fit
        // into 320. The count also keeps two blank screens from passing as equal.
        QCOMPARE(drawn, 20 * 20);
    }

    // The module draws what the tool does not (its simulation switched off); the copy
    // through the card brings the module's screen to the simulated panel, pixel for pixel.
    void copyDisplayToScreenMatchesTheModule() {
        EmulatorHarness h;
        const QString screen = h.dir.path() + "/emulator.bmp";
        QVERIFY(h.Start({"--model", "dv-128-k1", "--screen", screen}));
        h.Open();
        QVERIFY(h.port.IsOpen());
        // With the simulation off the panel does not follow the next commands, so whatever it
        // shows later can only have come through the copy. It is switched on again before the
        // copy.
        h.form->Settings().simulate = false;
        // Erased first: the version screen has colours the card's 16 bits cannot hold.
        QVERIFY(!h.form->Send(q7::CommandBytes{'E'}).Refused());
        // The last two bytes are the colour, high byte first: F8 1F is the 0xF81F looked for at
        // (40, 50) below.
        QVERIFY(!h.form->Send(q7::CommandBytes{'C', 40, 50, 30, 0xF8, 0x1F}).Refused());
        QVERIFY(!h.form->Send(q7::CommandBytes{'r', 70, 10, 120, 60, 0x07, 0xE0}).Refused());
        h.form->Settings().simulate = true;
        QVERIFY(h.Find<QPushButton>("Button24")->isEnabledTo(h.form.get()));
        h.Find<QPushButton>("Button24")->click();
        QVERIFY(h.prompts.messages.empty());
        const QString tool = h.dir.path() + "/tool.bmp";
        QVERIFY(q7::WriteBmpFile(tool.toStdString(), h.form->Panel()).Ok());
        h.emulator.terminate();
        // Waiting for the process to end makes sure its screen file is complete before it is read.
        QVERIFY(h.emulator.waitForFinished(5000));
        QFile a(tool), b(screen);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray toolBytes = a.readAll();
        // A 54-byte header and 128 rows of 384 bytes make 49206. 384 is a multiple of 4, so the
        // rows need no padding.
        QCOMPARE(toolBytes.size(), 54 + 128 * 128 * 3);
        const QByteArray emulatorBytes = b.readAll();
        // Shows that the drawing arrived; two equal but blank pictures would pass the byte
        // comparison alone.
        QCOMPARE(h.form->Panel().At(40, 50), q7::Rgb565ToColor(0xF81F));
        QVERIFY(toolBytes == emulatorBytes);
    }
};

QTEST_MAIN(EmulatorWindowTest)
#include "EmulatorWindowTest.moc"
