// The emulator's --show window: what it shows, and the touches and joystick buttons it
// turns into the module's replies.

#include "InputControls.h"
#include "ModuleModel.h"
#include "ModuleScreen.h"
#include "PanelInput.h"
#include "PanelWindow.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

// MakePanelWindow() returns a view and not a widget, so the window is found among Qt's top-level
// widgets. Without a visible match the result is null, which the caller checks before using it.
QWidget* TheWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "EmulatorPanelWindow" && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class EmulatorPanelWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void touchesAndButtonsAnswerTheWaitingCommands() {
        const q7emu::ModuleProfile& profile = *q7emu::FindProfile("vireon-240x320");
        q7emu::ModuleScreen screen(profile, q7emu::BundledRomPath(Q7_TEST_TOOL_DIR, profile));
        q7emu::ModuleModel model(profile);
        q7emu::PanelInput input;
        model.SetPanelInput(&input);
        // The screen is captured by reference. It is declared before the model and therefore
        // outlives the hook.
        model.SetCommandHook([&screen](std::span<const q7::Byte> command, q7::ByteString& reply) {
            screen.Handle(command, reply);
        });
        q7emu::InputControls controls(input);
        // The controls write mouse and key events into the input object, and the model reads them
        // from there to answer commands.
        auto view = q7emu::MakePanelWindow(screen.Panel(), controls, 2);
        QWidget* window = TheWindow();
        QVERIFY(window);
        auto* panel = window->findChild<QWidget*>("Panel");
        QVERIFY(panel);
        // The panel's pixels at twice their size.
        QCOMPARE(panel->size(), QSize(screen.Panel().Width() * 2, screen.Panel().Height() * 2));

        q7emu::PanelStatus status{9600, "card: 8 sectors", "Circle", ""};
        QVERIFY(view->Pump(status));
        const QString line = window->findChild<QLabel*>("Status")->text();
        QVERIFY2(line.contains("9600 bit/s") && line.contains("card: 8 sectors") &&
                     line.contains("last: Circle"),
                 qPrintable(line));

        // "Wait until Press": the press at window pixel (21, 41) is panel pixel (10, 20).
        auto units = model.Receive(q7::ByteString{'o', 0x01});
        QCOMPARE(units.size(), size_t(1));
        // Held means the reply is still owed: it comes from HeldReply() once the awaited event has
        // happened.
        QVERIFY(units[0].held);
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(21, 41));
        // Halving rounds down, 21 to 10 and 41 to 20, giving the words 00 0A and 00 14.
        QCOMPARE(model.HeldReply(false), std::optional(q7::ByteString{0x00, 0x0A, 0x00, 0x14}));
        QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(21, 41));

        // "Wait til LEFT released": the left arrow, down and up again.
        units = model.Receive(q7::ByteString{'J', 0x02});
        QVERIFY(units[0].held);
        QTest::keyPress(panel, Qt::Key_Left);
        // The press alone must not answer a command that waits for the release.
        QVERIFY(!model.HeldReply(false));
        QTest::keyRelease(panel, Qt::Key_Left);
        QCOMPARE(model.HeldReply(false), std::optional(q7::ByteString{q7emu::kJoystickLeft}));
        // Enter is fire, held now.
        QTest::keyPress(panel, Qt::Key_Return);
        // The key went down before the command arrived, so the reply is in the unit at once and
        // nothing is held.
        units = model.Receive(q7::ByteString{'J', 0x08});
        QCOMPARE(units[0].reply, (q7::ByteString{q7emu::kJoystickFire}));

        window->close();
        // Pump() returning false is how the caller learns that the window was closed.
        QVERIFY(!view->Pump(status));
    }
};

QTEST_MAIN(EmulatorPanelWindowTest)
#include "EmulatorPanelWindowTest.moc"
