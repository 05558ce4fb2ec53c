// The main window's tools around the panels: the port list with by-id names and the
// remembered port, Stop, Reopen after a lost device, the hex send box, the log's
// selection, search, follow mode, times and saving, whole-number zoom, the torn-off
// window, menus, the manual and tooltips.

#include "WindowHarness.h"
#include "link/LogExport.h"

#include "ui/HexSendBox.h"
#include "ui/MagnifyLayout.h"
#include "ui/ManualDialog.h"
#include "ui/ScreenView.h"
#include "ui/Tooltips.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using q7::ByteString;
namespace fs = std::filesystem;

namespace {

// Presses a button found by object name through real mouse events, so a disabled button ignores it
// as it would a user's click. QVERIFY2 returns from this helper alone: if the name is wrong the
// test is marked failed but its next lines still run. The macro's plain `return` is also why
// helpers that use it are void.
void Click(WindowHarness& h, const char* button) {
    QPushButton* b = h.Find<QPushButton>(button);
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The text in the port box as shown, which may be typed and match no entry of the list. For a port
// with a by-id name it includes the name in brackets; the form's PortEntry() gives the bare path.
QString PortText(WindowHarness& h) {
    return h.Find<QComboBox>("ComboBox1")->currentText();
}

// A fake /dev in the harness's by-id folder: the device file "ttyUSB0" beside it and
// a link to it under a by-id name.
struct FakeDevice {
    // Held in canonical form, because the temporary folder's own path may run through links and
    // the tests compare this string with the path the window reports.
    fs::path device;
    fs::path link;
    FakeDevice(WindowHarness& h, const char* name = "usb-Maker_Module_A1-if00-port0") {
        device = fs::path(h.dir.path().toStdString()) / "ttyUSB0";
        // The file must exist before the next step: fs::canonical throws for a path that is not
        // there. The temporary stream closes at the end of this statement.
        std::ofstream(device).put('\0');
        device = fs::canonical(device);
        link = fs::path(h.byIdDir.path().toStdString()) / name;
        Plug();
    }
    // Throws if the link is already there, so calls must alternate with Unplug. The constructor
    // has already plugged the device in once.
    void Plug() const { fs::create_symlink(device, link); }
    // Removes the link itself and not what it points to. The device file stays, so a later Plug()
    // brings the name back on the same path.
    void Unplug() const { fs::remove(link); }
};

// Sends a command and runs `during` once, from inside the event pump, while Send is still waiting
// for its reply. This is how a test presses Stop in the middle of a command without a second
// thread.
void SendFromPump(WindowHarness& h, const ByteString& command,
                  const std::function<void()>& during) {
    // Set before `during` runs, since what it does may pump again and would otherwise enter it a
    // second time.
    bool done = false;
    h.pump.onPump = [&] {
        if (!done) {
            done = true;
            during();
        }
    };
    h.form->Send(command);
    // The callback refers to locals of this function, so it has to be gone before they are.
    h.pump.onPump = nullptr;
}

// The file's bytes with their line ends untouched, as it is opened without the text flag. A file
// that can't be opened gives an empty string, the same as an empty file.
std::string ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// While it lives, no file of this process grows past `bytes` (a full disk, a quota):
// the write that would fails instead of raising a signal.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_was);
        // The signal is ignored before the limit drops: by default SIGXFSZ ends the process.
        // Ignored, the write that passes the limit returns an error instead, which is what the
        // code under test has to handle.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_was;
        // Just the soft limit is lowered. The hard limit stays where it was, so the destructor may
        // raise the soft one again without special rights. The limit holds for each file the
        // process writes meanwhile, not for the log alone.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        // Undone in the reverse order: the old limit is back before the signal regains its old
        // handler, so no write can meet the small limit with the signal live.
        setrlimit(RLIMIT_FSIZE, &m_was);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy's destructor would lift the limit while the first object still counts on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_was{};
    void (*m_handler)(int) = nullptr;
};

// Brings a harness to the state many tests start from: default image installed, window shown,
// simulation opened without a port. Set configFolder and the harness's other inputs before
// calling, because Create hands them to the window. An enabled Button3, the one that closes again,
// is the sign that the opening worked.
void OpenNoDisplay(WindowHarness& h) {
    QVERIFY(h.InstallRom());
    h.Create();
    h.Find<QComboBox>("ComboBox1")->setEditText("No Display");
    Click(h, "Button1");
    QVERIFY(h.Find<QPushButton>("Button3")->isEnabled());
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot with a `_data` partner
// once per row of it. Tests build their own WindowHarness, so windows, fakes and tool folders are
// not shared between them. Where a test is about what is remembered, it gives one temporary
// configuration folder to several harnesses in turn, each standing for one run of the program.
class WindowToolsTest : public QObject {
    Q_OBJECT

  private slots:
    // Follows one device from the list to the port: the label carries path and by-id name, the
    // entry read from it is the path alone, and that path is what gets opened and named in the log
    // on closing.
    void portListShowsByIdNamesAndOpensTheDevice() {
        WindowHarness h;
        FakeDevice usb(h);
        h.systemPorts = {usb.device.string(), "/dev/ttyS0"};
        RespondAsClass1(h);
        QVERIFY(h.InstallRom());
        h.Create();
        auto* ports = h.Find<QComboBox>("ComboBox1");
        // The two system ports and the "No Display" entry. The device was given first but is
        // expected second, so the box does not simply keep the order of the system's list.
        QCOMPARE(ports->count(), 3);
        QCOMPARE(ports->itemText(0), QString("/dev/ttyS0")); // no link: the path alone
        QCOMPARE(ports->itemText(1).toStdString(),
                 usb.device.string() + "  (usb-Maker_Module_A1-if00-port0)");
        ports->setCurrentIndex(1);
        // The two spaces and the bracketed name belong to the label; a port opened under the whole
        // label would not exist.
        QCOMPARE(h.form->PortEntry().toStdString(), usb.device.string());
        // A typed path survives the refill when the list drops down.
        ports->setEditText("/dev/pts/4");
        h.form->ComboBox1DropDown();
        QCOMPARE(PortText(h), QString("/dev/pts/4"));
        ports->setCurrentIndex(1);
        Click(h, "Button1");
        QVERIFY(h.port.open);
        Click(h, "Button3");
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString::fromStdString(usb.device.string() + " Closed"));
    }

    // Three windows: one that chooses, one that must find the choice again, and one without a
    // configuration folder that must know nothing of it.
    void lastPortAndSpeedAreRemembered() {
        QTemporaryDir config;
        const std::string folder = config.path().toStdString() + "/";
        {
            WindowHarness first;
            first.systemPorts = {"/dev/ttyS0", "/dev/ttyS1"};
            first.configFolder = folder;
            RespondAsClass1(first);
            QVERIFY(first.InstallRom());
            first.Create();
            // Nothing remembered yet: simulation, which needs no module.
            QCOMPARE(PortText(first), QString("No Display"));
            // Index 0 is /dev/ttyS0. With nothing to go by, a window picks /dev/ttyS1, as the last
            // part of this test shows, so finding ttyS0 later can't be mere default behaviour.
            first.Find<QComboBox>("ComboBox1")->setCurrentIndex(0);
            first.Find<QComboBox>("ComboBox5")->setCurrentText("57600");
            // A successful Open comes before the window goes away; the scope then ends the first
            // window before the next one reads the same folder.
            Click(first, "Button1");
            QVERIFY(first.port.open);
        }
        WindowHarness next;
        next.systemPorts = {"/dev/ttyS0", "/dev/ttyS1"};
        next.configFolder = folder;
        next.Create();
        QCOMPARE(PortText(next), QString("/dev/ttyS0"));
        QCOMPARE(next.Find<QComboBox>("ComboBox5")->currentText(), QString("57600"));

        // Without a configuration folder the list starts as it always has.
        WindowHarness plain;
        plain.systemPorts = {"/dev/ttyS0", "/dev/ttyS1"};
        plain.Create();
        QCOMPARE(PortText(plain), QString("/dev/ttyS1"));
    }

    // Checks where the Load dialog starts: at the bundled demo the first time, in the folder of
    // the last chosen script the second time, and there again in a new window with the same
    // configuration folder.
    void loadStartsAtTheDemoThenWhereTheUserChose() {
        QTemporaryDir config;
        const std::string folder = config.path().toStdString() + "/";
        const QString scripts = config.path() + "/mine";
        QVERIFY(QDir().mkpath(scripts));
        QFile script(scripts + "/a.Q7ScrpObj");
        // A complete two-byte script: the command 'E' and the closing 0x0C. The real file matters,
        // as the first Load reads it.
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write("E\x0c") == 2);
        script.close();
        {
            WindowHarness h;
            h.configFolder = folder;
            OpenNoDisplay(h);
            auto* load = h.Find<QPushButton>("Button32");
            // One answer for two loads. The first has to choose a file so that there is a folder
            // to remember; the second is made just to see where its dialog starts.
            h.prompts.fileAnswers.push_back(script.fileName().toStdString());
            load->click();
            QVERIFY(QString::fromStdString(h.prompts.openFolders.back())
                        .endsWith("/Demo/demo.Q7ScrpObj"));
            load->click();
            QCOMPARE(QString::fromStdString(h.prompts.openFolders.back()), scripts + "/");
            // Another purpose keeps its own start.
            h.form->GetPrompts().OpenFile("Image", {}, "/elsewhere/");
            QCOMPARE(h.prompts.openFolders.back(), std::string("/elsewhere/"));
        }
        WindowHarness next;
        next.configFolder = folder;
        OpenNoDisplay(next);
        next.Find<QPushButton>("Button32")->click();
        QCOMPARE(QString::fromStdString(next.prompts.openFolders.back()), scripts + "/");
    }

    // Types into a number box and leaves it, once with a number below the range and once with one
    // inside, and reads what the status bar says about it.
    void aValueOutsideTheRangeIsSaid() {
        WindowHarness h;
        h.Create();
        auto* files = h.Find<QSpinBox>("SpinFiles");
        // Selecting first makes the typed digits replace the old number instead of joining it. The
        // focus event is sent directly, so the result does not depend on which widget has the
        // focus on the test machine; sendEvent returns after delivery, so the event may live on
        // the stack.
        const auto typeAndLeave = [files](const char* text) {
            files->selectAll();
            QTest::keyClicks(files, text);
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(files, &out);
        };
        typeAndLeave("2");
        // 2 is below the minimum of 3, so the box returns to the 20 it held and the message names
        // the number refused, the range and the number kept. The maximum is read from the box
        // rather than written here.
        QCOMPARE(h.form->statusBar()->currentMessage(),
                 QString("Files: 2 is outside 3 to %1; kept 20").arg(files->maximum()));
        QCOMPARE(files->value(), 20);
        // Without this the old message would still stand and the check that 7 goes without comment
        // would fail for the wrong reason.
        h.form->statusBar()->clearMessage();
        typeAndLeave("7");
        QCOMPARE(h.form->statusBar()->currentMessage(), QString());
    }

    // Stop is on inside a guarded wait, off while a file dialog is open within it, and on again
    // after. The dialog must restore the state it found: outside a wait that state is off.
    void stopWaitsWhileAFileDialogIsOpen() {
        WindowHarness h;
        h.Create();
        auto* stop = h.Find<QPushButton>("ButtonStop");
        std::vector<bool> during;
        // Called by the fake prompts while a dialog counts as open, which is the one moment the
        // button's state can be seen from inside it.
        h.prompts.duringFileDialog = [&] { during.push_back(stop->isEnabled()); };
        h.form->Guarded([&] {
            QVERIFY(stop->isEnabled());
            static_cast<void>(h.form->GetPrompts().OpenFile("Load", {}, "/"));
            QVERIFY(stop->isEnabled()); // back once the dialog closed
            static_cast<void>(h.form->GetPrompts().SaveFile("Save", {}, "/", true));
        });
        // One entry for the open dialog and one for the save dialog. The extra brackets keep the
        // comma in the list from splitting the macro's arguments.
        QCOMPARE(during, (std::vector<bool>{false, false}));
        // Outside a wait it stays off after the dialog.
        static_cast<void>(h.form->GetPrompts().OpenFile("Load", {}, "/"));
        QVERIFY(!stop->isEnabled());
    }

    // Sets a window size, a splitter position and a torn-off screen, closes, and expects all three
    // in the next window. The screen comes back only with the first Open, when there is a picture
    // to put in it.
    void windowPlaceSplitterAndTornOffScreenAreRemembered() {
        QTemporaryDir config;
        const std::string folder = config.path().toStdString() + "/";
        QList<int> sizes;
        {
            WindowHarness h;
            h.configFolder = folder;
            OpenNoDisplay(h);
            h.form->resize(1100, 700);
            auto* splitter = h.Find<QSplitter>("MainSplitter");
            // The two sizes and the handle add up to the splitter's width. With another sum
            // QSplitter would share out the difference and the left part would not stay at 600.
            splitter->setSizes({600, splitter->width() - 600 - splitter->handleWidth()});
            // Read back rather than assumed, since minimum widths may have changed what was asked
            // for.
            sizes = splitter->sizes();
            h.form->TearOff(QPoint(400, 300));
            h.screen->resize(300, 250);
            h.form->close();
        }
        WindowHarness next;
        next.configFolder = folder;
        next.Create();
        QCOMPARE(next.form->size(), QSize(1100, 700));
        QCOMPARE(next.Find<QSplitter>("MainSplitter")->sizes(), sizes);
        QVERIFY(!next.screen->isVisible()); // nothing to show before an Open
        QVERIFY(next.InstallRom());
        next.Find<QComboBox>("ComboBox1")->setEditText("No Display");
        Click(next, "Button1");
        QVERIFY(next.screen->isVisible());
        QCOMPARE(next.screen->size(), QSize(300, 250));
    }

    void portBoxKeepsThePortsRecentlyUsed() {
        QTemporaryDir config;
        const std::string folder = config.path().toStdString() + "/";
        QTemporaryDir devices;
        const QString pty = devices.filePath("pty7");
        // Creates an empty file that stands for a pseudo-terminal still present at the next start.
        // pty8 is named but not created, so it stands for one that has gone.
        QFile(pty).open(QIODevice::WriteOnly);
        const QString gone = devices.filePath("pty8");
        // Each round is one run of the program that opens one port, all with the same
        // configuration folder. The fake port opens whatever path it is given, so even the port
        // without a file gets into the list of recent ones.
        for (const QString& port : {gone, pty, QString("/dev/ttyS0")}) {
            WindowHarness h;
            h.systemPorts = {"/dev/ttyS0"};
            h.configFolder = folder;
            RespondAsClass1(h);
            QVERIFY(h.InstallRom());
            h.Create();
            h.Find<QComboBox>("ComboBox1")->setEditText(port);
            Click(h, "Button1");
            QVERIFY(h.port.open);
        }
        WindowHarness next;
        next.systemPorts = {"/dev/ttyS0"};
        next.configFolder = folder;
        next.Create();
        QStringList entries;
        auto* ports = next.Find<QComboBox>("ComboBox1");
        for (int i = 0; i < ports->count(); ++i)
            entries << ports->itemText(i);
        // The system's port once, the one still there, not the one gone, No Display last.
        QCOMPARE(entries, (QStringList{"/dev/ttyS0", pty, "No Display"}));
    }

    // A recording made on one device class is put in question by opening another class, not by
    // closing or by opening the same class again. Both answers are tried: yes starts a new
    // recording, no keeps the one there is.
    void recordingAcrossAnOpenOfAnotherClassAsks() {
        for (const bool startAnew : {true, false}) {
            WindowHarness h;
            QVERIFY(h.InstallRom());
            RespondAsClass1(h);
            h.Create();
            h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
            Click(h, "Button1");
            QCOMPARE(h.form->DeviceClass(), 1);
            h.form->Send(q7::CommandBytes{'E'});
            QCOMPARE(h.form->Script().recorded.back(), q7::Byte{'E'});
            Click(h, "Button3");
            // The same class again: nothing to ask.
            Click(h, "Button1");
            QVERIFY(h.prompts.questions.empty());
            Click(h, "Button3");
            h.Find<QComboBox>("ComboBox1")->setEditText("No Display");
            // Queued just before the click, because the question comes up while the port is being
            // opened.
            h.prompts.questionAnswers = {startAnew};
            Click(h, "Button1");
            QCOMPARE(h.form->DeviceClass(), 0);
            QCOMPARE(h.prompts.questions.size(), std::size_t{1});
            QVERIFY(QString::fromStdString(h.prompts.questions[0]).contains("device class 1"));
            // With yes the 'E' recorded above is gone; with no it is still there. The one
            // expression covers both rounds.
            QCOMPARE(h.form->Script().recorded.empty(), startAnew);
        }
    }

    // Presses Stop while a command waits for a reply that does not come, and expects the wait to
    // end at once with the same log text as a wait that ran out.
    void stopEndsAWaitAsATimeOut() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create();
        h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
        Click(h, "Button1");
        QVERIFY(h.port.open);
        auto* stop = h.Find<QPushButton>("ButtonStop");
        QVERIFY(!stop->isEnabled());
        h.port.respond = nullptr; // a joystick wait nobody answers: 0x80 x 100 ms
        const ByteString wait{'j', 0x80};
        // Left alone the wait would take 128 x 100 ms = 12 800 ms of the fake clock. Ending in
        // under 1000 ms is therefore proof that Stop cut it short.
        const std::uint32_t before = h.clock.now;
        bool enabledDuring = false;
        SendFromPump(h, wait, [&] {
            enabledDuring = stop->isEnabled();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        QVERIFY(enabledDuring);
        QVERIFY(h.clock.now - before < 1000);
        QVERIFY2(h.LastLine().ends_with("<No response>"), h.LastLine().c_str());
        QVERIFY(!stop->isEnabled());
        // The next command waits again.
        h.port.replyDelayMs = 50;
        h.port.respond = [](const ByteString&) { return ByteString{0x06}; };
        h.form->Send(ByteString{'E'});
        QVERIFY2(h.LastLine().ends_with("<Ack>"), h.LastLine().c_str());
    }

    // Stop during the first autobaud attempt must end the whole series, not just that attempt, and
    // leave the window ready for another Open.
    void stopEndsTheAutobaudAttempts() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create(); // a silent port: every attempt would wait its full time
        h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
        QString shown;
        h.pump.onPump = [&] {
            // The text doubles as the mark that Stop was already pressed: it is stored before the
            // click, so later pumps pass by.
            if (shown.isEmpty()) {
                shown = h.form->statusBar()->currentMessage();
                QTest::mouseClick(h.Find<QPushButton>("ButtonStop"), Qt::LeftButton);
            }
        };
        Click(h, "Button1");
        h.pump.onPump = nullptr;
        QCOMPARE(shown, QString("Autobaud attempt 1 of 5"));
        // One opening of the port means that the four attempts left were not begun.
        QCOMPARE(h.port.openCalls, 1);
        QCOMPARE(QString::fromStdString(h.prompts.messages.back()), QString("Autobaud failed"));
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
    }

    // Loses the device twice. The first time it returns and the offer to open it is accepted; the
    // second time the offer is declined and the Reopen button is used instead. Both ways must
    // restore the speed it had before.
    void reopenAfterALostDevice() {
        WindowHarness h;
        FakeDevice usb(h);
        h.systemPorts = {usb.device.string()};
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create();
        h.Find<QComboBox>("ComboBox1")->setCurrentIndex(0);
        // A speed other than 9600, which the box shows once the device is lost. Getting 19200 back
        // shows that the speed was kept apart from the box.
        h.Find<QComboBox>("ComboBox5")->setCurrentText("19200");
        Click(h, "Button1");
        QCOMPARE(h.port.baud, 19200);
        auto* reopen = h.Find<QPushButton>("ButtonReopen");
        QVERIFY(reopen->isHidden());

        // The port fails first, then the by-id name goes, and only then is the window told.
        // DeviceLost and CheckForReturnedDevice are called directly, so the test does not wait for
        // the window to notice by itself.
        h.port.Vanish();
        usb.Unplug();
        h.form->DeviceLost();
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(!reopen->isHidden());
        QVERIFY(h.form->statusBar()->currentMessage().startsWith("Device lost on "));
        QCOMPARE(h.Find<QComboBox>("ComboBox5")->currentText(), QString("9600"));
        // The device file is still there and still in the system's list; what is missing is the
        // link. The return is judged by the by-id name the port was opened under.
        QVERIFY(!h.form->CheckForReturnedDevice()); // not back yet: nothing asked
        QVERIFY(h.prompts.questions.empty());

        // Back under its by-id name: offered, and opened at the speed it had.
        usb.Plug();
        // Cleared so that the 19200 checked below can only have been set by the new opening.
        h.port.baud = 0;
        QVERIFY(h.form->CheckForReturnedDevice());
        QCOMPARE(h.prompts.questions.size(), size_t(1));
        QVERIFY(h.prompts.questions.back().find("usb-Maker_Module_A1-if00-port0") !=
                std::string::npos);
        QVERIFY(h.port.open);
        QCOMPARE(h.port.baud, 19200);
        QCOMPARE(h.form->PortEntry().toStdString(), usb.device.string());
        QVERIFY(reopen->isHidden());

        // Lost again and declined: Reopen still does it.
        h.port.Vanish();
        h.form->DeviceLost();
        h.prompts.questionAnswers.push_back(false);
        // True says that the device was found and the question asked, not that the port is open:
        // the next line shows it closed after the refusal. The link was not removed this time, so
        // the device counts as back at once.
        QVERIFY(h.form->CheckForReturnedDevice());
        QVERIFY(!h.port.open);
        Click(h, "ButtonReopen");
        QVERIFY(h.port.open);
        QCOMPARE(h.port.baud, 19200);
    }

    // With a reconnect time chosen in the menu, a lost link is tried again without a question. The
    // first loss ends within the wait and the link is restored; the second does not, and the
    // window falls back to the closed state with Reopen.
    void aLostLinkIsOpenedAgainWithinTheChosenWait() {
        WindowHarness h;
        QTemporaryDir config;
        h.configFolder = config.path().toStdString() + "/";
        FakeDevice usb(h);
        h.systemPorts = {usb.device.string()};
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create();
        auto* within10 = h.form->findChild<QAction*>("ActionReconnect10");
        QVERIFY(within10);
        within10->trigger();
        h.Find<QComboBox>("ComboBox1")->setCurrentIndex(0);
        h.Find<QComboBox>("ComboBox5")->setCurrentText("19200");
        Click(h, "Button1");
        QVERIFY(h.port.open);

        // Unplugged; back under its by-id name 1.5 s later.
        const auto unplug = [&h, &usb] {
            h.port.Vanish();
            usb.Unplug();
            h.port.openError = ENOENT;
            h.form->DeviceLost();
            h.port.baud = 0;
        };
        unplug();
        const std::uint32_t backAt = h.clock.now + 1500;
        h.pump.onPump = [&h, &usb, backAt] {
            // The second condition lets this happen once. Without it the next pump would call
            // Plug() again, which throws because the link already exists.
            if (h.clock.now >= backAt && h.port.openError != 0) {
                usb.Plug();
                h.port.openError = 0;
            }
        };
        // Does not return until the link is back or the wait is over. It runs the pump meanwhile,
        // and that is where the callback above plugs the device in after 1500 ms.
        QVERIFY(h.form->ReconnectLostLink());
        h.pump.onPump = nullptr;
        QVERIFY(h.port.open);
        QCOMPARE(h.port.baud, 19200);
        QVERIFY(h.Find<QPushButton>("Button3")->isEnabled());
        QVERIFY(h.Find<QPushButton>("ButtonReopen")->isHidden());
        QCOMPARE(h.form->PortEntry().toStdString(), usb.device.string());
        QVERIFY(h.prompts.messages.empty());
        QVERIFY(h.prompts.questions.empty());
        const q7::LogModel& log = h.form->Log()->Model();
        bool backLogged = false;
        // Looks through the whole log instead of its last line, as other lines may follow the
        // notice when the port is opened.
        for (std::size_t i = 0; i < log.Size(); ++i)
            backLogged = backLogged || log.Line(i).starts_with("Link back on ");
        QVERIFY(backLogged);

        // Not back within the wait: closed, with Reopen offered as without one.
        unplug();
        QVERIFY(!h.form->ReconnectLostLink());
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(!h.Find<QPushButton>("ButtonReopen")->isHidden());
        QVERIFY(h.form->statusBar()->currentMessage().startsWith("Link not back on "));
        QVERIFY(h.prompts.messages.empty());
    }

    // Follows hex text through the box: it is parsed and named while typing, sent on the button,
    // then logged, recorded and drawn like a command from the panels.
    void hexBoxNamesSendsAndLogsTheCommand() {
        WindowHarness h;
        OpenNoDisplay(h);
        q7::ui::HexSendBox* box = h.form->HexBox();
        QVERIFY(!box->isHidden());
        auto* send = h.Find<QPushButton>("HexSendButton");
        // 0x43 is the letter 'C', which starts a circle, and five parameter bytes follow. That
        // makes the six bytes the box reports.
        box->Field()->setText("43 10 10 08 00 1F");
        QCOMPARE(box->Info()->text(), QString("Circle: 6 bytes, waits 100 ms for 1 reply byte"));
        QVERIFY(send->isEnabled());
        // The lone digit is half a byte. The whole text is refused and the button goes off, rather
        // than the 1 being read as 01.
        box->Field()->setText("43 1");
        QVERIFY(box->Info()->text().startsWith("Not hex bytes"));
        QVERIFY(!send->isEnabled());
        // The same six bytes written as in C source. The log and the recording below show them the
        // same as if typed plain.
        box->Field()->setText("0x43,0x10,0x10,0x08,0x00,0x1F");
        // Emptied first, so that the comparison below sees this command's bytes and no others.
        h.form->Script().recorded.clear();
        // A copy and not a reference: `auto` drops it, so the drawing below can't change the
        // picture it is compared with.
        const auto before = h.form->Panel().Pixels();
        Click(h, "HexSendButton");
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Circle 0.000 [43 10 10 08 00 1F] <No Display>"));
        QCOMPARE(h.form->Script().recorded, (ByteString{0x43, 0x10, 0x10, 0x08, 0x00, 0x1F}));
        QVERIFY(h.form->Panel().Pixels() != before); // simulated like the button
        box->Field()->clear();
        QCOMPARE(box->Info()->text(), QString());
    }

    // A command of the wrong length is sent only after a yes; one of the right length goes
    // straight out. The second half walks the history of texts sent.
    void hexBoxAsksBeforeACommandOfTheWrongLength() {
        WindowHarness h;
        OpenNoDisplay(h);
        q7::ui::HexSendBox* box = h.form->HexBox();
        // Two bytes of the six a circle takes, so four are still owed when the command ends.
        box->Field()->setText("43 40");
        // The module would swallow the next commands' bytes as the rest of this one.
        QCOMPARE(box->Info()->text(), QString("Circle takes 6 bytes here, 2 given"));
        const std::size_t lines = h.Lines().size();
        // Assigned and not appended, so this press and the next each have exactly one answer.
        h.prompts.questionAnswers = {false};
        Click(h, "HexSendButton");
        QCOMPARE(h.prompts.questions.size(), std::size_t{1});
        QVERIFY(h.prompts.questions[0].starts_with("Circle takes 6 bytes here, 2 given"));
        QCOMPARE(h.Lines().size(), lines); // nothing sent
        h.prompts.questionAnswers = {true};
        Click(h, "HexSendButton");
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Circle 0.000 [43 40] <No Display>"));
        // A command of the right length goes without a question; Up and Down walk the
        // texts sent.
        box->Field()->setText("45");
        Click(h, "HexSendButton");
        // Still the two questions from the short circle: 45 is the one-byte command 'E' and is
        // complete.
        QCOMPARE(h.prompts.questions.size(), std::size_t{2});
        // The circle's text is there once, though the button was pressed twice with it: refused
        // the first time and sent the second.
        QCOMPARE(box->History(), (QStringList{"43 40", "45"}));
        box->Field()->clear();
        QTest::keyClick(box->Field(), Qt::Key_Up);
        QCOMPARE(box->Field()->text(), QString("45"));
        QTest::keyClick(box->Field(), Qt::Key_Up);
        QCOMPARE(box->Field()->text(), QString("43 40"));
        // Already at the oldest text, so Up leaves the field as it is and does not wrap round to
        // the newest.
        QTest::keyClick(box->Field(), Qt::Key_Up);
        QCOMPARE(box->Field()->text(), QString("43 40"));
        QTest::keyClick(box->Field(), Qt::Key_Down);
        QCOMPARE(box->Field()->text(), QString("45"));
        // One step past the newest text gives an empty field, ready for new input.
        QTest::keyClick(box->Field(), Qt::Key_Down);
        QCOMPARE(box->Field()->text(), QString());
    }

    // Saves the same log twice: as CSV, chosen by the ending of the name, and as text, which is
    // what a name without an ending gets along with ".txt".
    void logSavesCsvColumnsAndText() {
        WindowHarness h;
        OpenNoDisplay(h);
        // What the opening logged is removed, so the number of rows below is known.
        h.form->Log()->ClearLog();
        h.form->Send(ByteString{'C', 0x10, 0x10, 0x08, 0x00, 0x1F});
        h.form->LogLine("Note, with a comma");
        const QString csv = h.dir.path() + "/log.csv";
        h.prompts.fileAnswers.push_back(csv.toStdString());
        Click(h, "SaveLog");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n");
        // The heading, the command, the note, and an empty string: each row ends in CR LF, so
        // splitting leaves one empty piece after the last.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], QString("time,name,elapsed,command bytes,outcome"));
        QVERIFY2(rows[1].endsWith(",Circle,0.000,43 10 10 08 00 1F,<No Display>"),
                 qPrintable(rows[1]));
        // The time column is there although the box for times is not ticked yet. The tick matters
        // for the text file further down.
        QVERIFY(rows[1].startsWith("12:00:"));
        // A line that is no command fills just the name column; three commas stand for the empty
        // elapsed, bytes and outcome. Its own comma is why the text is in quotes.
        QVERIFY(rows[2].endsWith(",\"Note, with a comma\",,,"));

        h.Find<QCheckBox>("LogTimes")->setChecked(true);
        const QString text = h.dir.path() + "/log";
        h.prompts.fileAnswers.push_back(text.toStdString());
        Click(h, "SaveLog");
        QFile plain(text + ".txt");
        QVERIFY(plain.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(plain.readAll());
        QVERIFY(saved.startsWith("12:00:"));
        // The system's line ends (LF here): the text file opens as any other.
        QVERIFY(saved.contains(
            " Circle 0.000 [43 10 10 08 00 1F] <No Display>" +
            QString::fromLatin1(q7::kPlatformLineEnd.data(), q7::kPlatformLineEnd.size())));
#ifndef _WIN32
        QVERIFY(!saved.contains('\r'));
#endif
    }

    // Turns on the running log file, compares it with the window's log while the window is still
    // open, then checks that the next run adds to the same file and that turning it off ends the
    // writing.
    void logToFileWritesEachLineAsItIsLogged() {
        QTemporaryDir config;
        const std::string folder = config.path().toStdString() + "/";
        const QString path = config.path() + "/live.log";
        const std::string end(q7::kPlatformLineEnd);
        std::size_t before = 0;
        {
            WindowHarness h;
            h.configFolder = folder;
            QVERIFY(h.InstallRom());
            h.Create();
            auto* toFile = h.Find<QAction>("ActionLogToFile");
            QVERIFY(toFile && toFile->isCheckable() && !toFile->isChecked());
            h.Find<QCheckBox>("LogTimes")->setChecked(true);
            // Lines logged before the file was turned on do not go into it, so the comparison
            // starts at this index.
            const std::size_t first = h.form->Log()->Model().Size();
            h.prompts.fileAnswers.push_back(path.toStdString());
            toFile->trigger();
            QVERIFY(toFile->isChecked());
            QCOMPARE(h.prompts.fileTitles.back(), std::string("Log to File"));
            h.Find<QComboBox>("ComboBox1")->setEditText("No Display");
            Click(h, "Button1");
            h.form->Send(ByteString{'C', 0x10, 0x10, 0x08, 0x00, 0x1F});
            h.form->LogLine("Sector test");
            // Each rewrite replaces the window's last line. The file must follow: it may hold
            // "Sector 2 of 2" but neither of the two texts before it, even though they were
            // already written.
            h.form->RewriteLastLogLine("Sector 1 of 2");
            h.form->RewriteLastLogLine("Sector 2 of 2");
            // Written as it goes (nothing waits for the window to close), as "Save Log"
            // writes the same lines.
            const q7::LogModel& model = h.form->Log()->Model();
            std::string expected;
            for (std::size_t i = first; i < model.Size(); ++i)
                expected +=
                    q7::TimeOfDayText(model.TimeOfLine(i)) + ' ' + std::string(model.Line(i)) + end;
            QCOMPARE(ReadAll(path), expected);
            const QString saved = h.dir.path() + "/saved.txt";
            h.prompts.fileAnswers.push_back(saved.toStdString());
            Click(h, "SaveLog");
            // The saved log also has the lines from before index `first`, so it is only its end
            // that equals the running file.
            QVERIFY(ReadAll(saved).ends_with(expected));
            before = expected.size();
        }
        // On at the next start, into the same file, without asking again.
        WindowHarness next;
        next.configFolder = folder;
        QVERIFY(next.InstallRom());
        next.Create();
        auto* toFile = next.Find<QAction>("ActionLogToFile");
        QVERIFY(toFile->isChecked());
        QVERIFY(next.prompts.fileTitles.empty());
        next.form->LogLine("second run");
        QVERIFY(ReadAll(path).ends_with("second run" + end));
        // Longer than in the first run, so the file was continued and not begun again.
        QVERIFY(ReadAll(path).size() > before);
        toFile->trigger(); // off: the file keeps what it has
        QVERIFY(!toFile->isChecked());
        const std::string kept = ReadAll(path);
        next.form->LogLine("not in the file");
        QCOMPARE(ReadAll(path), kept);
    }

    // Makes one write fail and expects a single notice, the window's log intact, the file cut back
    // to whole lines, and the option off both now and at the next start.
    void logToFileStopsOnceWhenAWriteFails() {
        QTemporaryDir config;
        const QString path = config.path() + "/live.log";
        WindowHarness h;
        h.configFolder = config.path().toStdString() + "/";
        QVERIFY(h.InstallRom());
        h.Create();
        h.prompts.fileAnswers.push_back(path.toStdString());
        auto* toFile = h.Find<QAction>("ActionLogToFile");
        toFile->trigger();
        // Past the size of the window's settings file, which is written meanwhile.
        h.form->LogLine(std::string(5000, 'a'));
        const std::string kept = ReadAll(path);
        {
            // Ten more bytes fit, but the line has 37 characters. A part of it may reach the file
            // before the write fails, and the check below that the file is unchanged means such a
            // part is taken off again.
            FileSizeLimit full(kept.size() + 10);
            h.form->LogLine("a line longer than the ten bytes left");
        }
        const q7::LogModel& model = h.form->Log()->Model();
        // The line that could not be written is still in the window's log, with the notice right
        // after it. That is why it is looked for at the last place but one.
        QCOMPARE(std::string(model.Line(model.Size() - 2)),
                 std::string("a line longer than the ten bytes left"));
        const std::string said(model.Back());
        QVERIFY2(said.starts_with("Log to file stopped: Cannot write " + path.toStdString()),
                 said.c_str());
        QCOMPARE(h.form->statusBar()->currentMessage().toStdString(), said);
        QVERIFY(!toFile->isChecked());
        QCOMPARE(ReadAll(path), kept); // ends on its last whole line
        h.form->LogLine("later");
        QCOMPARE(ReadAll(path), kept);
        // No second notice follows: after the first failure nothing more is tried, so the new line
        // is the last.
        QCOMPARE(std::string(model.Back()), std::string("later"));
        QVERIFY(h.prompts.messages.empty());
        // Off for the next start too, until the user turns it on again.
        WindowHarness next;
        next.configFolder = h.configFolder;
        next.Create();
        QVERIFY(!next.Find<QAction>("ActionLogToFile")->isChecked());
    }

    void bundledRomOfTheModulesPanelIsOfferedOnce_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // A module with a 240 x 320 panel meets the default 128 x 128 image while a matching image is
    // bundled. The offer to switch must come once, and the answer must hold for the next Open, for
    // the next run with the same configuration folder, and for the present run without one.
    void bundledRomOfTheModulesPanelIsOfferedOnce() {
        QFETCH(bool, answer);
        QTemporaryDir config;
        const auto openModule = [](WindowHarness& h) {
            h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
            Click(h, "Button1");
            QVERIFY(h.port.open);
        };
        // Both images have to be in place before the window is built. The answer is not queued
        // here, so that a run which should not ask can show that it did not.
        const auto setUp = [&config](WindowHarness& h) {
            h.configFolder = config.path().toStdString() + "/";
            QVERIFY(h.InstallRom());
            QVERIFY(h.InstallRom("Vireon-240x320.Q7Rom"));
            RespondAsClass1(h);
            h.Create();
        };
        {
            WindowHarness h;
            setUp(h);
            QVERIFY(QString::fromStdString(h.settings->FirstRom()).endsWith("Dv-128-K1.Q7Rom"));
            h.prompts.questionAnswers.push_back(answer);
            openModule(h);
            QCOMPARE(h.prompts.questions.size(), std::size_t{1});
            const QString asked = QString::fromStdString(h.prompts.questions.front());
            QVERIFY2(asked.contains("240 x 320 panel") && asked.contains("Dv-128-K1.Q7Rom") &&
                         asked.contains("128 x 128") && asked.contains("Vireon-240x320.Q7Rom"),
                     qPrintable(asked));
            // In use at once as Settings would have it; the module keeps its panel.
            QCOMPARE(
                QString::fromStdString(h.settings->FirstRom()).endsWith("Vireon-240x320.Q7Rom"),
                answer);
            QCOMPARE(h.form->Rom().large, answer);
            const auto said = h.Lines();
            QCOMPARE(std::count(said.begin(), said.end(),
                                "Simulation switched to Vireon-240x320.Q7Rom for this module"),
                     answer ? 1 : 0);
            // The size is the same with either answer: it follows the connected module and not the
            // image picked for the simulation.
            QCOMPARE(h.form->Panel().Width(), 240);
            QCOMPARE(h.form->Panel().Height(), 320);
            // Asked once: the next Open of the module does not ask again.
            Click(h, "Button3");
            openModule(h);
            QCOMPARE(h.prompts.questions.size(), std::size_t{1});
        }
        // The next run, with the default image again: the answer given stands.
        WindowHarness next;
        setUp(next);
        openModule(next);
        // No answer was queued for this run. After a yes the image is switched again without
        // asking, and the log line says so with "as answered before"; after a no nothing is
        // switched or logged.
        QVERIFY(next.prompts.questions.empty());
        QCOMPARE(QString::fromStdString(next.settings->FirstRom()).endsWith("Vireon-240x320.Q7Rom"),
                 answer);
        QCOMPARE(next.form->Rom().large, answer);
        const auto lines = next.Lines();
        QCOMPARE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& l) {
                                 return l == "Simulation switched to Vireon-240x320.Q7Rom for "
                                             "this module, as answered before";
                             }),
                 answer);

        // Without a configuration folder the answer holds for the run.
        WindowHarness plain;
        QVERIFY(plain.InstallRom());
        QVERIFY(plain.InstallRom("Vireon-240x320.Q7Rom"));
        RespondAsClass1(plain);
        plain.Create();
        plain.prompts.questionAnswers.push_back(answer);
        openModule(plain);
        Click(plain, "Button3");
        openModule(plain);
        QCOMPARE(plain.prompts.questions.size(), std::size_t{1});
    }

    void logLinesSelectCopySearchAndFollow() {
        WindowHarness h;
        h.Create();
        q7::ui::LogList* log = h.form->Log();
        for (int i = 0; i < 200; ++i)
            h.form->LogLine("line " + std::to_string(i));
        // New lines are first held back and then shown together. This shows them now, so the
        // scroll bar can be read without running the event loop.
        log->ShowPending();
        QScrollBar* bar = log->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(log->Following());

        // Scrolled up, new lines do not move the view.
        log->ScrollLines(-20);
        QVERIFY(!log->Following());
        const int up = bar->value();
        h.form->LogLine("line 200");
        log->ShowPending();
        QCOMPARE(bar->value(), up);
        // Back at the end it follows again.
        bar->setValue(bar->maximum());
        QVERIFY(log->Following());
        h.form->LogLine("line 201");
        log->ShowPending();
        QCOMPARE(bar->value(), bar->maximum());

        // A click selects one line; Ctrl+C copies that line alone.
        QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 4));
        const long long top = bar->value();
        QCOMPARE(log->SelectedLine(), top);
        QTest::keyClick(log, Qt::Key_Down);
        QCOMPARE(log->SelectedLine(), top + 1);
        QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("line %1").arg(top + 1));

        // Search from the selection on, wrapping; the found line is scrolled into view.
        auto* search = h.Find<QLineEdit>("LogSearch");
        search->setText("LINE 1");
        QTest::keyClick(search, Qt::Key_Return);
        const long long found = log->SelectedLine();
        QVERIFY(QString::fromStdString(std::string(log->Model().Line(found))).startsWith("line 1"));
        QVERIFY(found >= bar->value() && found < bar->value() + log->viewport()->height());
        // Just the very first line contains this text, and the selection is far below it, so the
        // search has to pass the end and go on from the top.
        search->setText("line 0");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(log->SelectedLine(), 0LL);
        QCOMPARE(bar->value(), 0);
        // A search without a hit leaves the selection where it was.
        search->setText("absent");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(log->SelectedLine(), 0LL);

        // Times in front of the lines, from the window's clock.
        h.Find<QCheckBox>("LogTimes")->setChecked(true);
        QVERIFY(log->SelectedText().startsWith("12:00:00.000 line 0"));
    }

    // The zoom is the smaller of the two whole quotients and at least 1. 293 / 128 gives 2; 1000 /
    // 320 would allow 3 but 479 / 240 allows only 1; 100 / 320 gives 0 and is raised to 1. The
    // last row has no raster at all and must not divide by zero.
    void wholeNumberZoom_data() {
        QTest::addColumn<int>("wr");
        QTest::addColumn<int>("hr");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("zoom");
        QTest::newRow("128 in 293") << 128 << 128 << 293 << 293 << 2;
        QTest::newRow("exact fit") << 160 << 128 << 480 << 384 << 3;
        QTest::newRow("height decides") << 320 << 240 << 1000 << 479 << 1;
        QTest::newRow("smaller room") << 320 << 240 << 100 << 100 << 1;
        QTest::newRow("no raster") << 0 << 0 << 300 << 300 << 1;
    }

    void wholeNumberZoom() {
        QFETCH(int, wr);
        QFETCH(int, hr);
        QFETCH(int, w);
        QFETCH(int, h);
        // QTEST compares the result with the row's "zoom" column.
        QTEST(q7::ui::WholeZoom(wr, hr, w, h), "zoom");
    }

    void magnifiedScreenFillsTheFittedArea_data() {
        QTest::addColumn<int>("wr");
        QTest::addColumn<int>("hr");
        QTest::newRow("128 x 128") << 128 << 128;
        QTest::newRow("160 x 128") << 160 << 128;
        QTest::newRow("portrait 128 x 160") << 128 << 160;
    }

    // For three panel shapes and three window sizes, the drawn raster must fill exactly the area
    // the layout worked out, with no border left inside it.
    void magnifiedScreenFillsTheFittedArea() {
        QFETCH(int, wr);
        QFETCH(int, hr);
        WindowHarness h;
        OpenNoDisplay(h);
        h.form->Panel().SetSize(wr, hr);
        for (const QSize size : {QSize(1024, 665), QSize(1100, 700), QSize(1366, 740)}) {
            h.form->resize(size);
            QApplication::processEvents();
            // Run directly, so the check need not wait for the window to schedule the layout
            // itself.
            h.form->RunMagnifyLayout();
            const QWidget* host = h.Find<QWidget>("ScreenHost");
            // Worked out again from the host's actual size. The test therefore checks that the
            // window applies the result, not the arithmetic behind it.
            const q7::ui::MagnifyLayoutResult fitted =
                q7::ui::MagnifyLayout(wr, hr, host->width(), host->height());
            QVERIFY(fitted.fits);
            auto* area = h.Find<QScrollArea>("ScreenArea");
            QCOMPARE(area->size(), QSize(fitted.areaWidth, fitted.areaHeight));
            QVERIFY(h.form->View()->Stretched());
            // What is drawn fills the area, not a whole multiple of the raster inside it.
            QCOMPARE(h.form->View()->RasterRect(), QRect(QPoint(0, 0), area->size()));
        }
    }

    // Whole-number zoom starts off, works as soon as it is chosen, and is on again in the next
    // window with the same configuration folder.
    void wholeNumberZoomIsTheUsersRememberedChoice() {
        QTemporaryDir config;
        const std::string folder = config.path().toStdString() + "/";
        {
            WindowHarness h;
            h.configFolder = folder;
            OpenNoDisplay(h);
            auto* zoom = h.Find<QAction>("ActionWholeZoom");
            QVERIFY(zoom && zoom->isCheckable() && !zoom->isChecked());
            zoom->trigger();
            QApplication::processEvents();
            auto* area = h.Find<QScrollArea>("ScreenArea");
            const QRect drawn = h.form->View()->RasterRect();
            // The default image gives a raster 128 wide, so a width that divides by 128 without
            // rest means each pixel has a whole size. The area shrinks to the drawing and leaves
            // no empty edge.
            QCOMPARE(drawn.width() % 128, 0);
            QCOMPARE(drawn.size(), area->size());
        }
        WindowHarness next;
        next.configFolder = folder;
        OpenNoDisplay(next);
        QVERIFY(next.Find<QAction>("ActionWholeZoom")->isChecked());
        QVERIFY(next.form->View()->WholeZoomOn());
        QCOMPARE(next.form->View()->RasterRect().width() % 128, 0);
    }

    void screenAreaStartsBelowTheLogButtons() {
        WindowHarness h;
        OpenNoDisplay(h);
        QApplication::processEvents();
        // The first row below a control, in the window's coordinates. Controls with different
        // parents can be compared only after such a conversion.
        const auto bottomOf = [&](const char* name) {
            const QWidget* w = h.Find<QWidget>(name);
            return w->mapTo(h.form.get(), QPoint(0, w->height())).y();
        };
        const QWidget* host = h.Find<QWidget>("ScreenHost");
        QCOMPARE(host->mapTo(h.form.get(), QPoint(0, 0)).y(), bottomOf("CopyToClipboard") + 8);
        // The screen's own buttons sit under it, not between it and the log's.
        const int hostBottom = host->mapTo(h.form.get(), QPoint(0, host->height())).y();
        for (const char* name : {"MagnifyScreen", "SaveToBmp", "SaveToPng"})
            QVERIFY2(bottomOf(name) > hostBottom, name);
    }

    // Tears the screen off at a point, checks title and place, then stretches it and closes it
    // again. Panel size appears in the title while the screen is torn off and leaves it on
    // closing.
    void tornOffWindowStretchesToItsSizeAndNamesThePanel() {
        WindowHarness h;
        OpenNoDisplay(h);
        h.form->Panel().SetSize(160, 128);
        const QPoint drop(3000, 2000);
        h.form->TearOff(drop);
        QCOMPARE(h.screen->windowTitle(), QString("Simulated Screen 160 x 128"));
        // Centred on the drop, give or take the frame the system adds.
        QVERIFY((h.screen->geometry().center() - drop).manhattanLength() <= 60);
        h.screen->resize(640, 256);
        QApplication::processEvents();
        // 640 / 160 is 4 across but 256 / 128 is 2 down. The picture fills the window and does not
        // keep its proportions.
        QCOMPARE(h.form->View()->RasterRect(), QRect(0, 0, 640, 256)); // distorted, as asked
        h.screen->close();
        QCOMPARE(h.screen->windowTitle(), QString("Simulated Screen"));
    }

    // The name decides the format: without an ending the PNG button adds ".png", while ".bmp"
    // writes a bitmap.
    void saveScreenAsPng() {
        WindowHarness h;
        OpenNoDisplay(h);
        const QString asked = h.dir.path() + "/shot";
        h.prompts.fileAnswers.push_back(asked.toStdString());
        Click(h, "SaveToPng");
        QVERIFY(h.prompts.messages.empty());
        QImage saved(asked + ".png");
        QCOMPARE(saved.size(), QSize(128, 128));
        h.prompts.fileAnswers.push_back((asked + ".bmp").toStdString());
        h.form->SaveScreenClick();
        // 54 bytes of headers and three bytes for each pixel: 54 + 49 152 = 49 206. A row has 384
        // bytes, a multiple of four, so BMP adds no padding.
        QCOMPARE(QFileInfo(asked + ".bmp").size(), qint64(54 + 128 * 128 * 3));
        h.prompts.fileAnswers.push_back((h.dir.path() + "/none/x.png").toStdString());
        h.form->SaveScreenClick();
        QVERIFY(!h.prompts.messages.empty()); // a missing folder is said, nothing written
    }

    // Checks that the menu entries exist and that the manual can be read in its own window, then
    // follows it to a browser that does not start and to one that does.
    void menusShortcutsAndManual() {
        WindowHarness h;
        h.Create();
        for (const char* name : {"ActionSaveLog", "ActionSaveScreen", "ActionQuit",
                                 "ActionSettings", "ActionLogTimes", "ActionManual", "ActionAbout"})
            QVERIFY2(h.form->findChild<QAction*>(name), name);
        QCOMPARE(h.form->findChild<QAction*>("ActionQuit")->shortcut(), QKeySequence::Quit);
        QVERIFY(q7::ui::ManualHtml().contains("User Manual"));
        QVERIFY(q7::ui::ManualHtml().contains("Save Log"));
        QVERIFY(q7::ui::AboutText().contains("public domain"));
        h.form->ShowManual();
        auto* manual = h.form->findChild<q7::ui::ManualDialog*>("ManualDialog");
        QVERIFY(manual && manual->isVisible());
        QVERIFY(manual->Browser()->toPlainText().contains("Connecting"));
        // Not installed beside the tool: a copy in a folder of this user's alone.
        QList<QUrl> asked;
        // Stands in for the system's browser and keeps the address it is given. False means no
        // browser started, so the dialog has to say where the copy lies.
        manual->SetUrlOpener([&asked](const QUrl& url) {
            asked << url;
            return false;
        });
        manual->OpenInBrowser();
        QCOMPARE(asked.size(), 1);
        const QFileInfo copy(asked[0].toLocalFile());
        QVERIFY(copy.isFile());
        // Neither the group nor others may read or enter the folder that holds the copy; masking
        // those four bits must leave nothing.
        QCOMPARE(QFileInfo(copy.absolutePath()).permissions() &
                     (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        auto* note = manual->findChild<QLabel*>("ManualNote");
        // Asks whether the note would show within the dialog, whatever the state of the dialog
        // itself. It goes away once a browser does start.
        QVERIFY(note->isVisibleTo(manual));
        QCOMPARE(note->text(), "No browser started. The manual is in " + copy.filePath());
        manual->SetUrlOpener([](const QUrl&) { return true; });
        manual->OpenInBrowser();
        QVERIFY(!note->isVisibleTo(manual));
        // The closed layout has no Run button to press: the key does nothing.
        QVERIFY(h.form->findChild<QObject*>("ShortcutRun"));
    }

    // The program lists the system's ports only after the first paint; once listed,
    // the box holds what it holds when they are listed at once.
    void portsListedAfterFirstPaintAsAtOnce_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("remembered"); // "-": no configuration folder
        QTest::newRow("no port") << QStringList{} << "-";
        QTest::newRow("two ports") << QStringList{"/dev/ttyS3", "/dev/ttyS1"} << "-";
        QTest::newRow("first start") << QStringList{"/dev/ttyS3", "/dev/ttyS1"} << "";
        QTest::newRow("remembered port") << QStringList{"/dev/ttyS3", "/dev/ttyS1"} << "/dev/ttyS3";
        QTest::newRow("remembered path") << QStringList{"/dev/ttyS1"} << "/dev/pts/7";
    }

    // Starts two windows from the same input, one listing the ports at once and one after its
    // first paint, and compares their port boxes entry by entry. The first window serves as the
    // expected result, so the rows need no list of their own.
    void portsListedAfterFirstPaintAsAtOnce() {
        QFETCH(QStringList, ports);
        QFETCH(QString, remembered);
        QTemporaryDir config;
        // Writes what an earlier run would have left. An empty `remembered` skips this but still
        // gives a folder, which is the case of a first start.
        if (remembered != "-" && !remembered.isEmpty())
            q7::ui::WindowMemory(config.path() + "/").SetLink({remembered, {}, "19200"});
        const auto start = [&](WindowHarness& h, bool deferred) {
            for (const QString& port : ports)
                h.systemPorts.push_back(port.toStdString());
            if (remembered != "-")
                h.configFolder = config.path().toStdString() + "/";
            h.portsAfterFirstPaint = deferred;
            h.Create();
        };
        WindowHarness atOnce;
        start(atOnce, false);
        WindowHarness later;
        start(later, true);
        auto* box = later.Find<QComboBox>("ComboBox1");
        // Create has already called show(), but nothing is painted until events are processed.
        // Until then the system is not asked and the box has a single entry.
        QCOMPARE(later.portListings, 0);
        QCOMPARE(box->count(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(later.form.get()));
        // Runs the event loop until the listing has happened or the time allowed is over, as it
        // comes some time after the window is exposed.
        QTRY_COMPARE(later.portListings, 1);
        auto* expected = atOnce.Find<QComboBox>("ComboBox1");
        QCOMPARE(box->count(), expected->count());
        for (int i = 0; i < box->count(); ++i)
            QCOMPARE(box->itemText(i), expected->itemText(i));
        QCOMPARE(box->currentIndex(), expected->currentIndex());
        QCOMPARE(box->currentText(), expected->currentText());
        QCOMPARE(later.Find<QComboBox>("ComboBox5")->currentText(),
                 atOnce.Find<QComboBox>("ComboBox5")->currentText());
    }

    // What needs the list before it was filled fills it first, and what the user chose
    // meanwhile stays.
    void portListNeededBeforeTheFirstPaint() {
        const auto make = [](WindowHarness& h) {
            h.systemPorts = {"/dev/ttyS0", "/dev/ttyS1"};
            h.portsAfterFirstPaint = true;
            QVERIFY(h.InstallRom());
            RespondAsClass1(h);
            h.Create();
            QCOMPARE(h.portListings, 0);
        };
        {
            WindowHarness h; // a port given at start
            make(h);
            h.form->OpenAtStart("/dev/pts/3", "115200");
            QVERIFY(h.port.open);
            QCOMPARE(PortText(h), QString("/dev/pts/3"));
            // Two system ports and "No Display". The path given at start stands in the box without
            // becoming an entry.
            QCOMPARE(h.Find<QComboBox>("ComboBox1")->count(), 3);
        }
        {
            WindowHarness h; // Open at once: the last system port, as always
            make(h);
            Click(h, "Button1");
            QVERIFY(h.port.open);
            QCOMPARE(PortText(h), QString("/dev/ttyS1"));
        }
        {
            WindowHarness h; // typed meanwhile, then the list fills after the paint
            make(h);
            h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/5");
            QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
            QTRY_COMPARE(h.portListings, 1);
            // Filling the list late must not write its own choice over the typed text.
            QCOMPARE(PortText(h), QString("/dev/pts/5"));
            QCOMPARE(h.Find<QComboBox>("ComboBox1")->count(), 3);
        }
        {
            WindowHarness h; // dropped down first: listed once, the selection as at start
            make(h);
            h.form->ComboBox1DropDown();
            // Opening the drop-down fills the list once, not once for the overdue listing and
            // again for the refill.
            QCOMPARE(h.portListings, 1);
            QCOMPARE(PortText(h), QString("/dev/ttyS1"));
        }
    }

    // The speed comes as text, as on a command line, and must reach the port as a number.
    void commandLinePortOpensAtStart() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create();
        h.form->OpenAtStart("/dev/pts/3", "115200");
        QVERIFY(h.port.open);
        QCOMPARE(h.port.baud, 115200);
        QCOMPARE(PortText(h), QString("/dev/pts/3"));
    }

    void logIsSplitFromThePanels() {
        WindowHarness h;
        h.Create();
        auto* splitter = h.Find<QSplitter>("MainSplitter");
        QVERIFY(splitter);
        QCOMPARE(splitter->count(), 2);
        QVERIFY(splitter->widget(1)->isAncestorOf(h.form->Log()));
        const QList<int> before = splitter->sizes();
        // Moves the handle 200 pixels to the left. The sum stays the same, so the log's side
        // should gain what the panels lose.
        splitter->setSizes({before[0] - 200, before[1] + 200});
        QVERIFY(h.form->Log()->width() > 0);
        QVERIFY(splitter->sizes()[1] > before[1]);
    }

    // The images are installed in another order than they are listed, so the order in the box does
    // not come from the order of copying.
    void firstStartListsEveryBundledRom() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        QVERIFY(h.InstallRom("Vireon-240x320.Q7Rom"));
        QVERIFY(h.InstallRom("Dv-96-K1.Q7Rom"));
        h.Create();
        auto* roms = h.settings->findChild<QComboBox*>("ComboBoxRom");
        QVERIFY(roms);
        QCOMPARE(roms->count(), 3);
        QVERIFY(roms->itemText(0).endsWith("Dv-128-K1.Q7Rom")); // the default stays first
        QVERIFY(roms->itemText(1).endsWith("Dv-96-K1.Q7Rom"));
        QVERIFY(roms->itemText(2).endsWith("Vireon-240x320.Q7Rom"));
    }

    // The same stopped wait as with the button, but with the key sent to the window itself: it has
    // to work wherever the focus is.
    void escapeStopsLikeTheButton() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create();
        h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
        Click(h, "Button1");
        h.port.respond = nullptr;
        // Qt gives a shortcut its key only if its window is the active one.
        h.form->activateWindow();
        const std::uint32_t before = h.clock.now;
        SendFromPump(h, ByteString{'j', 0x80},
                     [&] { QTest::keyClick(h.form.get(), Qt::Key_Escape); });
        QVERIFY(h.clock.now - before < 1000);
        QVERIFY(h.LastLine().ends_with("<No response>"));
    }

    // Tooltips go to controls whose caption or object name is known to need one, leave a tooltip
    // already set alone, and pass over captions that explain themselves.
    void tooltipsWhereCaptionsDoNotSay() {
        QWidget root;
        auto* start = new QPushButton("Start!", &root);
        auto* high = new QSpinBox(&root);
        // A number box has no caption, so its object name is what the text is chosen by.
        high->setObjectName("GroupAtR_AddH");
        auto* longHigh = new QSpinBox(&root);
        longHigh->setObjectName("GroupAtA_AddH");
        auto* copy = new QPushButton("Copy Screen to Display", &root);
        auto* own = new QPushButton("Echo", &root);
        own->setToolTip("its own");
        auto* plain = new QPushButton("Circle", &root);
        // Four of the six: "Echo" has its own text already and "Circle" needs none.
        QCOMPARE(q7::ui::ApplyTooltips(&root), 4);
        QVERIFY(start->toolTip().contains("overwritten"));
        QVERIFY(high->toolTip().contains("High byte"));
        // "@A" takes its high part as a word; the screen copy sends one image command and
        // writes nothing to the card.
        QVERIFY(longHigh->toolTip().contains("High word"));
        QVERIFY(copy->toolTip().contains("one image command"));
        QVERIFY(!copy->toolTip().contains("card"));
        QCOMPARE(own->toolTip(), QString("its own"));
        QVERIFY(plain->toolTip().isEmpty());
        // The window applies them to its own controls too.
        WindowHarness h;
        h.Create(true);
        QVERIFY(!h.Find<QPushButton>("Button21")->toolTip().isEmpty());
        QVERIFY(!h.form->View()->toolTip().isEmpty());
    }
};

// Supplies main() with a QApplication, which must exist before any widget. The moc output is
// included afterwards because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(WindowToolsTest)
#include "WindowToolsTest.moc"
