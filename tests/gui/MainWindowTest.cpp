// The main window on fake services: layouts, Open and Close in No Display mode, the
// transaction guard, the log, the screen view and the settings dialog.

#include "WindowHarness.h"

#include "connection/LinkSequences.h"
#include "script/ScriptBuffer.h"
#include "ui/MagnifyLayout.h"
#include "ui/MultiRowTabs.h"
#include "ui/ScreenView.h"
#include "ui/panels/PanelKit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

using q7::ByteString;

namespace {

// Asks the widget's own hidden flag, not isVisible(), so the answer does not depend on whether a
// parent is on screen. A null pointer counts as not shown, so a negated check passes for one.
bool Shown(const QWidget* w) {
    return w && !w->isHidden();
}

// Sets the text rather than an index, so a path that is not in the list, such as a
// pseudo-terminal, can be chosen as if typed.
void SelectPort(WindowHarness& h, const QString& entry) {
    h.Find<QComboBox>("ComboBox1")->setEditText(entry);
}

// A failed QVERIFY2 in a helper returns from the helper alone: the test is marked as failed, but
// the caller carries on with its next line. The button's name is the failure message, because the
// same check serves many buttons.
void Click(WindowHarness& h, const char* button) {
    QPushButton* b = h.Find<QPushButton>(button);
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Drags the screen view and lets it go far outside the main window: it tears off.
void DragViewOut(WindowHarness& h) {
    // Keeps a pointer to the view itself. After the release the same object sits in another
    // window, and the callers compare pointers to prove that it was moved and not copied.
    q7::ui::ScreenView* view = h.form->View();
    const QPointF inside(5, 5);
    const QPointF far(5000, 5000);
    // Each event is made just before it is sent: events of one device share their
    // point, so a later event would move an earlier one.
    {
        // Local and global position describe the same point. The press has to land inside the
        // view, so that the later distance counts as a drag that began on it.
        QMouseEvent press(QEvent::MouseButtonPress, inside, view->mapToGlobal(inside),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    {
        // A move changes no button, hence NoButton as the cause, but the left one is still held.
        // The local position is worked back from the global one, so the two agree although the
        // point is far outside the view.
        QMouseEvent move(QEvent::MouseMove, view->mapFromGlobal(far), far, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    {
        // On a release the button set holds what is still down afterwards, so it is empty while
        // the cause is the left button.
        QMouseEvent release(QEvent::MouseButtonRelease, view->mapFromGlobal(far), far,
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }
}

// The bundled ROM image, a class-1 module on "/dev/pts/9", and "Open" pressed.
void OpenClass1OnAPort(WindowHarness& h) {
    // The order matters: the responder has to be in place before the click on "Button1", because
    // Open talks to the module at once, with 'U', then 'V' 00, then 'z'. A module without answers
    // would give the silent case that other tests set up on purpose.
    QVERIFY(h.InstallRom());
    RespondAsClass1(h);
    h.Create();
    SelectPort(h, "/dev/pts/9");
    Click(h, "Button1");
}

// The buttons whose enabled state follows the touch toggle: disabled when the panels are first
// built, enabled by a click on "SpeedButton4", and disabled again when DTR is set or cleared by
// hand.
const char* const kTouchButtons[] = {"Button30", "Button63", "Button102"};

// What builds the command panels first.
enum BuiltBy { ByOpen, ByLookup, ByIdle };

} // namespace

// Qt Test runs each private slot as a test; a slot with a partner ending in _data runs once for
// each row. Tests that need a window build their own WindowHarness, so settings, log and port
// never carry over. A link is made in one of two ways: through the controls, which identifies the
// module, or by setting port.open and deviceConnected directly, which needs no ROM image and
// leaves the list of written bytes empty.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void closedLayoutAtStart() {
        WindowHarness h;
        // Given out of order on purpose: the list has to show ttyS1 first and "No Display" after
        // the system ports. The entry selected at start is a real port, ttyS3, and not the
        // simulation.
        h.systemPorts = {"/dev/ttyS3", "/dev/ttyS1"};
        h.Create();
        QCOMPARE(h.form->windowTitle(), QString("Q7 Trellon"));
        QCOMPARE(h.form->size(), QSize(1344, 680));
        auto* port = h.Find<QComboBox>("ComboBox1");
        QCOMPARE(port->count(), 3);
        QCOMPARE(port->itemText(0), QString("/dev/ttyS1"));
        QCOMPARE(port->itemText(2), QString("No Display"));
        QCOMPARE(port->currentText(), QString("/dev/ttyS3"));
        QCOMPARE(h.Find<QComboBox>("ComboBox5")->currentText(), QString("9600"));
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        // Dropping the list down refills it; the selection, or a typed path, stays.
        h.systemPorts.push_back("/dev/ttyS0");
        h.form->ComboBox1DropDown();
        QCOMPARE(port->count(), 4);
        QCOMPARE(port->currentIndex(), 1);
        port->setEditText("/dev/pts/4");
        h.form->ComboBox1DropDown();
        QCOMPARE(port->currentText(), QString("/dev/pts/4"));
        QVERIFY(!h.Find<QPushButton>("Button3")->isEnabled());
        QVERIFY(!Shown(h.form->Tabs()));
        QVERIFY(Shown(h.Find<QWidget>("Splash")));
        QVERIFY(h.Find<QLabel>("LabelVersion")->text().startsWith("Q7 Trellon, Version 0."));
        QVERIFY(!Shown(h.Find<QWidget>("DeviceStatus")));
        QVERIFY(!Shown(h.Find<QWidget>("ScreenHost")));
        QVERIFY(h.Find<QCheckBox>("MagnifyScreen")->isChecked());
        for (const char* name : {"Button21", "ButtonSendNull", "ButtonSetDtr", "ButtonClrDtr",
                                 "ButtonSetRts", "ButtonClrRts", "Button98"})
            QVERIFY2(!Shown(h.Find<QWidget>(name)), name);
        QVERIFY(Shown(h.Find<QWidget>("ButtonSettings")));
        // Every tab page exists, in order, with the window's own groups on theirs.
        QCOMPARE(h.form->Tabs()->Count(), 14);
        QCOMPARE(h.form->Tabs()->Page(0)->objectName(), QString("ScrollGeneral"));
        QCOMPARE(h.form->Tabs()->Page(13)->objectName(), QString("ScrollVariableOutput"));
        // Each search starts at its tab and not at the form, so a button that exists but was built
        // on the wrong tab fails here.
        QVERIFY(h.Find<QWidget>("TabGeneral")->findChild<QPushButton*>("Button4"));
        QVERIFY(h.Find<QWidget>("TabFat")->findChild<QPushButton*>("Button51"));
        QVERIFY(h.Find<QWidget>("TabRawSD")->findChild<QPushButton*>("Button51Raw"));
        QVERIFY(h.Find<QWidget>("TabTests")->findChild<QPushButton*>("Button98"));
    }

    // The panels are built when first needed, by the first Open or by a lookup of one of
    // their controls, or else in idle time after the first paint, and then stand as they
    // would have at start.
    void panelsAreBuiltWhenFirstNeeded_data() {
        // The column is an int, so the enum values are converted in the rows and fetched as int
        // again. The type given to QFETCH has to match the column's, or Qt Test stops with an
        // error.
        QTest::addColumn<int>("by");
        QTest::newRow("first Open") << int{ByOpen};
        QTest::newRow("lookup") << int{ByLookup};
        QTest::newRow("idle") << int{ByIdle};
    }
    void panelsAreBuiltWhenFirstNeeded() {
        QFETCH(int, by);
        WindowHarness h;
        QVERIFY(h.InstallRom());
        // The extended layout is needed twice: "ButtonSendNull" is shown there and can be clicked
        // before the panels exist, and "Button98" is expected to be visible once they do.
        h.Create(/*extended=*/true);
        q7::ui::TForm1& form = *h.form;
        QVERIFY(!form.TabPagesBuilt());
        // findChild on the form just searches the children that exist, so the test can look
        // without starting the build it is about to check. Control, used in the lookup row, does
        // start it.
        QVERIFY(!form.findChild<QWidget*>("Button37"));
        // Sent from the connection bar before then: recorded, and the recording stays.
        QTest::mouseClick(form.findChild<QPushButton*>("ButtonSendNull"), Qt::LeftButton);
        switch (by) {
        case ByOpen:
            form.findChild<QComboBox*>("ComboBox1")->setEditText("No Display");
            QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
            QVERIFY(form.findChild<QPushButton*>("Button3")->isEnabled());
            break;
        case ByLookup:
            QVERIFY(form.Control<QPushButton>("Button37"));
            break;
        case ByIdle:
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // The idle build needs a running event loop. QTRY_VERIFY handles events between its
            // looks, up to its time limit, where a plain QVERIFY would look once and fail.
            QTRY_VERIFY(form.TabPagesBuilt());
            break;
        }
        QVERIFY(form.TabPagesBuilt());
        // The null byte was recorded before the script panel had any labels. Building them has to
        // set their start texts without resetting the buffer, so the recording still holds 00
        // while the counter label reads 0.
        QCOMPARE(form.Script().recorded, ByteString{0x00});
        QCOMPARE(form.findChild<QLabel*>("LabelScriptAddress")->text(),
                 QString("No Script Loaded"));
        QCOMPARE(form.findChild<QLabel*>("LabelScriptCounter")->text(), QString("Counter: 0"));
        // Their tooltips, their place in the visibility table, the window's own groups, the
        // touch buttons and the toggles.
        auto* autobaud = form.findChild<QPushButton*>("Button98");
        QVERIFY(autobaud);
        QVERIFY(!autobaud->toolTip().isEmpty());
        QVERIFY(Shown(autobaud)); // extended layout
        for (const char* name : kTouchButtons)
            QVERIFY2(!form.findChild<QWidget*>(name)->isEnabled(), name);
        QVERIFY(form.findChild<QAbstractButton*>("SpeedButton1")->isChecked());
        QVERIFY(!form.findChild<QAbstractButton*>("SpeedButton4")->isChecked());
    }

    void noSystemPortSelectsNothing() {
        WindowHarness h;
        h.Create();
        auto* port = h.Find<QComboBox>("ComboBox1");
        // The single entry is "No Display". It is offered but not selected by itself, so
        // simulation is a choice the user has to make.
        QCOMPARE(port->count(), 1);
        QCOMPARE(port->currentIndex(), -1);
        // Open with nothing chosen says what to do and stays closed.
        Click(h, "Button1");
        // QCOMPARE wants both sides to have the same type, so the expected count is written as
        // size_t and not as a plain int.
        QCOMPARE(h.prompts.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(h.prompts.messages[0]),
                 QString("Please select a port, or 'No Display' for display simulation"));
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
    }

    void extendedLayout_data() {
        QTest::addColumn<bool>("extended");
        QTest::newRow("plain") << false;
        QTest::newRow("ALL") << true;
    }
    void extendedLayout() {
        QFETCH(bool, extended);
        WindowHarness h;
        h.Create(extended);
        for (const char* name : {"Button21", "ButtonSendNull", "ButtonSetDtr", "ButtonClrRts"})
            QCOMPARE(Shown(h.Find<QWidget>(name)), extended);
        QCOMPARE(TabShown(*h.form, "TabDollarCommands"), extended);
    }

    // Each row names a button, the line it drives (DTR if dtrLine, else RTS), the level it must
    // leave, and whether it disables the touch buttons. Both DTR buttons do that whatever the
    // level; the RTS buttons do not.
    void lineControlButtons_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("dtrLine");
        QTest::addColumn<bool>("level");
        QTest::addColumn<bool>("disablesTouch");
        QTest::newRow("Clr DTR") << QByteArray("ButtonClrDtr") << true << false << true;
        QTest::newRow("Set DTR") << QByteArray("ButtonSetDtr") << true << true << true;
        QTest::newRow("Clr RTS") << QByteArray("ButtonClrRts") << false << false << false;
        QTest::newRow("Set RTS") << QByteArray("ButtonSetRts") << false << true << false;
    }
    void lineControlButtons() {
        QFETCH(QByteArray, button);
        QFETCH(bool, dtrLine);
        QFETCH(bool, level);
        QFETCH(bool, disablesTouch);
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create(true);
        SelectPort(h, "/dev/pts/9");
        Click(h, "Button1");
        QVERIFY(h.port.open);
        // References into the fake port, not copies: setting them prepares the port's state, and
        // reading them after a click sees what the click did.
        bool& line = dtrLine ? h.port.dtr : h.port.rts;
        bool& other = dtrLine ? h.port.rts : h.port.dtr;
        // "Touch on" enables the touch buttons.
        QTest::mouseClick(h.Find<QAbstractButton>("SpeedButton4"), Qt::LeftButton);
        for (const char* name : kTouchButtons)
            QVERIFY2(h.Find<QWidget>(name)->isEnabled(), name);
        // The line starts at the opposite of the wanted level, so a button that does nothing
        // fails. For "Clr DTR" the level is false: DTR starts true and has to end false. The other
        // line is set to true and has to stay so.
        line = !level;
        other = true;
        h.port.writes.clear();
        const std::size_t logged = h.Lines().size();

        Click(h, button.constData());
        QCOMPARE(line, level);
        QVERIFY(other);
        // A line change is no command: it sends no byte and adds no line to the log. The writes
        // were cleared above because Open had left its own there.
        QVERIFY(h.port.writes.empty());
        QCOMPARE(h.Lines().size(), logged);
        for (const char* name : kTouchButtons)
            QCOMPARE(h.Find<QWidget>(name)->isEnabled(), !disablesTouch);

        // With no port open the button does nothing.
        Click(h, "Button3");
        QVERIFY(!h.port.open);
        // Set after Close, so that whatever closing did to the line does not count. For "Set DTR"
        // the line is now false, and it has to be false still after the click.
        line = !level;
        const std::size_t closedLogged = h.Lines().size();
        Click(h, button.constData());
        QCOMPARE(line, !level);
        QCOMPARE(h.Lines().size(), closedLogged);
        QVERIFY(h.prompts.messages.empty());
    }

    void sendNullAndAutobaudLogTheirLines() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create(true);
        // No port yet: nothing reaches a port and the line says so.
        Click(h, "ButtonSendNull");
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Unknown Command 0.000 [00] <No Display>"));

        SelectPort(h, "/dev/pts/9");
        Click(h, "Button1");
        QVERIFY(h.port.open);
        h.port.writes.clear();
        Click(h, "ButtonSendNull");
        // Compares the whole list of writes, so a second byte or a repeated command would fail as
        // well as a wrong one.
        QCOMPARE(h.port.writes, (std::vector<ByteString>{{0x00}}));
        // The time in the line is not fixed by this test, so only the start of the line and the
        // byte in brackets are checked.
        QVERIFY2(h.LastLine().starts_with("Unknown Command ") &&
                     h.LastLine().find("[00]") != std::string::npos,
                 h.LastLine().c_str());

        h.port.writes.clear();
        Click(h, "Button98");
        // The letter 'U' is 0x55, which is why the log line below ends with [55].
        QCOMPARE(h.port.writes, (std::vector<ByteString>{{'U'}}));
        QVERIFY2(h.LastLine().starts_with("Autobaud ") && h.LastLine().ends_with("[55] <Ack>"),
                 h.LastLine().c_str());
    }

    void openNoDisplay() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        QVERIFY(h.prompts.messages.empty());
        QCOMPARE(h.Find<QLabel>("LabelStatus")->text(),
                 QString("Internal test(Tarnix), no display"));
        QVERIFY(!h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(h.Find<QPushButton>("Button3")->isEnabled());
        QVERIFY(Shown(h.form->Tabs()));
        QVERIFY(!Shown(h.Find<QWidget>("Splash")));
        // The raster takes its size from the installed ROM image, here 128 by 128, and starts with
        // its pixels at the default colour.
        QCOMPARE(h.form->Panel().Width(), 128);
        QCOMPARE(h.form->Panel().Height(), 128);
        for (const q7::PcColor& c : h.form->Panel().Pixels())
            QCOMPARE(c, q7::PcColor{});
        QVERIFY(Shown(h.Find<QWidget>("ScreenHost")));
        QVERIFY(Shown(h.Find<QWidget>("SaveToBmp")));
        // Open has succeeded, yet no module is connected: simulation leaves the class at 0 and
        // deviceConnected false. Code that asks whether there is a module must look at the flag
        // and not at the window's open layout.
        QCOMPARE(h.form->GetEngine().Link().deviceClass, 0);
        QVERIFY(!h.form->GetEngine().Link().deviceConnected);
        // Class 0 at firmware 17: display, sound and raw sectors; no card status.
        QVERIFY(TabShown(*h.form, "TabGraphicsPt1"));
        QVERIFY(TabShown(*h.form, "TabGeneral"));
        QVERIFY(TabShown(*h.form, "TabRawSD"));
        QVERIFY(!TabShown(*h.form, "TabFat"));
        QVERIFY(!TabShown(*h.form, "TabTouch"));
        QVERIFY(!Shown(h.Find<QWidget>("DeviceStatus")));

        // Commands now log "<No Display>".
        h.form->Send(ByteString{'E'});
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Erase Screen 0.000 [45] <No Display>"));

        Click(h, "Button3");
        QCOMPARE(QString::fromStdString(h.LastLine()), QString("No Display Closed"));
        // Closing a simulated display waits for nothing. Closing a real port ends with a sleep of
        // 1000 ms, as openOnAPortIdentifies checks.
        QVERIFY(h.clock.sleeps.empty());
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(!Shown(h.form->Tabs()));
    }

    void openNoDisplayWithoutRom() {
        WindowHarness h; // no ROM installed: the default entry names a missing file
        h.Create();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        // The order of the two messages is part of the check: first why nothing can be simulated,
        // then what to choose.
        QCOMPARE(h.prompts.messages.size(), size_t(2));
        QCOMPARE(QString::fromStdString(h.prompts.messages[0]),
                 QString("Q7Rom file not found, cannot simulate a device"));
        QCOMPARE(QString::fromStdString(h.prompts.messages[1]),
                 QString("Please select a valid Q7Rom Image first"));
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        // The setting and its check box live in different windows and have to agree after the
        // failure, so both are checked.
        QVERIFY(!h.form->Settings().simulate);
        QVERIFY(!h.settings->findChild<QCheckBox*>("CheckBoxSimulate")->isChecked());
    }

    void openOnAPortIdentifies() {
        WindowHarness h;
        OpenClass1OnAPort(h);
        QVERIFY(h.prompts.messages.empty());
        QCOMPARE(h.form->GetEngine().Link().deviceClass, 1);
        QVERIFY(h.Find<QLabel>("LabelStatus")->text().startsWith("Sorva-2"));
        QVERIFY(Shown(h.Find<QWidget>("DeviceStatus")));
        QVERIFY(h.Find<QCheckBox>("CheckBoxUsd")->isChecked());
        QVERIFY(h.Find<QCheckBox>("CheckBoxFat")->isChecked());
        QVERIFY(!h.Find<QCheckBox>("CheckBoxRaw")->isChecked());
        QVERIFY(!h.Find<QCheckBox>("CheckBoxV2Images")->isChecked());
        QVERIFY(Shown(h.Find<QWidget>("CheckBoxV2Images")));
        QVERIFY(!Shown(h.Find<QWidget>("CheckBoxOnly1stLineIndented"))); // extended only
        QVERIFY(TabShown(*h.form, "TabTouch"));
        QVERIFY(TabShown(*h.form, "TabFat"));
        QVERIFY(TabShown(*h.form, "TabSound"));
        QCOMPARE(h.form->Panel().Width(), 240);
        QCOMPARE(h.form->Panel().Height(), 320);

        // "Query Version" logs one line per field; "Init uSD" reads the status again.
        h.port.writes.clear();
        Click(h, "Button4");
        const auto& lines = h.Lines();
        // The version answer is logged as five lines, so the model name is the fifth from the end
        // and the vertical resolution is the last.
        QCOMPARE(QString::fromStdString(lines[lines.size() - 5]), QString("Sorva-2"));
        QCOMPARE(QString::fromStdString(lines.back()), QString("V res: 320"));
        // The status answer changes to 0x30 while other commands still get an Ack (06).
        // "CheckBoxV2Images" was clear after Open, so finding it checked below proves that the
        // status was read again and not kept.
        h.port.respond = [](const ByteString& w) {
            return w[0] == 'z' ? ByteString{0x30} : ByteString{0x06};
        };
        Click(h, "Button51");
        QCOMPARE(h.port.writes.size(), size_t(3));
        QCOMPARE(h.port.writes[1], (ByteString{'@', 'i'}));
        QVERIFY(h.Find<QCheckBox>("CheckBoxProtectedFat")->isChecked());
        QVERIFY(h.Find<QCheckBox>("CheckBoxV2Images")->isChecked());

        // Changing the speed while open tells the module first.
        h.port.writes.clear();
        // Choosing an entry is enough, there is no button to confirm it. The entry "128/129" is
        // sent as code 0x0E, and the port itself then runs at 129032 baud. Were the port switched
        // before the command, the module would get it at a speed it does not listen to yet.
        h.Find<QComboBox>("ComboBox5")->setCurrentText("128/129");
        QCOMPARE(h.port.writes.front(), (ByteString{'Q', 0x0E}));
        QCOMPARE(h.port.baud, 129032);
        QVERIFY(h.LastLine().starts_with("Set Comm Speed 128/129 "));

        Click(h, "Button3");
        QCOMPARE(QString::fromStdString(h.LastLine()), QString("/dev/pts/9 Closed"));
        // Sleeps are noted on the fake clock, so the test sees the one-second pause of Close
        // without waiting for it.
        QCOMPARE(h.clock.sleeps.back(), 1000);
        // Close also puts the speed entry back to 9600, though "128/129" was chosen while the port
        // was open.
        QCOMPARE(h.Find<QComboBox>("ComboBox5")->currentText(), QString("9600"));
        QVERIFY(!h.port.open);
    }

    void silentVersionOpensWithoutAPort() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        // The module answers the autobaud byte but never the version command.
        h.port.respond = [](const ByteString& w) {
            return w[0] == 'U' ? ByteString{0x06} : ByteString{};
        };
        h.Create();
        SelectPort(h, "/dev/pts/9");
        Click(h, "Button1");
        QVERIFY(h.prompts.messages.empty());
        QVERIFY(!h.port.open);
        QCOMPARE(h.Find<QLabel>("LabelStatus")->text(), QString());
        QCOMPARE(QString::fromStdString(h.LastLine()), QString("Version failed"));
        // The window shows its open layout although the port is closed again: "Button3" is the way
        // out, and until then commands are logged but reach no port.
        QVERIFY(h.Find<QPushButton>("Button3")->isEnabled());
        QVERIFY(!h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(Shown(h.form->Tabs()));
        QVERIFY(!Shown(h.Find<QWidget>("DeviceStatus")));

        h.port.writes.clear();
        h.form->Send(ByteString{'E'});
        QVERIFY(h.port.writes.empty());
        QCOMPARE(QString::fromStdString(h.LastLine()),
                 QString("Erase Screen 0.000 [45] <No Display>"));
    }

    // Close, a vanished device and a failed Open after a module was open all leave the
    // window showing no module; the simulated panel keeps what was drawn.
    void endOfALinkShowsTheClosedState_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("close") << "close"
                               << "/dev/pts/9 Closed";
        QTest::newRow("device lost while idle") << "lost idle"
                                                << "Device lost on /dev/pts/9: the port was closed";
        // The command's own line is logged last, after the line about the loss. The test therefore
        // searches the log for the loss line in this case instead of expecting it at the end.
        QTest::newRow("device lost during a command")
            << "lost in command"
            << "Circle 0.000 [43 00 10 00 10 00 08 00 1F] <Device lost>";
        // A failed Open is reported in a message and adds no log line, so the last line is still
        // the one from closing the first port.
        QTest::newRow("failed open on another port") << "failed open"
                                                     << "/dev/pts/9 Closed";
    }
    void endOfALinkShowsTheClosedState() {
        QFETCH(QString, ending);
        QFETCH(QString, lastLine);
        WindowHarness h;
        OpenClass1OnAPort(h);
        QVERIFY(h.Find<QLabel>("LabelStatus")->text().startsWith("Sorva-2"));
        QVERIFY(h.Find<QCheckBox>("CheckBoxUsd")->isChecked());
        const ByteString circle{'C', 0x00, 0x10, 0x00, 0x10, 0x00, 0x08, 0x00, 0x1F};
        h.form->Send(circle);
        const std::vector<q7::PcColor> picture = h.form->Panel().Pixels();
        // Guards the last check of this test: if the circle had drawn nothing, comparing the
        // picture before and after would pass even for a panel that was wiped.
        QVERIFY(std::any_of(picture.begin(), picture.end(),
                            [](const q7::PcColor& c) { return c != q7::PcColor{}; }));

        if (ending == "close") {
            Click(h, "Button3");
        } else if (ending == "lost idle") {
            h.port.Vanish();
            h.form->DeviceLost(); // what the port's loss notice calls
        } else if (ending == "lost in command") {
            // Nothing tells the window about the loss here, unlike in the idle case: the command
            // has to find out by itself that the port is gone.
            h.port.Vanish();
            h.form->Send(circle);
            QVERIFY(std::find(h.Lines().begin(), h.Lines().end(),
                              "Device lost on /dev/pts/9: the port was closed") != h.Lines().end());
        } else {
            // Closed first, because Open cannot be pressed while a link is open. Error 2 is "No
            // such file or directory" on Linux, and the message has to carry that text and the new
            // port's name.
            Click(h, "Button3");
            h.port.openError = 2;
            SelectPort(h, "/dev/pts/8");
            Click(h, "Button1");
            QCOMPARE(QString::fromStdString(h.prompts.messages.back()),
                     QString("Open error on /dev/pts/8 No such file or directory"));
        }
        QCOMPARE(QString::fromStdString(h.LastLine()), lastLine);
        QVERIFY(!h.port.open);
        QCOMPARE(h.Find<QLabel>("LabelStatus")->text(), QString());
        // After the class-1 module some of these boxes were checked, "CheckBoxUsd" among them.
        // Hiding the group is not enough: the boxes have to be cleared as well, or the next module
        // could show old marks.
        for (const char* box : {"CheckBoxProtectedFat", "CheckBoxRaw", "CheckBoxFat", "CheckBoxUsd",
                                "CheckBoxV2Images", "CheckBoxOnly1stLineIndented"})
            QVERIFY2(!h.Find<QCheckBox>(box)->isChecked(), box);
        QVERIFY(!Shown(h.Find<QWidget>("DeviceStatus")));
        QVERIFY(!h.Find<QPushButton>("Button3")->isEnabled());
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(h.Find<QComboBox>("ComboBox1")->isEnabled());
        QVERIFY(!Shown(h.form->Tabs()));
        QCOMPARE(h.form->GetEngine().Link().deviceClass, 0);
        QVERIFY(!h.form->GetEngine().Link().deviceConnected);
        // Ending a link must not clear the raster, so what was drawn can still be looked at or
        // saved.
        QCOMPARE(h.form->Panel().Pixels(), picture);
    }

    // A module that does not answer on another port: the open layout without a port, as
    // on a first Open, and nothing of the module that was open before.
    void silentModuleAfterAnotherShowsNoneOfIt() {
        WindowHarness h;
        OpenClass1OnAPort(h);
        Click(h, "Button3");
        // Replaced between Close and the second Open, so the first module identifies itself fully
        // and leaves something behind that could wrongly show.
        h.port.respond = [](const ByteString& w) {
            return w[0] == 'U' ? ByteString{0x06} : ByteString{};
        };
        SelectPort(h, "/dev/pts/8");
        Click(h, "Button1");
        QCOMPARE(QString::fromStdString(h.LastLine()), QString("Version failed"));
        QCOMPARE(h.Find<QLabel>("LabelStatus")->text(), QString());
        QVERIFY(!h.Find<QCheckBox>("CheckBoxUsd")->isChecked());
        QVERIFY(!Shown(h.Find<QWidget>("DeviceStatus")));
        QCOMPARE(h.form->GetEngine().Link().deviceClass, 0);
        QCOMPARE(h.form->GetEngine().Link().firmwareRevision, 0);
        QVERIFY(h.Find<QPushButton>("Button3")->isEnabled());
    }

    void openSelectsTheOrientationWithoutSendingIt() {
        WindowHarness h;
        OpenClass1OnAPort(h);
        auto* orientation = h.Find<q7::ui::kit::RadioBox>("RadioGroup11");
        QVERIFY(orientation);
        // Choosing the item sends the new orientation, and the link notes 249 where a fresh Open
        // has 250. The test needs this difference to see that the next Open resets it.
        orientation->Item(2)->click(); // "Landscape", sent to the module
        QCOMPARE(h.form->GetEngine().Link().orientation, 249);
        Click(h, "Button3");

        // The next Open takes the image's start orientation again and only shows it.
        h.port.writes.clear();
        Click(h, "Button1");
        QCOMPARE(h.form->GetEngine().Link().orientation, 250);
        QCOMPARE(orientation->ItemIndex(), 0);
        // The exact list of what Open sends. An orientation command set off by moving the radio
        // box back to item 0 would appear as a fourth write.
        QCOMPARE(h.port.writes, (std::vector<ByteString>{{'U'}, {'V', 0x00}, {'z'}}));
    }

    void speedChangeWhileClosedSendsNothing() {
        WindowHarness h;
        h.Create();
        h.Find<QComboBox>("ComboBox5")->setCurrentText("115200");
        QVERIFY(h.port.writes.empty());
        QVERIFY(h.Lines().empty());
    }

    // Closing the window ends the wait at once, closes the port and sends nothing more,
    // whether a single command waits or a script runs.
    void closingWhileACommandWaitsOrAScriptRunsStopsEverything_data() {
        QTest::addColumn<ByteString>("script"); // empty: one command by hand
        QTest::newRow("joystick wait") << ByteString{};
        // Parentheses, for a thousand times 'E'; braces would mean a list of the bytes themselves.
        // At 100 ms for each unanswered command the script would run for 100 s, far over the limit
        // of 1000 ms checked below.
        QTest::newRow("running script") << ByteString(1000, 'E');
        // A delay of 10 s keeps the window live: the close acts at once.
        QTest::newRow("script delay") << ByteString{0x07, 0x27, 0x10, 'E', 'E', 0x0C};
    }
    void closingWhileACommandWaitsOrAScriptRunsStopsEverything() {
        QFETCH(ByteString, script);
        WindowHarness h;
        h.Create();
        // Opens the link by hand, without a ROM image or identification, so the writes counted
        // below come from the command or script alone.
        h.port.open = true;
        h.form->GetEngine().Link().deviceConnected = true;
        bool closed = false;
        // Runs while a command or a script delay waits, which is when a user's click would arrive.
        // The flag is set before close(), so that pumping during the close cannot start a second
        // one.
        h.pump.onPump = [&] {
            if (!closed && h.clock.now >= 50) {
                closed = true;
                h.form->close();
            }
        };
        if (!script.empty()) {
            // A silent module: every command waits its 100 ms.
            q7::ScriptBuffer& buffer = h.form->Script();
            // Loads the script directly instead of from a file. The status has to become Loaded
            // along with the bytes and the position before "Button95" is pressed.
            buffer.loaded = script;
            buffer.nextPos = 1;
            buffer.setscrpstat(q7::ScriptStatus::Loaded);
            Click(h, "Button95"); // Run
        } else {
            // A joystick wait of 500 s that nobody answers.
            h.form->Send(ByteString{'j', 0xFF, 0xFF, 0xFF});
        }
        QVERIFY(closed);
        // The clock is the fake one. The close comes at about 50 ms, so a wait that ran to its
        // end, be it 500 s for the joystick or 10 s for the delay (27 10 is 10000 ms, high byte
        // first), would go far past this.
        QVERIFY(h.clock.now < 1000);
        QVERIFY(!h.port.IsOpen());
        // The first command waits 100 ms for its reply and the close comes within that time, so a
        // script has no chance to send much more than its first byte.
        QVERIFY(h.port.writes.size() <= 2);
        QVERIFY(h.form->Script().status != q7::ScriptStatus::Running);
        const std::size_t written = h.port.writes.size();
        // After the window has closed a command is refused outright. That differs from pressing
        // "Close", after which commands are accepted again and logged without a port.
        QVERIFY(h.form->Send(ByteString{'E'}).Refused());
        QCOMPARE(h.port.writes.size(), written);
    }

    // "Close" pressed while a command waits ends the wait, then closes the link.
    void closePressedDuringAWaitEndsItThenCloses() {
        WindowHarness h;
        h.Create();
        SelectPort(h, "/dev/ttyFAKE");
        RespondAsClass1(h);
        Click(h, "Button1");
        QVERIFY(h.port.IsOpen());
        // Silenced after Open, which needed the answers to identify the module. From here the
        // joystick command has nothing to end its wait but the button.
        h.port.respond = nullptr; // silent from now on
        bool pressed = false;
        h.pump.onPump = [&] {
            if (!pressed && h.clock.now >= 50) {
                pressed = true;
                Click(h, "Button3");
            }
        };
        // Open may already have moved the clock on, so the wait is measured from here and not from
        // zero.
        const std::uint32_t start = h.clock.now;
        h.form->Send(ByteString{'j', 0xFF, 0xFF, 0xFF});
        // The hook refers to local variables and to this one wait, so it is taken away before the
        // window sends again.
        h.pump.onPump = nullptr;
        QVERIFY(pressed);
        QVERIFY(h.clock.now - start < 5000);
        QVERIFY(!h.port.IsOpen());
        QVERIFY(h.Find<QPushButton>("Button1")->isEnabled());
        QVERIFY(!h.Find<QPushButton>("Button3")->isEnabled());
        QVERIFY(h.LastLine().ends_with(" Closed"));
        // The window goes on: the next command is not refused.
        QVERIFY(!h.form->Send(ByteString{'E'}).Refused());
    }

    void secondTransactionWhileOneWaitsIsRefused() {
        WindowHarness h;
        h.Create();
        h.port.open = true;
        h.form->GetEngine().Link().deviceConnected = true;
        // Starts as true, so the test also fails if the hook never ran and the second command was
        // never tried.
        bool nestedResult = true;
        bool once = false;
        h.pump.onPump = [&] {
            if (once)
                return;
            // Set before the nested Send, so that a wait inside it could not call the hook's body
            // again without end.
            once = true;
            // A click that arrives while "E" waits for its reply.
            nestedResult = !h.form->Send(ByteString{'B', 0x00, 0x00}).Refused();
        };
        QVERIFY(!h.form->Send(ByteString{'E'}).Refused());
        QVERIFY(!nestedResult);
        QCOMPARE(h.port.writes.size(), size_t(1));
        // The refusal is logged first, while "E" still waits; the line for "E" follows when its
        // wait is over. That is why the busy line is found at index 0, although its command was
        // sent second.
        QCOMPARE(h.Lines().size(), size_t(2));
        QCOMPARE(QString::fromStdString(h.Lines()[0]),
                 QString("Busy: the previous command is still waiting, this one was not sent"));
        // A handler's own transactions run one after another without refusal.
        h.pump.onPump = nullptr;
        int sent = 0;
        // Guarded takes the transaction guard for a whole handler. Sends inside it belong to the
        // holder and are let through, while one that arrives from outside during a wait is
        // refused.
        QVERIFY(h.form->Guarded([&] {
            sent += h.form->Send(ByteString{'E'}).Refused() ? 0 : 1;
            sent += h.form->Send(ByteString{'E'}).Refused() ? 0 : 1;
        }));
        QCOMPARE(sent, 2);
    }

    void speedChangeRefusedWhileACommandWaitsKeepsTheOldEntry() {
        WindowHarness h;
        OpenClass1OnAPort(h);
        QVERIFY(h.port.open);
        auto* speed = h.Find<QComboBox>("ComboBox5");
        h.port.writes.clear();
        bool once = false;
        h.pump.onPump = [&] {
            if (!once) {
                once = true;
                // Changing the entry runs the same handler as a user's choice. As the speed
                // command is refused, the entry has to go back, or it would show 115200 while the
                // port still runs at 9600.
                speed->setCurrentText("115200"); // chosen while "E" waits
            }
        };
        h.form->Send(ByteString{'E'});
        h.pump.onPump = nullptr;
        QCOMPARE(h.port.writes, (std::vector<ByteString>{{'E'}}));
        QCOMPARE(h.port.baud, 9600);
        QCOMPARE(speed->currentText(), QString("9600"));
        const auto lines = h.Lines();
        QVERIFY(std::find(lines.begin(), lines.end(),
                          "Busy: the previous command is still waiting, this one was not sent") !=
                lines.end());

        // Chosen again once the link is idle, it goes through.
        speed->setCurrentText("115200");
        // The same entry is accepted now, which shows that the refusal left no lock behind. 115200
        // goes out as code 13.
        QCOMPARE(h.port.writes.back(), (ByteString{'Q', 13}));
        QCOMPARE(h.port.baud, 115200);
    }

    void speedChangeOnAFixedSpeedPortKeepsTheOldEntry() {
        WindowHarness h;
        OpenClass1OnAPort(h);
        // Set after Open, so the port opens as usual and just the later change is turned down. The
        // text is passed on to the user as the reason.
        h.port.fixedSpeedReason = "a raw bridge";
        h.port.writes.clear();
        auto* speed = h.Find<QComboBox>("ComboBox5");
        speed->setCurrentText("115200");
        QVERIFY(h.port.writes.empty());
        QCOMPARE(h.port.baud, 9600);
        QCOMPARE(speed->currentText(), QString("9600"));
        QCOMPARE(h.prompts.messages.back(),
                 std::string("Set Comm Speed 115200 not possible: a raw bridge"));
    }

    void ctrlHeldSetsTheTopBit() {
        WindowHarness h;
        h.Create();
        h.port.open = true;
        h.form->GetEngine().Link().deviceConnected = true;
        // The key goes to the window handle, the way keys arrive from the platform. The held
        // modifier is state of the whole application, so the release below also keeps it from
        // reaching later tests.
        QTest::keyPress(h.form->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        h.form->Send(ByteString{'E'});
        QTest::keyRelease(h.form->windowHandle(), Qt::Key_Control, Qt::NoModifier);
        h.form->Send(ByteString{'E'});
        QCOMPARE(h.port.writes.size(), size_t(2));
        // 'E' is 0x45; with the top bit, 0x80, added it becomes 0xC5. The second command, sent
        // after the release, is the plain 0x45.
        QCOMPARE(h.port.writes[0], (ByteString{0xC5}));
        QCOMPARE(h.port.writes[1], (ByteString{0x45}));
    }

    void logGrowsCopiesAndScrollsByWheel() {
        WindowHarness h;
        h.Create();
        q7::ui::LogList* log = h.form->Log();
        for (int i = 0; i < 200; ++i)
            h.form->LogLine("line " + std::to_string(i));
        // The view follows at the next frame: the newest line then sits at the bottom.
        QScrollBar* bar = log->Area()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        // One line height above the lower edge of the view, so the point falls on the newest line.
        // Lines count from 0, hence 199 for the last of 200.
        const int bottom = log->viewport()->height() - log->LineHeight();
        QCOMPARE(log->LineAt(QPoint(5, bottom)), 199LL);
        const int wide = log->Model().Widest();
        h.form->LogLine(std::string(300, 'W'));
        // The widest line decides how far the list scrolls sideways. It grows with a longer line
        // and does not shrink for a short one, so the horizontal range does not jump while lines
        // come in.
        QVERIFY(log->Model().Widest() > wide);
        const int widest = log->Model().Widest();
        h.form->LogLine("x");
        QCOMPARE(log->Model().Widest(), widest);
        // Brings the view up to date now instead of at the next frame, so the scroll range can be
        // read on the next line without waiting.
        log->ShowPending();
        QCOMPARE(log->Area()->horizontalScrollBar()->maximum(), widest - log->viewport()->width());

        // One notch away from the user: three lines up.
        const int before = bar->value();
        // The wheel is turned over a group box and not over the log, and the log has to scroll all
        // the same. An angle of 120 is one notch on a normal wheel.
        QWidget* over = h.Find<QWidget>("GroupCommsSetup");
        QWheelEvent wheel(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        // The bar counts lines and not pixels, so three lines are simply three steps.
        QCOMPARE(bar->value(), before - 3);

        Click(h, "ClearLog");
        QVERIFY(log->Model().Lines().empty());
        // Clearing empties the lines but keeps the width reached so far, so the horizontal range
        // stays as it was.
        QCOMPARE(log->Model().Widest(), widest);
        h.form->LogLine("a");
        h.form->LogLine("b");
        Click(h, "CopyToClipboard");
        // Each line ends with CR LF, the last one too.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("a\r\nb\r\n"));
    }

    // A widget stops growing at 16 777 215 pixels, about a million lines: the list
    // scrolls by lines, so the last of more lines than that is still shown.
    void everyLineReachablePastAMillion() {
        WindowHarness h;
        h.Create();
        q7::ui::LogList* log = h.form->Log();
        // Enough to pass the limit: at 14 pixels a line, 1 200 000 lines would need 16 800 000
        // pixels.
        constexpr int kLines = 1'200'000;
        for (int i = 0; i < kLines; ++i)
            h.form->LogLine("Put Pixel 0.000 [50 " + std::to_string(i) + "] <No Display>");
        QScrollBar* bar = log->Area()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        const int bottom = log->viewport()->height() - log->LineHeight();
        QCOMPARE(log->LineAt(QPoint(5, bottom)), static_cast<long long>(kLines - 1));
        QCOMPARE(QString::fromStdString(std::string(log->Model().Back())),
                 QString("Put Pixel 0.000 [50 1199999] <No Display>"));
        bar->setValue(0);
        QCOMPARE(log->LineAt(QPoint(5, 2)), 0LL);
    }

    // Each row gives the raster, the room, and the expected area. The area is the largest one with
    // the raster's shape: 128 by 128 in 400 by 300 is held by the height and gives 300 by 300, and
    // 160 by 128 in 200 by 600 is held by the width and gives 200 by 160. If the room is smaller
    // than the raster in one direction, or there is no raster, the room comes back unchanged and
    // does not fit.
    void magnifyLayout_data() {
        QTest::addColumn<int>("wr");
        QTest::addColumn<int>("hr");
        QTest::addColumn<int>("aw");
        QTest::addColumn<int>("ah");
        QTest::addColumn<int>("areaW");
        QTest::addColumn<int>("areaH");
        QTest::addColumn<bool>("fits");
        QTest::newRow("square in wide room") << 128 << 128 << 400 << 300 << 300 << 300 << true;
        QTest::newRow("4:3 fills 4:3 room") << 320 << 240 << 400 << 300 << 400 << 300 << true;
        QTest::newRow("portrait in wide room") << 240 << 320 << 400 << 400 << 300 << 400 << true;
        QTest::newRow("wide in tall room") << 160 << 128 << 200 << 600 << 200 << 160 << true;
        QTest::newRow("too narrow") << 320 << 240 << 300 << 200 << 300 << 200 << false;
        QTest::newRow("too short") << 128 << 128 << 421 << 123 << 421 << 123 << false;
        QTest::newRow("no raster") << 0 << 0 << 350 << 250 << 350 << 250 << false;
    }
    void magnifyLayout() {
        QFETCH(int, wr);
        QFETCH(int, hr);
        QFETCH(int, aw);
        QFETCH(int, ah);
        const q7::ui::MagnifyLayoutResult r = q7::ui::MagnifyLayout(wr, hr, aw, ah);
        QTEST(r.areaWidth, "areaW");
        QTEST(r.areaHeight, "areaH");
        QTEST(r.fits, "fits");
    }

    void shrinkingHidesMagnifyUntilTheUserChecksIt() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        auto* magnify = h.Find<QCheckBox>("MagnifyScreen");
        QVERIFY(Shown(magnify));
        QVERIFY(h.form->View()->Stretched());
        // A window cannot be made smaller than its minimum, so this has to hold for the later
        // resize to 1024 to give the size it asks for.
        QVERIFY(h.form->minimumSizeHint().width() <= 1024);
        h.form->resize(500, 300);
        // Layout and resize handling run from events; without this the checks would still see the
        // old state.
        QApplication::processEvents();
        QVERIFY(!magnify->isChecked());
        QVERIFY(!Shown(magnify));
        QVERIFY(!h.form->View()->Stretched());
        QCOMPARE(h.form->View()->size(), QSize(128, 128));
        h.form->resize(1024, 665);
        QApplication::processEvents();
        QVERIFY(Shown(magnify));
        // The box comes back with the room but stays clear. Shrinking the window turned magnifying
        // off, and growing it does not turn it on again.
        QVERIFY(!magnify->isChecked());
    }

    void registeredControlsFollowTheLink() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        // Parented to the form, which therefore owns the controls and deletes them; the test must
        // not.
        auto* fonts = new QComboBox(h.form.get());
        h.form->RegisterFontSelector(fonts);
        auto* toVariable = new QCheckBox("Result to Variable", h.form.get());
        toVariable->setChecked(true);
        // The callback goes with the control and runs when the link makes it unavailable. Hiding
        // alone would leave a checked box that still acts, so it is cleared here.
        h.form->RegisterVisibility(q7::ui::Visible::Variables, toVariable,
                                   [toVariable] { toVariable->setChecked(false); });
        auto* touch = new QPushButton("Get Touch", h.form.get());
        h.form->RegisterRole(q7::ui::ShellRole::TouchButton, touch);
        QVERIFY(!touch->isEnabled());

        SelectPort(h, "No Display");
        Click(h, "Button1");
        const q7::RomImage& rom = h.form->Rom();
        QVERIFY(rom.fontCount > 0);
        // Registered while closed and still empty, the selector is filled by Open with one entry
        // per font of the ROM image, written as number and cell size, and the first is selected.
        QCOMPARE(fonts->count(), rom.fontCount);
        QCOMPARE(fonts->currentIndex(), 0);
        QCOMPARE(fonts->itemText(0),
                 QString("0 - %1x%2").arg(rom.fonts[0].cellWidth).arg(rom.fonts[0].cellHeight));
        QVERIFY(toVariable->isHidden());
        QVERIFY(!toVariable->isChecked());
    }

    void saveToBmpForcesTheExtension() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        const QString asked = h.dir.path() + "/shot.png";
        // Answers are queued before the click, because the file dialog is asked for during it.
        h.prompts.fileAnswers.push_back(asked.toStdString());
        Click(h, "SaveToBmp");
        QVERIFY(h.prompts.messages.empty());
        const QFileInfo written(h.dir.path() + "/shot.bmp");
        QVERIFY(written.exists());
        QVERIFY(!QFileInfo::exists(asked));
        // 54 bytes of headers and 128 * 128 * 3 = 49152 bytes of pixels make 49206. A row is 384
        // bytes, already a multiple of 4, so BMP adds no padding.
        QCOMPARE(written.size(), qint64(54 + 128 * 128 * 3));
    }

    void tearOffAndDockBack() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        // Not square, so that a mix-up of width and height shows in the sizes below.
        h.form->Panel().SetSize(160, 128);
        DragViewOut(h);
        QCOMPARE(h.screen->View(), h.form->View());
        QVERIFY(h.screen->isVisible());
        QCOMPARE(h.screen->size(), QSize(160, 128));
        QCOMPARE(h.screen->minimumSize(), QSize(160, 128));
        h.screen->resize(640, 256);
        QApplication::processEvents();
        // The view fills the torn-off window exactly, here four times as wide and twice as high as
        // the raster. The shape is not kept, unlike in the main window's magnified area.
        QCOMPARE(h.form->View()->geometry(), QRect(0, 0, 640, 256));
        QVERIFY(h.form->View()->Stretched());
        h.screen->close();
        // Closing the torn-off window puts the view back instead of destroying it; the scroll area
        // has to hold the same object again.
        QCOMPARE(h.form->findChild<QScrollArea*>("ScreenArea")->widget(), h.form->View());
    }

    void tornOffWindowFollowsTheRaster() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        QVERIFY(h.InstallRom("Vireon-240x320.Q7Rom"));
        h.Create();
        h.prompts.fileAnswers.push_back(h.ToolFolder() + "Disp/H/Vireon-240x320.Q7Rom");
        // Browsing puts the chosen file at the head of the list, and Open uses that entry. The
        // answer has to be queued first.
        h.settings->BrowseClick();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        QCOMPARE(h.form->Panel().Width(), 240);
        DragViewOut(h);
        QCOMPARE(h.screen->View(), h.form->View());
        QCOMPARE(h.screen->size(), QSize(240, 320));

        // A turn to landscape swaps the window's size and its minimum.
        auto* orientation = h.Find<q7::ui::kit::RadioBox>("RadioGroup11");
        QVERIFY(orientation);
        orientation->Item(2)->click();
        QCOMPARE(h.form->Panel().Width(), 320);
        QCOMPARE(h.screen->size(), QSize(320, 240));
        QCOMPARE(h.screen->minimumSize(), QSize(320, 240));
        QCOMPARE(h.form->View()->geometry(), QRect(0, 0, 320, 240));

        // Enlarged by the user, then a main-window resize: the same raster keeps it.
        h.screen->resize(640, 480);
        h.form->resize(1000, 650);
        QApplication::processEvents();
        QCOMPARE(h.screen->size(), QSize(640, 480));

        // A new Open on a smaller panel shrinks it to that raster.
        Click(h, "Button3");
        h.prompts.fileAnswers.push_back(h.ToolFolder() + "Disp/H/Dv-128-K1.Q7Rom");
        h.settings->BrowseClick();
        Click(h, "Button1");
        QCOMPARE(h.form->Panel().Width(), 128);
        QCOMPARE(h.screen->View(), h.form->View());
        QCOMPARE(h.screen->size(), QSize(128, 128));
        QCOMPARE(h.screen->minimumSize(), QSize(128, 128));
        QCOMPARE(h.form->View()->geometry(), QRect(0, 0, 128, 128));
    }

    void tornOffWindowClosesForAModuleWithoutDisplay() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        SelectPort(h, "No Display");
        Click(h, "Button1");
        DragViewOut(h);
        QCOMPARE(h.screen->View(), h.form->View());
        Click(h, "Button3");

        // A Sorva-4 has no panel: the torn-off screen closes and its view goes home.
        h.port.respond = [](const ByteString& w) {
            // The five bytes answer the version command and other commands get an Ack, so Open
            // succeeds fully and the port stays open: the screen closes because of the module's
            // kind and not because of a failure.
            return w[0] == 'V' ? ByteString{0x03, 0x01, 0x22, 0x00, 0x00} : ByteString{0x06};
        };
        SelectPort(h, "/dev/pts/9");
        Click(h, "Button1");
        QVERIFY(h.port.open);
        QVERIFY(!h.screen->isVisible());
        QVERIFY(h.screen->View() == nullptr);
        QVERIFY(!h.Find<QWidget>("ScreenArea")->isVisible());
    }

    void settingsRomList() {
        WindowHarness h;
        h.Create();
        q7::ui::TForm2& s = *h.settings;
        // With no saved list in the tool folder, the list starts with a single default entry,
        // whether or not that file exists.
        QCOMPARE(s.List().entries,
                 std::vector<std::string>{h.ToolFolder() + "Disp/H/Dv-128-K1.Q7Rom"});
        QCOMPARE(s.windowTitle(), QString("Settings"));

        h.prompts.fileAnswers.push_back(h.ToolFolder() + "mine.Q7Rom");
        s.Prepare(true);
        QTest::mouseClick(s.findChild<QPushButton*>("ButtonBrowse"), Qt::LeftButton);
        QCOMPARE(s.FirstRom(), h.ToolFolder() + "mine.Q7Rom");

        auto* list = s.findChild<QComboBox*>("ComboBoxRom");
        // Typed text becomes an entry when the list is left, without a check that the file exists.
        // It goes to the front, so the order is now other, mine, default.
        list->setEditText("/typed/other.Q7Rom");
        s.RomListExit();
        QCOMPARE(s.FirstRom(), std::string("/typed/other.Q7Rom"));
        QCOMPARE(s.List().entries.size(), size_t(3));

        // The third entry chosen and the list left: it moves up, the rest keep order.
        list->setCurrentIndex(2);
        // Index 2 is the default entry. Moving it up gives default, other, mine, with nothing
        // added or lost.
        s.RomListExit();
        QCOMPARE(s.List().entries[0], h.ToolFolder() + "Disp/H/Dv-128-K1.Q7Rom");
        QCOMPARE(s.List().entries[1], std::string("/typed/other.Q7Rom"));

        // Written at the end, at most ten; read again by the next start.
        for (int i = 0; i < 12; ++i)
            h.prompts.fileAnswers.push_back(h.ToolFolder() + "r" + std::to_string(i) + ".Q7Rom");
        for (int i = 0; i < 12; ++i)
            s.BrowseClick();
        QVERIFY(s.SaveRomList().Ok());
        // A second dialog on the same folder plays the next start. Of the 15 entries the ten
        // newest are left, with the last one browsed to, r11, in front.
        q7::ui::TForm2 again(h.form->Settings(), h.prompts, h.ToolFolder());
        QCOMPARE(again.List().entries.size(), size_t(10));
        QCOMPARE(again.FirstRom(), h.ToolFolder() + "r11.Q7Rom");
    }

    // The list is written when the tool ends; a failure is shown, not dropped.
    void settingsRomListThatCannotBeSaved() {
        WindowHarness h;
        h.Create();
        QVERIFY(h.prompts.messages.empty());
        // The tool folder turns into a file: no list can be written there any more.
        QVERIFY(h.dir.remove());
        QFile blocker(h.dir.path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        h.settings->FormDestroy();
        // Removed before the checks, because a failing check returns from the test and would leave
        // the file behind.
        QFile::remove(h.dir.path());
        QCOMPARE(h.prompts.messages.size(), size_t(1));
        QVERIFY2(h.prompts.messages[0].find(h.ToolFolder() + "RomList.txt") != std::string::npos,
                 h.prompts.messages[0].c_str());
        h.settings->FormDestroy(); // once only
        QCOMPARE(h.prompts.messages.size(), size_t(1));
    }

    // A list that is there but cannot be read is reported, and not replaced by the
    // default entry alone when the tool ends.
    void settingsRomListThatCannotBeRead() {
        WindowHarness h;
        const QString list = h.dir.path() + "/RomList.txt";
        // A folder takes the list's name, so it exists but cannot be read as a file. The folder
        // inside it shows at the end whether anything was replaced.
        QVERIFY(QDir().mkpath(list + "/inside"));
        h.Create();
        QCOMPARE(h.prompts.messages.size(), size_t(1));
        QVERIFY2(h.prompts.messages[0].find("RomList.txt") != std::string::npos,
                 h.prompts.messages[0].c_str());
        QCOMPARE(h.settings->List().entries,
                 std::vector<std::string>{h.ToolFolder() + "Disp/H/Dv-128-K1.Q7Rom"});
        h.settings->FormDestroy();
        // Still the one message from the start: nothing is written at the end, so no second
        // failure is reported. The default entry exists in memory alone.
        QCOMPARE(h.prompts.messages.size(), size_t(1));
        QVERIFY(QFileInfo(list + "/inside").isDir());
    }

    void settingsStartSectorAndLock() {
        WindowHarness h;
        QVERIFY(h.InstallRom());
        h.Create();
        q7::ui::TForm2& s = *h.settings;
        QCOMPARE(h.form->Settings().startSector, 100000L);
        QVERIFY(h.form->Settings().simDisplayObject);
        QVERIFY(!h.form->Settings().simVideo);
        auto* sector = s.findChild<QSpinBox*>("SpinEditStartSector");
        s.Prepare(true);
        // The value counts for the settings only after OK. Cancel leaves 100000, and the dialog
        // has to be prepared again before the second try.
        sector->setValue(5000);
        s.CancelClick();
        QCOMPARE(h.form->Settings().startSector, 100000L);
        s.Prepare(true);
        sector->setValue(5000);
        s.OkClick();
        QCOMPARE(h.form->Settings().startSector, 5000L);

        SelectPort(h, "No Display");
        Click(h, "Button1");
        // Comes down to whether "Button1" is enabled. It is not while a display is open, so
        // Prepare gets false and locks the choice of ROM image, which the open display is using.
        s.Prepare(!h.Find<QPushButton>("Button1")->isEnabled() ? false : true);
        QVERIFY(!s.findChild<QComboBox*>("ComboBoxRom")->isEnabled());
        QVERIFY(!s.findChild<QPushButton*>("ButtonBrowse")->isEnabled());
        QVERIFY(s.findChild<QCheckBox*>("CheckBoxSimVideo")->isEnabled());
        // This box acts at once, without OK, and also while a display is open, unlike the start
        // sector above.
        s.findChild<QCheckBox*>("CheckBoxSimVideo")->setChecked(true);
        QVERIFY(h.form->Settings().simVideo);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
