// What the window shows of the link between commands: bytes that came while no
// command waited for them, and the modem line states in the status bar.

#include "WindowHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using q7::ByteString;

namespace {

void OpenOnFakePort(WindowHarness& h) {
    QVERIFY(h.InstallRom());
    RespondAsClass1(h);
    h.Create();
    h.Find<QComboBox>("ComboBox1")->setEditText("/dev/pts/9");
    QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(h.Find<QPushButton>("Button3")->isEnabled());
}

} // namespace

class LinkWatchTest : public QObject {
    Q_OBJECT
  private slots:
    void idleBytesAreALineOfTheirOwn() {
        WindowHarness h;
        OpenOnFakePort(h);
        QVERIFY(h.port.inputNotifier);

        // Idle: the port's notice has them read and logged at once, one line a burst.
        h.port.Feed({0x06, 0x41});
        h.port.inputNotifier();
        QCOMPARE(h.LastLine(), std::string("Received outside a command: 2 bytes [06 41]"));
        const std::size_t lines = h.Lines().size();
        h.port.inputNotifier(); // nothing more came: no line
        QCOMPARE(h.Lines().size(), lines);

        // A notice during a command's wait leaves its reply alone; what came after the
        // reply is logged once the command is done, after its line.
        h.port.respond = [](const ByteString&) { return ByteString{0x06, 0x41, 0x42}; };
        h.port.replyDelayMs = 20;
        int notices = 0;
        h.pump.onPump = [&] {
            ++notices;
            h.port.inputNotifier();
        };
        const q7::Transaction t = h.form->Send(ByteString{'E'});
        h.pump.onPump = nullptr;
        QVERIFY(notices > 0);
        QCOMPARE(t.reply, ByteString{0x06});
        const auto all = h.Lines();
        QCOMPARE(all.size(), lines + 2);
        QCOMPARE(all[lines], std::string("Erase Screen 0.020 [45] <Ack>"));
        QCOMPARE(all[lines + 1], std::string("Received outside a command: 2 bytes [41 42]"));

        // Closed: nothing is read.
        QTest::mouseClick(h.Find<QPushButton>("Button3"), Qt::LeftButton);
        const std::size_t closedLines = h.Lines().size();
        h.port.Feed({0x55});
        h.port.inputNotifier();
        QCOMPARE(h.Lines().size(), closedLines);
    }

    void modemLinesShowWhileOpenWhereThePortReportsThem() {
        WindowHarness h;
        h.port.modemLines = q7::ModemLines{.cts = true, .dcd = true};
        OpenOnFakePort(h);
        auto* label = h.Find<QLabel>("LabelModemLines");
        auto* watch = h.form->findChild<QTimer*>("ModemLinesWatch");
        QVERIFY(label && watch);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString("CTS+ DSR- DCD+ RI-"));
        QVERIFY(watch->isActive());

        // A change shows at the next look.
        h.port.modemLines = q7::ModemLines{.dsr = true, .ri = true};
        h.form->RefreshModemLines();
        QCOMPARE(label->text(), QString("CTS- DSR+ DCD- RI+"));

        // Closed: nothing shown, nothing watched.
        QTest::mouseClick(h.Find<QPushButton>("Button3"), Qt::LeftButton);
        QVERIFY(label->isHidden());
        QVERIFY(label->text().isEmpty());
        QVERIFY(!watch->isActive());
    }

    void nothingShowsForAPortWithoutModemLines() {
        // A pseudo-terminal or a raw bridge: no states rather than made-up ones.
        WindowHarness h;
        OpenOnFakePort(h);
        auto* label = h.Find<QLabel>("LabelModemLines");
        QVERIFY(label->isHidden());
        QVERIFY(label->text().isEmpty());
        // The speed keeps its place in the status bar.
        QVERIFY(h.form->statusBar()->currentMessage().startsWith("Open: /dev/pts/9 at "));
    }
};

QTEST_MAIN(LinkWatchTest)
#include "LinkWatchTest.moc"
