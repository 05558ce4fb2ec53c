// The drawing, text, display-control and peripheral tabs, built on pages of one window
// over an engine wired to fakes. Without a port the engine is in No Display mode and
// every command ends its line with "<No Display>"; with the fake port open, the fake
// module's reply is what the handlers decode.
#include "FakePanelContext.h"
#include "ui/ColorSwatch.h"
#include "ui/PanelContext.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <memory>

using namespace q7;
using namespace q7::ui;

namespace {

// All eight tabs of these panels on pages of one window, as the main window has them.
struct Tabs : PanelTabs {
    // The pages are plain children of the context's window, so Qt's parent ownership deletes them
    // with it. They share one context, which lets a click on one page change widgets on another,
    // as the toggle test needs.
    Tabs() {
        for (auto build :
             {&BuildGeneralTab, &BuildGraphicsPt1Tab, &BuildGraphicsPt2Tab, &BuildTextFunctionsTab,
              &BuildTouchTab, &BuildIOTab, &BuildSoundTab, &BuildDollarCommandsTab})
            build(new QWidget(&ctx->window), *ctx);
    }

    // setText() emits textChanged but not textEdited, so a handler under test sees the text as set
    // by the program, not as typed by a user.
    void Type(const char* name, const QString& text) const { Find<QLineEdit>(name)->setText(text); }
    std::vector<std::string>& Messages() const { return ctx->w.prompts.messages; }
    // A module on the fake port that answers every command with `reply`.
    void OpenPort(ByteString reply) const {
        // The port's open flag and the link's deviceConnected go together: decodedReplyLines()
        // clears the same two to take the module away again. The responder keeps its own copy of
        // the reply, so it can answer long after this call has returned.
        ctx->w.port.open = true;
        ctx->w.engine.Link().deviceConnected = true;
        ctx->w.port.respond = [reply](const ByteString&) { return reply; };
    }
};

using Setup = std::function<void(Tabs&)>;

} // namespace

// The test tables carry a Setup in a column, and QFETCH takes it out again by its metatype. The
// macro has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class CommandPanelsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs a slot with its "_data" twin by name and runs it once per row, so renaming one
    // of the two without the other leaves the test without its table.
    void handlersInNoDisplayMode_data();
    void handlersInNoDisplayMode();
    void refusedInputSendsNothing_data();
    void refusedInputSendsNothing();
    void decodedReplyLines_data();
    void decodedReplyLines();
    void simulatedPixelWithoutPort();
    void togglesSendAndUpdateTheWindow();
    void orientationSendsOnlyWhenTheUserChooses();
    void swatchTakesTheChosenColour();
    void glyphGroupChangesSamplesAndLimits();
    void hiddenGroupSelectorsAreHeldAtZero();
    void busLabelFollowsTheBoxes();
    void polygonCountGreysOutUnusedVertices();
    void tuneWaitsAsLongAsItPlays();
};

// Each row presses one button after an optional setup and gives the complete log line: name,
// seconds, bytes in hex, outcome. Rows without a setup therefore also pin the default values of
// the fields they send.
void CommandPanelsTest::handlersInNoDisplayMode_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message"); // the one message box shown, if any

    // The test calls the setup of every row without checking it, and calling an empty
    // std::function throws, so rows with nothing to prepare need this callable that does nothing.
    const Setup none = [](Tabs&) {};
    const QString noMessage;
    // A class-0 circle has one byte per coordinate: 43 is "C", then x 00, y 00, radius 08 and the
    // colour word 00 1F.
    QTest::newRow("circle") << none << "Button37"
                            << "Circle 0.000 [43 00 00 08 00 1F] <No Display>" << noMessage;
    // On class 1 the same circle has words for x, y and radius, 00 00, 00 00 and 00 08. The class
    // is set after the tabs are built, so the handler has to read it when the button is pressed.
    QTest::newRow("circle class 1")
        << Setup([](Tabs& t) { t.ctx->w.engine.Link().deviceClass = 1; }) << "Button37"
        << "Circle 0.000 [43 00 00 00 00 00 08 00 1F] <No Display>" << noMessage;
    // 07 counts the note and duration pairs, each sent as two words: 00 0D 00 FA is note 13 for
    // 250 ms. tuneWaitsAsLongAsItPlays() relies on these seven durations of 250.
    QTest::newRow("default tune")
        << none << "Button17"
        << "Play Tune 0.000 [6E 07 00 0D 00 FA 00 0D 00 FA 00 0F 00 FA 00 11 00 FA 00 0D 00 FA "
           "00 11 00 FA 00 0F 00 FA] <No Display>"
        << noMessage;
    // Picking the sample fills the glyph line with 24 36 66 129 and so on, which go out as 18 24
    // 42 81 after the character number 01.
    QTest::newRow("diamond glyph")
        << Setup([](Tabs& t) { t.Click("RadioGroup14_0"); }) << "Button92"
        << "Add Bitmapped Character 0.000 [41 01 18 24 42 81 81 42 24 18] <No Display>"
        << noMessage;
    // Font and spacing share one byte: font index 2 and the proportional flag 10 make 12. With an
    // empty text, only the closing 00 follows the other fields.
    const Setup proportional = [](Tabs& t) {
        t.Find<QComboBox>("GroupS_Font")->setCurrentIndex(2);
        t.Find<QCheckBox>("GroupS_Proportional")->setChecked(true);
        t.Type("GroupS_Text", "");
    };
    QTest::newRow("font 2 proportional")
        << proportional << "Button7"
        << "Unformatted String 0.000 [53 00 00 12 F8 1F 01 01 00] <No Display>" << noMessage;
    // Both ticks end up in the single byte 81. This row's line stops at the bracket, without the
    // "<No Display>" that the other rows of this table end with.
    const Setup sleep = [](Tabs& t) {
        t.Find<QCheckBox>("GroupZ_OffUsd")->setChecked(true);
        t.Find<QCheckBox>("GroupZ_WakeSerial")->setChecked(true);
    };
    QTest::newRow("sleep ends with its bytes") << sleep << "Button128"
                                               << "Sleep 0.000 [5A 81 3C]" << noMessage;
    QTest::newRow("scroll speed") << none << "Button81"
                                  << "Scroll Control 0.000 [24 53 02 07] <No Display>" << noMessage;
    // Mode, tick and variable are packed into the one byte 2F, with variable 2 in its upper half.
    const Setup joystick = [](Tabs& t) {
        t.Click("GroupJ_Mode_7");
        t.Find<QCheckBox>("GroupJ_ResToVar")->setChecked(true);
        t.Spin("GroupJ_Variable", 2);
    };
    // The command is still logged in full; the message box comes in addition to the line, not in
    // place of it.
    QTest::newRow("joystick to variable") << joystick << "Button120"
                                          << "Get Joystick 0.000 [4A 2F] <No Display>"
                                          << "Cannot Simulate a Joystick";
    // The choice goes out as 01 and the 500 ms as the word 01 F4, high byte first.
    const Setup waitJoystick = [](Tabs& t) {
        t.Click("Groupj_WaitUntil_1");
        t.Spin("Groupj_Msecs", 500);
    };
    QTest::newRow("wait joystick") << waitJoystick << "Button122"
                                   << "Wait Joystick 0.000 [6A 01 01 F4] <No Display>"
                                   << "Cannot Simulate a Joystick";
    // Word fields stop at 65535: 65536 would go out as 00 00, no wait at all.
    QTest::newRow("wait joystick 65536 stops at 65535")
        << Setup([](Tabs& t) { t.Spin("Groupj_Msecs", 65536); }) << "Button122"
        << "Wait Joystick 0.000 [6A 00 FF FF] <No Display>"
        << "Cannot Simulate a Joystick";
    // The spin box itself limits the value, so what is sent is FF FF and no refusal message
    // appears.
    QTest::newRow("wait touch 65536 stops at 65535")
        << Setup([](Tabs& t) {
               t.Spin("Groupw_WaitForTouch_Miliseconds", 65536);
               // The button is disabled until touch detection is switched on, and that would take
               // another command, so the row enables it directly.
               t.Find("Button102")->setEnabled(true);
           })
        << "Button102"
        << "Wait for Touch 0.000 [77 FF FF] <No Display>"
        << "Cannot Simulate a TouchScreen";
    // 450 is 01 C2 and fits the word that class 1 uses. The same value in the same field is
    // refused on class 0 in refusedInputSendsNothing_data().
    QTest::newRow("circle class 1 y 450")
        << Setup([](Tabs& t) {
               t.ctx->w.engine.Link().deviceClass = 1;
               t.Spin("GroupC_StartY", 450);
           })
        << "Button37"
        << "Circle 0.000 [43 00 00 01 C2 00 08 00 1F] <No Display>" << noMessage;
    QTest::newRow("block copy") << none << "Button94"
                                << "Block Copy + Paste 0.000 [63 00 00 0F 0F 00 20] <No Display>"
                                << noMessage;
    // The state is the first byte after 62. The text "a Button" comes last and is closed by 00.
    QTest::newRow("button up")
        << Setup([](Tabs& t) { t.Click("Groupb_Button_State_1"); }) << "Button64"
        << "Text Button 0.000 [62 01 00 00 FF FF 00 00 00 01 01 61 20 42 75 74 74 6F 6E 00] "
           "<No Display>"
        << noMessage;
    // The file name "Demo.wav" is sent as its characters with a closing 00, after the two letters
    // "@l" and a word-free option byte 00.
    QTest::newRow("play wav") << none << "Button58"
                              << "Play WAV 0.000 [40 6C 00 44 65 6D 6F 2E 77 61 76 00] <No Display>"
                              << noMessage;
    // The euro sign has no 8-bit code, yet nothing is refused here, because only the "U" (55) is
    // used. In a string the same character stops the whole command.
    QTest::newRow("unformatted char sends only the first")
        << Setup([](Tabs& t) { t.Type("Groupt_Char", QString::fromUtf8("U\u20AC")); })
        << "Button101"
        << "Unformatted Char 0.000 [74 55 00 00 FF FF 01 01] <No Display>" << noMessage;
    // A lone 24 gets the same name in the log as the scroll speed command, which begins with the
    // same byte.
    QTest::newRow("send a dollar") << none << "Button85"
                                   << "Scroll Control 0.000 [24] <No Display>" << noMessage;
}

// The tabs are built anew for every row, so no field, device class or message carries over. The
// setup has to run between building them and the click.
void CommandPanelsTest::handlersInNoDisplayMode() {
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    QFETCH(QString, line);
    QFETCH(QString, message);
    Tabs t;
    setup(t);
    t.Click(button.toLatin1().constData());
    QCOMPARE(t.LastLine(), line);
    QStringList expected;
    if (!message.isEmpty())
        expected << message;
    // Comparing the whole list makes a surplus message box fail the row as surely as a missing
    // one.
    QStringList shown;
    for (const auto& m : t.Messages())
        shown << QString::fromStdString(m);
    QCOMPARE(shown, expected);
}

// The messages column lists the boxes in the order they appear, since one click can raise more
// than one.
void CommandPanelsTest::refusedInputSendsNothing_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("messages");

    // Three numbers leave note 15 without a duration.
    QTest::newRow("odd tune") << Setup([](Tabs& t) {
        t.Type("Groupn_Tune", "13 250 15");
    }) << "Button17" << QStringList{"There must be an even number of Note / Duration Pairs"};
    QTest::newRow("seven glyph numbers")
        << Setup([](Tabs& t) { t.Type("GroupA_Glyph", "1 2 3 4 5 6 7"); }) << "Button92"
        << QStringList{"There must be 8 bytes in each bitmapped character"};
    // The glyph line is left as built, with nothing in it. It is first refused as a number, with
    // nothing to quote after "Invalid number ", and then for its count.
    QTest::newRow("empty glyph line")
        << Setup([](Tabs&) {}) << "Button92"
        << QStringList{"Invalid number ", "There must be 8 bytes in each bitmapped character"};
    QTest::newRow("empty formatted char")
        << Setup([](Tabs& t) { t.Type("GroupT_Char", ""); }) << "Button59"
        << QStringList{"Enter the character to send"};
    // The "1" and the space could be sent, but the string is refused as a whole rather than cut
    // short or sent with a substitute.
    QTest::newRow("character without 8-bit code")
        << Setup([](Tabs& t) { t.Type("GroupS_Text", QString::fromUtf8("1 \u20AC")); }) << "Button7"
        << QStringList{QString::fromUtf8("The text holds the character \"\u20AC\", which has no "
                                         "8-bit code; nothing was sent")};

    // On a class-0 module every coordinate is one byte: 256 and more would lose their
    // high bits and draw somewhere else.
    const struct {
        // The button that sends, the spin box that gets the wide value, and the name by which the
        // message must quote that field. A new one-byte coordinate needs only a line in this
        // table.
        const char* button;
        const char* spin;
        const char* field;
    } tooWide[] = {
        {"Button93", "GroupD_StartX", "Start x"},
        {"Button37", "GroupC_StartY", "Start y"},
        {"Button37", "GroupC_Radius", "Radius"},
        {"Button52", "GroupG_Y3", "y3"},
        {"Button33", "GroupL_EndX", "End x"},
        {"Button34", "Groupr_EndY", "End y"},
        {"Button16", "Groupe_XRadius", "x Radius"},
        {"Button106", "Groupg_Y2", "y2"},
        {"Button74", "GroupP_PutPixel_X", "x"},
        {"Button73", "GroupR_ReadPixel_Y", "y"},
        {"Button94", "Groupc_BlockCopyAndPaste_Hig", "Hig"},
        {"Button7", "GroupS_PosY", "Pos y"},
        {"Button101", "Groupt_PosX", "Pos x"},
        {"Button64", "Groupb_Button_PosY", "Pos y"},
        {"Button63", "Groupu_DetectRegion_EndY", "End y"},
        {"Button83", "GroupDollarM_Y", "y"},
    };
    // The setups run after this function has returned, when the local table is gone, so each
    // captures its own copies of the names instead of the loop's reference.
    for (const auto& c : tooWide) {
        const QString spin = c.spin;
        const QString button = c.button;
        QTest::addRow("%s at 450", c.spin)
            << Setup([spin, button](Tabs& t) {
                   // The spin box has to accept 450 unchanged, as the message quotes that number.
                   // The range is thus checked when the command is built and not by the widget.
                   t.Spin(spin.toLatin1().constData(), 450);
                   t.Find(button.toLatin1().constData())->setEnabled(true); // touch buttons
               })
            << button
            << QStringList{QString("\"%1\" must be from 0 to 255 on this module, not 450; "
                                   "nothing was sent")
                               .arg(c.field)};
    }
    // Class 2 takes a word x but a byte y.
    QTest::newRow("class 2 y at 300")
        << Setup([](Tabs& t) {
               // Both coordinates get 300, but only y is reported: x fits its word as 01 2C. This
               // shows that the limit is decided per field and not once for the module.
               t.ctx->w.engine.Link().deviceClass = 2;
               t.Spin("GroupP_PutPixel_X", 300);
               t.Spin("GroupP_PutPixel_Y", 300);
           })
        << "Button74"
        << QStringList{"\"y\" must be from 0 to 255 on this module, not 300; nothing was sent"};
}

// Besides the message, a refusal must leave no trace: neither a log line nor a step in the
// recorded script, which would otherwise repeat a command that was never sent.
void CommandPanelsTest::refusedInputSendsNothing() {
    QFETCH(Setup, setup);
    QFETCH(QString, button);
    QFETCH(QStringList, messages);
    Tabs t;
    setup(t);
    t.Click(button.toLatin1().constData());
    QStringList shown;
    for (const auto& m : t.Messages())
        shown << QString::fromStdString(m);
    QCOMPARE(shown, messages);
    QVERIFY(t.ctx->lines.empty());
    QVERIFY(t.ctx->w.script.recorded.empty());
}

// These rows cover a good reply, a wrong one, silence and a missing port, and the handler has to
// tell them apart in its second line.
void CommandPanelsTest::decodedReplyLines_data() {
    QTest::addColumn<bool>("port");
    QTest::addColumn<ByteString>("reply");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");

    QTest::newRow("pixel") << true << ByteString{0xF8, 0x1F} << "Button73"
                           << "F8,1F";
    // A pixel colour takes two bytes, so a single 15 is shown as it came instead of being decoded.
    QTest::newRow("pixel refused") << true << ByteString{0x15} << "Button73"
                                   << "Unexpected response <15>";
    // Silence from an open port has its own wording, distinct from the "<No Display>" of the next
    // row.
    QTest::newRow("pixel silent") << true << ByteString{} << "Button73"
                                  << "<No response>";
    QTest::newRow("pixel without port") << false << ByteString{} << "Button73"
                                        << "<No Display>";
    // The reply is two words, high byte first: 00 0C is 12 and 00 C8 is 200.
    QTest::newRow("touch") << true << ByteString{0x00, 0x0C, 0x00, 0xC8} << "Button30"
                           << "12 x 200";
    QTest::newRow("touch refused") << true << ByteString{0x15} << "Button30"
                                   << "Unexpected response <15>";
    QTest::newRow("touch without port") << false << ByteString{} << "Button30"
                                        << "<No Display>";
    QTest::newRow("coordinates") << true << ByteString{0x01, 0x2C, 0x40} << "Button84"
                                 << "01,2C,40";
    // Three bytes are expected here; with two, the handler reports the length it got.
    QTest::newRow("coordinates short") << true << ByteString{0x01, 0x2C} << "Button84"
                                       << "Length= 2 Incorrect";
    QTest::newRow("coordinates without port") << false << ByteString{} << "Button84"
                                              << "<No Display>";
}

void CommandPanelsTest::decodedReplyLines() {
    QFETCH(bool, port);
    QFETCH(ByteString, reply);
    QFETCH(QString, button);
    QFETCH(QString, line);
    Tabs t;
    // An earlier reply that a handler without a port must not decode: a module answered
    // it, then went away.
    t.OpenPort({0x00, 0x01, 0x00, 0x02});
    // This goes straight to the engine, past the panel's handlers, only to leave a reply behind in
    // LastReply().
    t.ctx->w.engine.sendcmd({'o', 0x04}, q7::SendOptions{}, {});
    // Without this check the rows without a port could pass for the wrong reason. If the old reply
    // were decoded, the touch row would show "1 x 2" instead of "<No Display>".
    QCOMPARE(t.ctx->w.engine.LastReply(), (ByteString{0x00, 0x01, 0x00, 0x02}));
    t.ctx->w.port.open = false;
    t.ctx->w.engine.Link().deviceConnected = false;
    if (port)
        t.OpenPort(reply);
    // Button30 starts disabled until touch detection is on; for the other buttons this changes
    // nothing.
    t.Find<QWidget>(button.toLatin1().constData())->setEnabled(true);
    t.Click(button.toLatin1().constData());
    // One line for the command and one for its outcome, so the outcome is not reported twice.
    QCOMPARE(t.ctx->lines.size(), std::size_t{2});
    // The transaction's own line carries no outcome.
    QVERIFY(QString::fromStdString(t.ctx->lines[0]).endsWith("]"));
    QCOMPARE(t.LastLine(), line);
}

void CommandPanelsTest::simulatedPixelWithoutPort() {
    // The simulator answers "R" in No Display mode with the pixel's colour.
    struct PixelHook : SimulatorHook {
        // An empty optional leaves a command unanswered by the simulator, so only "R" gets a reply
        // here.
        std::optional<ByteString> Simulate(std::span<const Byte> command) override {
            if (command[0] == 'R')
                return ByteString{0x07, 0xE0};
            return std::nullopt;
        }
    };
    Tabs t;
    PixelHook hook;
    t.ctx->w.engine.AttachSimulator(&hook);
    t.Click("Button73");
    // The hook is declared after the tabs and so is destroyed before them. Detaching it keeps the
    // engine from holding a pointer to a dead object while the tabs are torn down.
    t.ctx->w.engine.AttachSimulator(nullptr);
    // The same click without a hook shows "<No Display>", so this colour can only have come from
    // the simulator.
    QCOMPARE(t.LastLine(), QString("07,E0"));
}

void CommandPanelsTest::togglesSendAndUpdateTheWindow() {
    Tabs t;
    // These three need touch detection, so they stay disabled until SpeedButton4 switches it on.
    for (const char* name : {"Button30", "Button63", "Button102"})
        QVERIFY(!t.Find(name)->isEnabled());
    t.Click("SpeedButton4");
    QVERIFY(t.Find<QToolButton>("SpeedButton4")->isChecked());
    // For touch, 00 means on and 01 means off.
    QVERIFY(t.LastLine().contains("[59 05 00]"));
    for (const char* name : {"Button30", "Button63", "Button102"})
        QVERIFY(t.Find(name)->isEnabled());
    t.Click("SpeedButton4");
    QVERIFY(t.LastLine().contains("[59 05 01]"));
    QVERIFY(!t.Find("Button102")->isEnabled());

    // "New Fmt Images" ticks "V2 Images" and hides the size fields of the old format.
    auto* v2 = new QCheckBox(&t.ctx->window);
    // The test supplies these two widgets itself. They are created after the tabs, so the handler
    // has to look them up at the click, one by object name and the other by its dynamic property.
    v2->setObjectName("CheckBoxV2Images");
    auto* width = new QSpinBox(&t.ctx->window);
    width->setProperty("oldImageFormatField", true);
    t.Click("SpeedButton5");
    QVERIFY(t.LastLine().contains("[59 06 00]"));
    QVERIFY(v2->isChecked());
    // isHidden() reads the widget's own state, so the check does not depend on whether the window
    // is on the screen.
    QVERIFY(width->isHidden());
    t.Click("SpeedButton5");
    QVERIFY(t.LastLine().contains("[59 06 01]"));
    QVERIFY(!v2->isChecked());
    QVERIFY(!width->isHidden());

    // "Display on" starts down: pressing it lifts it and switches the display off.
    t.Click("SpeedButton1");
    QVERIFY(!t.Find<QToolButton>("SpeedButton1")->isChecked());
    // The display command is the other way round from the two above: here 00 switches off.
    QVERIFY(t.LastLine().contains("[59 01 00]"));

    // Refused while another transaction waits: the toggle keeps the state last sent.
    t.ctx->WhileWaiting([&] { t.Click("SpeedButton1"); });
    // A click flips a checkable button before its handler runs, so the handler has to put it back
    // to up when nothing was sent.
    QVERIFY(!t.Find<QToolButton>("SpeedButton1")->isChecked());
}

void CommandPanelsTest::orientationSendsOnlyWhenTheUserChooses() {
    Tabs t;
    Engine& e = t.ctx->w.engine;
    // The sides must differ for the swap to show: 128 by 160 becomes 160 wide in landscape.
    e.Link().horizontalResolution = e.Link().width = 128;
    e.Link().verticalResolution = e.Link().height = 160;
    QVERIFY(t.Find<QRadioButton>("RadioGroup11_0")->isChecked());
    t.Click("RadioGroup11_1"); // Portrait R
    QCOMPARE(t.LastLine(), QString("Control  0.000 [59 04 04] <No Display>"));
    // The link keeps its own orientation codes, 248 here and 249 for landscape, which are not the
    // byte sent to the module.
    QCOMPARE(e.Link().orientation, 248);
    t.Click("RadioGroup11_2"); // Landscape
    QVERIFY(t.LastLine().contains("[59 04 01]"));
    QCOMPARE(e.Link().orientation, 249);
    QCOMPARE(e.Link().width, 160);

    // Showing the module's orientation on Open sends nothing.
    const auto count = t.ctx->lines.size();
    // Checking a radio button from code also triggers its handler. This flag marks the change as
    // not the user's, and it has to be cleared afterwards or later choices would send nothing.
    t.ctx->settingOrientation = true;
    t.ctx->selectOrientation(247);
    t.ctx->settingOrientation = false;
    QVERIFY(t.Find<QRadioButton>("RadioGroup11_3")->isChecked());
    QCOMPARE(t.ctx->lines.size(), count);
}

void CommandPanelsTest::swatchTakesTheChosenColour() {
    Tabs t;
    auto* swatch = t.Find<ColorSwatch>("GroupB_Color");
    // Each prompt takes one queued answer. An empty one stands for a cancelled dialog, after which
    // the swatch must keep its colour, so 00 00 is sent.
    t.ctx->w.prompts.colorAnswers.push_back(std::nullopt); // cancelled
    QTest::mouseRelease(swatch, Qt::LeftButton, {}, QPoint(4, 4));
    t.Click("BitBtn2");
    QVERIFY(t.LastLine().contains("[42 00 00]"));
    t.ctx->w.prompts.colorAnswers.push_back(PcColor{255, 0, 0});
    QTest::mouseRelease(swatch, Qt::LeftButton, {}, QPoint(4, 4));
    t.Click("BitBtn2");
    // Red 255 keeps its top five bits in the 16-bit colour, with green and blue at zero: 11111
    // 000000 00000 is F8 00.
    QVERIFY(t.LastLine().contains("[42 F8 00]"));
}

void CommandPanelsTest::glyphGroupChangesSamplesAndLimits() {
    Tabs t;
    t.Click("RadioGroup14_0");
    const QString diamond = t.Find<QLineEdit>("GroupA_Glyph")->text();
    QCOMPARE(diamond, QString("24 36 66 129 129 66 36 24"));
    // Changing the group swaps the list of samples and ticks none of them, but the numbers already
    // in the glyph line must survive.
    t.Spin("SpinEdit132", 1);
    auto* samples = t.Find<QGroupBox>("RadioGroup14");
    QCOMPARE(samples->findChildren<QRadioButton*>().size(), qsizetype{3});
    for (auto* b : samples->findChildren<QRadioButton*>())
        QVERIFY(!b->isChecked());
    QCOMPARE(t.Find<QLineEdit>("GroupA_Glyph")->text(), diamond);
    // The highest character number depends on the group: 63 in group 0, 15 in group 1 and 3 in
    // group 2. SpinEdit132 governs the add field, SpinEdit133 the draw field.
    QCOMPARE(t.Find<QSpinBox>("GroupA_Char")->maximum(), 15);
    t.Spin("SpinEdit133", 2);
    QCOMPARE(t.Find<QSpinBox>("GroupD_Char")->maximum(), 3);
}

// A hidden control can no longer be corrected by the user, so a value left in it would go on
// shaping the commands unseen.
void CommandPanelsTest::hiddenGroupSelectorsAreHeldAtZero() {
    Tabs t;
    t.Spin("SpinEdit132", 2);
    t.Spin("SpinEdit133", 1);
    t.ctx->Hide(Visible::Class1Or2);
    QCOMPARE(t.Find<QSpinBox>("SpinEdit132")->value(), 0);
    QCOMPARE(t.Find<QSpinBox>("SpinEdit133")->value(), 0);
    // The limit returns to that of group 0, so the reset has the same effect as a change by the
    // user.
    QCOMPARE(t.Find<QSpinBox>("GroupA_Char")->maximum(), 63);

    t.Find<QCheckBox>("GroupJ_ResToVar")->setChecked(true);
    t.ctx->Hide(Visible::Variables);
    QVERIFY(!t.Find<QCheckBox>("GroupJ_ResToVar")->isChecked());
}

void CommandPanelsTest::busLabelFollowsTheBoxes() {
    Tabs t;
    QCOMPARE(t.Find<QLabel>("GroupW_WriteBus_Value")->text(), QString("0x00"));
    t.Click("GroupW_WriteBus_Bit7");
    t.Click("GroupW_WriteBus_Bit0");
    // Bit 7 gives 80 and bit 0 gives 01. The label and the byte sent afterwards must agree on 81.
    QCOMPARE(t.Find<QLabel>("GroupW_WriteBus_Value")->text(), QString("0x81"));
    t.Click("Button131");
    QCOMPARE(t.LastLine(), QString("Write Bus 0.000 [57 81] <No Display>"));
}

void CommandPanelsTest::polygonCountGreysOutUnusedVertices() {
    Tabs t;
    // Three vertices leave the fields of 1 to 3 enabled and grey out the rest.
    t.Spin("SpinEdit129", 3);
    QVERIFY(t.Find("Groupg_X3")->isEnabled());
    QVERIFY(!t.Find("Groupg_X4")->isEnabled());
    QVERIFY(!t.Find("Groupg_Y7")->isEnabled());
    t.Click("Button106");
    // After the count 03 come only three pairs, (16, 0), (33, 4) and (33, 66), then the colour.
    // The values in the greyed fields are not sent.
    QCOMPARE(t.LastLine(),
             QString("Draw Polygon 0.000 [67 03 10 00 21 04 21 42 F8 1F] <No Display>"));
    t.Spin("SpinEdit129", 5);
    QVERIFY(t.Find("Groupg_Y5")->isEnabled());
    QVERIFY(!t.Find("Groupg_X6")->isEnabled());
}

void CommandPanelsTest::tuneWaitsAsLongAsItPlays() {
    // A module that stays silent: the tune's own wait (its durations plus 100 ms) ends
    // the transaction, not the long wait of the opcode table.
    Tabs t;
    t.OpenPort({});
    t.Click("Button17");
    // Seven notes of 250 ms make 1750, and with the extra 100 the wait is 1.850 s. Only the start
    // of the line is compared, as the default tune row already checks the remaining bytes.
    QVERIFY2(t.LastLine().startsWith("Play Tune 1.850 [6E 07 "), qPrintable(t.LastLine()));
}

// The macro supplies main() with the application object that widgets need. The class is declared
// in a source file, so its moc output has to be included below.
QTEST_MAIN(CommandPanelsTest)
#include "CommandPanelsTest.moc"
