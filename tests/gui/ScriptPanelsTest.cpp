// The "Script Commands", "Variable Manipulation" and "Variable Output" tabs, each built
// on its own page over an engine wired to fakes (no port: No Display mode, so every
// sent command is recorded and its bytes can be read back from the recording).
#include "FakePanelContext.h"
#include "script/ScriptBuffer.h"
#include "ui/ColorSwatch.h"
#include "ui/PanelContext.h"
#include "ui/panels/Panels.h"
#include "ui/panels/ScriptListingView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

using namespace q7;
using namespace q7::ui;

namespace {

// Members are destroyed in reverse order, so the page and its controls go before the context they
// were built over. Keep `ctx` declared first.
struct Tab {
    std::unique_ptr<FakePanelContext> ctx = std::make_unique<FakePanelContext>();
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();

    // The builder gets the context by reference. Both objects live on the heap, so their addresses
    // stay the same for as long as the Tab owns them.
    explicit Tab(void (*build)(QWidget*, PanelContext&)) { build(page.get(), *ctx); }

    // A name that exists on a control of another type also counts as missing. qFatal ends the
    // whole run, so callers can use the pointer without checking it.
    template <typename T> T* Find(const char* name) const {
        T* found = page->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Goes through simulated mouse events, which a disabled button ignores, so a click here has an
    // effect only where a user's click would.
    void Click(const char* name) const {
        QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton);
    }
    // Values outside the control's range are clamped by QSpinBox, not rejected. Several rows below
    // depend on that to test the upper bound.
    void Spin(const char* name, int value) const { Find<QSpinBox>(name)->setValue(value); }
    // An index of -1 clears the selection, which is how the "no format" refusal is provoked.
    void Choose(const char* name, int index) const {
        Find<QComboBox>(name)->setCurrentIndex(index);
    }
    // Replaces the whole text. QLineEdit cuts it to its maximum length, which matters for the
    // one-character delimiter fields.
    void Type(const char* name, const QString& text) const { Find<QLineEdit>(name)->setText(text); }
    QString Label(const char* name) const { return Find<QLabel>(name)->text(); }
    // What the last click sent, cut off the recording.
    ByteString Sent() {
        ByteString all = ctx->w.script.recorded;
        ctx->w.script.recorded.clear();
        return all;
    }
    // Returned by reference so that a test can clear the messages between two clicks.
    std::vector<std::string>& Messages() const { return ctx->w.prompts.messages; }
};

using Setup = std::function<void(Tab&)>;

using BuildTab = void (*)(QWidget*, PanelContext&);

// The caption a form gives a field: its own label, or the row's when the field shares a
// row with others.
QString Caption(const QWidget* page, const QWidget* field) {
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    // The field itself is tried before its parent, so its own label wins over the label of a
    // shared row. The cast gives both list elements one type, which the braced list needs.
    for (const QWidget* owner : {field, static_cast<const QWidget*>(field->parentWidget())}) {
        for (const QLabel* label : labels) {
            if (label->buddy() == owner)
                return label->text();
        }
    }
    // A field with no label yields an empty string, which then fails the comparison with the
    // expected caption.
    return {};
}

// Gives two upper-case digits per byte with blanks between them, so {0x07, 0x00, 0x64} becomes "07
// 00 64", the form the expected values are written in.
QByteArray Hex(const ByteString& bytes) {
    return QByteArray::fromStdString(HexOfBytes(bytes));
}

} // namespace

// These stand at file scope because the macro specialises a Qt template and may not be used inside
// a namespace. Without them the two types could not be test data columns.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(BuildTab)

class ScriptPanelsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls a "_data" slot once to fill the table, then runs the slot of the same name
    // without the suffix for each row. The suffix is what links the two.
    void spinBoundsAndDefaults_data();
    void spinBoundsAndDefaults();
    void captionsListsAndFieldsAsShipped();
    void scriptControlButtons_data();
    void scriptControlButtons();
    void executionGroupFollowsTheScript();
    void saveLoadAndRunFromThePanel();
    void pauseAndLoadReachARunningScript();
    void listingMarksTheNextCommand();
    void variableManipulation();
    void variableOutput_data();
    void variableOutput();
    void refusalsShowAMessageAndSendNothing();
    void textWithoutAnEightBitCodeIsRefused_data();
    void textWithoutAnEightBitCodeIsRefused();
    void controlsAreRegistered();
};

void ScriptPanelsTest::spinBoundsAndDefaults_data() {
    QTest::addColumn<BuildTab>("build");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    // Each row carries its own builder, so one table covers all three tabs and a run builds only
    // the tab it needs.
    const struct {
        BuildTab build;
        const char* name;
        const char* caption;
        int min, max, value;
    } rows[] = {
        {&BuildScriptCommandsTab, "DelayMiliseconds", "Miliseconds", 0, 65535, 100},
        {&BuildScriptCommandsTab, "SetCounterValue", "Value", 0, 500, 1},
        {&BuildScriptCommandsTab, "GotoIfNot0AddH", "Add H:", 0, 255, 0},
        {&BuildScriptCommandsTab, "GotoIfNot0AddL", "Add L:", 0, 65535, 0},
        {&BuildScriptCommandsTab, "GotoAddH", "Add H:", 0, 255, 0},
        {&BuildScriptCommandsTab, "GotoAddL", "Add L:", 0, 65535, 0},
        {&BuildScriptCommandsTab, "CondGotoVariable", "Variable:", 0, 15, 1},
        {&BuildScriptCommandsTab, "CondGotoData", "Data", 0, 65535, 0},
        {&BuildScriptCommandsTab, "CondGotoAddH", "Add H:", 0, 255, 0},
        {&BuildScriptCommandsTab, "CondGotoAddL", "Add L:", 0, 65535, 0},
        {&BuildVariableManipulationTab, "ManipulateVariable", "Variable:", 0, 15, 1},
        {&BuildVariableManipulationTab, "ManipulateData", "Data", 0, 65535, 0},
        {&BuildVariableManipulationTab, "StringDest", "Dest:", 0, 15, 1},
        {&BuildVariableManipulationTab, "StringSource", "Source:", 0, 65535, 0},
        {&BuildVariableOutputTab, "ReadVariableVariable", "Variable:", 0, 15, 1},
        {&BuildVariableOutputTab, "ReadVariableAddH", "Add H:", 0, 500, 1},
        {&BuildVariableOutputTab, "ReadVariableAddL", "Add L:", 0, 65535, 0},
        {&BuildVariableOutputTab, "WriteVariableVariable", "Variable:", 0, 15, 1},
        {&BuildVariableOutputTab, "WriteVariableAddH", "Add H:", 0, 500, 1},
        {&BuildVariableOutputTab, "WriteVariableAddL", "Add L:", 0, 65535, 0},
        {&BuildVariableOutputTab, "FormattedVariableChrX", "Chr x:", 0, 50, 0},
        {&BuildVariableOutputTab, "FormattedVariableChrY", "Chr y:", 0, 60, 0},
        {&BuildVariableOutputTab, "FormattedVariableVariable", "Variable:", 1, 15, 1},
        {&BuildVariableOutputTab, "FormattedVariableFormatChrX", "Chr x:", 0, 50, 0},
        {&BuildVariableOutputTab, "FormattedVariableFormatChrY", "Chr y:", 0, 60, 0},
        {&BuildVariableOutputTab, "FormattedVariableFormatVariable", "Variable:", 1, 15, 1},
    };
    // The control name doubles as the row name, so a failure report names the field at once. It
    // also means that a control should have only one row.
    for (const auto& r : rows)
        QTest::newRow(r.name) << r.build << QByteArray(r.name) << QString(r.caption) << r.min
                              << r.max << r.value;
}

void ScriptPanelsTest::spinBoundsAndDefaults() {
    QFETCH(BuildTab, build);
    QFETCH(QByteArray, name);
    QFETCH(QString, caption);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    // A new tab for each row means that the value read is the one the builder set, untouched by
    // other rows.
    Tab tab(build);
    const auto* spin = tab.Find<QSpinBox>(name.constData());
    QCOMPARE(Caption(tab.page.get(), spin), caption);
    QCOMPARE(spin->minimum(), min);
    QCOMPARE(spin->maximum(), max);
    QCOMPARE(spin->value(), value);
}

void ScriptPanelsTest::captionsListsAndFieldsAsShipped() {
    Tab script(&BuildScriptCommandsTab);
    Tab manipulation(&BuildVariableManipulationTab);
    Tab output(&BuildVariableOutputTab);
    // Joins the entries in list order. That order matters because the other tests choose by index:
    // "Sub 32" is 4, "Append" is 3 and "<>" is 5.
    auto items = [](const QComboBox* list) {
        QStringList all;
        for (int i = 0; i < list->count(); ++i)
            all << list->itemText(i);
        return all.join(' ');
    };
    const struct {
        const Tab* tab;
        const char* name;
        const char* items; // empty: not checked here
        const char* current;
    } lists[] = {
        {&script, "CondGotoOperation", "< <= = => > <>", "<"},
        {&manipulation, "ManipulateOperation",
         "Move Add Add 32 Sub Sub 32 Mul Mul 32 Div Div 32 Mod Mod 32 Xor Shl Shr And Or", "Move"},
        {&manipulation, "StringOperation",
         "Convert to String Convert to Number Copy Append Compare", "Convert to String"},
        {&output, "CsvReadOperation", "First Previous Next Last", "Next"},
        {&output, "CsvWriteOperation", "New Append", "Append"},
        {&output, "FormattedVariableFormatFormat", "", "DEC"},
    };
    for (const auto& l : lists) {
        const auto* list = l.tab->Find<QComboBox>(l.name);
        // An empty expectation skips the list check and leaves only the current entry to compare.
        // The long format list uses this; its length of 80 is checked in the refusal test.
        if (*l.items)
            QCOMPARE(items(list), QString(l.items));
        QCOMPARE(list->currentText(), QString(l.current));
    }
    const struct {
        const Tab* tab;
        const char* name;
        const char* text;
    } fields[] = {
        {&manipulation, "Edit19", "Edit19"},
        {&output, "CsvReadVariables", "S1 x1 x2"},
        {&output, "CsvWriteVariables", "S1 S2 1 2 s3 s4 s5"},
        {&output, "CsvReadDelim", ","},
        {&output, "CsvWriteDelim", ","},
        {&output, "CsvReadFile", "abcd"},
        {&output, "CsvWriteFile", "abcd"},
    };
    for (const auto& f : fields)
        QCOMPARE(f.tab->Find<QLineEdit>(f.name)->text(), QString(f.text));
    const struct {
        const Tab* tab;
        const char* name;
        const char* caption;
    } captions[] = {
        {&script, "GroupDelay", "0x07"},
        {&script, "GroupSetCounter", "0x08"},
        {&script, "GroupExit", "0x0C"},
        {&script, "GroupGotoIfNot0", "0x0A - Goto if count not 0"},
        {&script, "GroupGoto", "0x0B - Goto"},
        {&script, "GroupConditionalGoto", "0x0E - Conditional Goto"},
        {&script, "GroupScriptExecution", "Script Execution"},
        {&script, "GroupScriptCreation", "Script Creation"},
        {&manipulation, "GroupManipulateString", "0x0D - Manipulate string variable"},
        {&manipulation, "GroupManipulateVariable", "0x0D - Manipulate variable"},
        {&output, "GroupWriteVariable", "0x12 - Write variable to RAW uSD"},
        {&output, "GroupReadVariable", "0x11 - Read variable from RAW uSD"},
        {&output, "GroupFormattedVariable", "s"},
        {&output, "GroupFormattedVariableFormat", "s"},
        {&output, "GroupReadCsv", "0x13 Read CSV FAT"},
        {&output, "GroupWriteCsv", "0x14 Write CSV FAT"},
        {&script, "Button44", "Delay"},
        {&script, "Button45", "Set Counter"},
        {&script, "Button12", "0x09 Dec Counter"},
        {&script, "Button25", "Go if not 0"},
        {&script, "Button26", "Goto"},
        {&script, "Button46", "Exit Program"},
        {&script, "Button27", "Cond goto"},
        {&script, "Button126", "0x0F Trace On"},
        {&script, "Button124", "0x10 Trace Off"},
        {&script, "Button95", "Run"},
        {&script, "Button29", "Step"},
        {&script, "Button31", "Pause"},
        {&script, "Button32", "Load"},
        {&script, "Button18", "Save Script"},
        {&script, "Button19", "Clear Script"},
        {&manipulation, "Button123", "Manipulate"},
        {&manipulation, "Button107", "Manipulate"},
        {&output, "Button11", "Read"},
        {&output, "Button99", "Write"},
        {&output, "Button103", "Formatted Variable"},
        {&output, "Button121", "Formatted Variable"},
        {&output, "Button72", "Read CSV"},
        {&output, "Button110", "Write CSV"},
    };
    for (const auto& c : captions) {
        // Looked up as plain QWidget because the table mixes group boxes and buttons, which keep
        // their captions in different properties.
        const QWidget* control = c.tab->Find<QWidget>(c.name);
        const auto* box = qobject_cast<const QGroupBox*>(control);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        // A control that is neither kind gives an empty string and so fails against its caption.
        QCOMPARE(box ? box->title() : button ? button->text() : QString(), QString(c.caption));
    }
    QVERIFY(!output.Find<QCheckBox>("CsvReadClose")->isChecked());
    QVERIFY(!output.Find<QCheckBox>("CsvWriteClose")->isChecked());
    // White is also what the default rows of the output test rely on: it appears there as FF FF.
    QCOMPARE(output.Find<ColorSwatch>("FormattedVariableColor")->Color(), (PcColor{255, 255, 255}));
    QCOMPARE(output.Find<ColorSwatch>("FormattedVariableFormatColor")->Color(),
             (PcColor{255, 255, 255}));
}

void ScriptPanelsTest::scriptControlButtons_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("bytes");
    // The default delay of 100 is 64 hex and goes out as a two-byte word, high byte first. An
    // empty Setup leaves the tab as built.
    QTest::newRow("delay default") << Setup{} << QByteArray("Button44") << QByteArray("07 00 64");
    // The counter travels in one byte although the field allows 500: 300 is 12C hex, and only the
    // low byte 2C is sent.
    QTest::newRow("set counter 300") << Setup{[](Tab& t) { t.Spin("SetCounterValue", 300); }}
                                     << QByteArray("Button45") << QByteArray("08 2C");
    QTest::newRow("dec counter") << Setup{} << QByteArray("Button12") << QByteArray("09");
    // An address takes four bytes after the command: the "Add H" word, then the "Add L" word, so
    // 0:8 becomes 00 00 00 08.
    QTest::newRow("go if not 0 to 8") << Setup{[](Tab& t) { t.Spin("GotoIfNot0AddL", 8); }}
                                      << QByteArray("Button25") << QByteArray("0A 00 00 00 08");
    // A word field stops at 65535: 65536 would go out as 00 00 (a 0 ms delay, address 1:0).
    QTest::newRow("goto 1:65536 stops at 1:65535") << Setup{[](Tab& t) {
        t.Spin("GotoAddH", 1);
        t.Spin("GotoAddL", 65536);
    }} << QByteArray("Button26") << QByteArray("0B 00 01 FF FF");
    QTest::newRow("delay 65536 stops at 65535")
        << Setup{[](Tab& t) { t.Spin("DelayMiliseconds", 65536); }} << QByteArray("Button44")
        << QByteArray("07 FF FF");
    QTest::newRow("exit") << Setup{} << QByteArray("Button46") << QByteArray("0C");
    // Operation and variable share a byte: index 5 for "<>" is the high digit and the default
    // variable 1 the low one, giving 51. The data word 00 05 and the address 0:8 follow.
    QTest::newRow("cond goto 1 <> 5 to 8") << Setup{[](Tab& t) {
        t.Choose("CondGotoOperation", 5);
        t.Spin("CondGotoData", 5);
        t.Spin("CondGotoAddL", 8);
    }} << QByteArray("Button27") << QByteArray("0E 51 00 05 00 00 00 08");
    QTest::newRow("trace on") << Setup{} << QByteArray("Button126") << QByteArray("0F");
    QTest::newRow("trace off") << Setup{} << QByteArray("Button124") << QByteArray("10");
}

void ScriptPanelsTest::scriptControlButtons() {
    QFETCH(Setup, setup);
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, bytes);
    Tab tab(&BuildScriptCommandsTab);
    // Calling an empty std::function throws, so rows without a setup have to be skipped here.
    if (setup)
        setup(tab);
    tab.Click(button.constData());
    QCOMPARE(Hex(tab.Sent()), bytes);
}

void ScriptPanelsTest::executionGroupFollowsTheScript() {
    Tab tab(&BuildScriptCommandsTab);
    // The state before anything is recorded or loaded. "Load" is the one execution button enabled,
    // since the other three need a script.
    QCOMPARE(tab.Label("LabelCurrentAddress"), QString("Current Address: 0"));
    QCOMPARE(tab.Label("LabelScriptAddress"), QString("No Script Loaded"));
    QCOMPARE(tab.Label("LabelScriptCounter"), QString("Counter: 0"));
    QCOMPARE(tab.Find<QLabel>("ScriptIndicator")->property("indicator").toString(), QString("red"));
    QVERIFY(!tab.Find<QPushButton>("Button95")->isEnabled());
    QVERIFY(!tab.Find<QPushButton>("Button29")->isEnabled());
    QVERIFY(!tab.Find<QPushButton>("Button31")->isEnabled());
    QVERIFY(tab.Find<QPushButton>("Button32")->isEnabled());

    tab.Spin("SetCounterValue", 5);
    // The click both runs the command and records it: the counter shows 5 at once, and the two
    // bytes 08 05 move the current address from 0 to 2.
    tab.Click("Button45");
    QCOMPARE(tab.Label("LabelScriptCounter"), QString("Counter: 5"));
    QCOMPARE(tab.Label("LabelCurrentAddress"), QString("Current Address: 2"));
    // Clearing takes the recorded bytes away, so the next command would be recorded from address 0
    // again.
    tab.Click("Button19");
    QCOMPARE(tab.Label("LabelCurrentAddress"), QString("Current Address: 0"));
}

void ScriptPanelsTest::saveLoadAndRunFromThePanel() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("loop.txt").toStdString();
    Tab tab(&BuildScriptCommandsTab);
    auto& prompts = tab.ctx->w.prompts;

    // Record: counter 2, decrement at address 2, go back while not 0.
    tab.Spin("SetCounterValue", 2);
    tab.Click("Button45");
    tab.Click("Button12");
    // The target 2 is where the decrement sits, because the set-counter command before it takes
    // the bytes at 0 and 1.
    tab.Spin("GotoIfNot0AddL", 2);
    tab.Click("Button25");
    prompts.fileAnswers.push_back(path);
    tab.Click("Button18");
    // The chosen name ended in ".txt", but the script is looked for under its own extension: the
    // extension is replaced and not appended.
    const std::string saved = dir.filePath("loop.Q7ScrpObj").toStdString();
    std::ifstream in(saved, std::ios::binary);
    const ByteString bytes((std::istreambuf_iterator<char>(in)), {});
    // The closing 0C was not clicked; saving adds the exit. The decrement is at 2, the conditional
    // jump at 3 and the exit at 8.
    QCOMPARE(Hex(bytes), QByteArray("08 02 09 0A 00 00 00 02 0C"));

    // Answers are queued one at a time, each just before the click that uses it, so save and load
    // cannot take each other's path.
    prompts.fileAnswers.push_back(saved);
    tab.Click("Button32");
    QCOMPARE(tab.Label("LabelScriptName"), QString("loop"));
    QCOMPARE(tab.Label("LabelScriptAddress"), QString("Address: 0"));
    QCOMPARE(tab.Find<QLabel>("ScriptIndicator")->property("indicator").toString(),
             QString("yellow"));
    QVERIFY(tab.Find<QPushButton>("Button95")->isEnabled());

    // Runs only the first command. Since it is two bytes long, the next address is 2, and the
    // script stays loaded for further steps.
    tab.Click("Button29"); // one step
    QCOMPARE(tab.Label("LabelScriptAddress"), QString("Address: 2"));
    QVERIFY(tab.Find<QPushButton>("Button29")->isEnabled());

    // Goes on from address 2 with the counter at 2: decrement to 1, jump back to 2, decrement to
    // 0, no jump, exit. Reaching the exit unloads the script, so the name is cleared and the run
    // buttons are disabled again.
    tab.Click("Button95");
    QCOMPARE(tab.Label("LabelScriptCounter"), QString("Counter: 0"));
    QCOMPARE(tab.Label("LabelScriptAddress"), QString("No Script Loaded"));
    QCOMPARE(tab.Label("LabelScriptName"), QString());
    QCOMPARE(tab.Find<QLabel>("ScriptIndicator")->property("indicator").toString(), QString("red"));
    QVERIFY(!tab.Find<QPushButton>("Button95")->isEnabled());
    QVERIFY(prompts.messages.empty());
}

// While a run waits, "Pause" and "Load" act on it.
void ScriptPanelsTest::pauseAndLoadReachARunningScript() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before its path is returned.
    auto write = [&](const char* name, const ByteString& bytes) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    // A 1 ms delay at address 0, an erase at 3, a second delay at 4 and the exit at 7. The first
    // delay gives the run a wait in which the hook is called.
    const std::string first =
        write("first.Q7ScrpObj", {0x07, 0x00, 0x01, 'E', 0x07, 0x00, 0x01, 0x0C});
    const std::string second = write("second.Q7ScrpObj", {0x0C});
    Tab tab(&BuildScriptCommandsTab);
    auto& w = tab.ctx->w;
    w.prompts.fileAnswers.push_back(first);
    tab.Click("Button32");

    auto indicator = [&] {
        return tab.Find<QLabel>("ScriptIndicator")->property("indicator").toString();
    };
    auto enabled = [&](const char* name) { return tab.Find<QPushButton>(name)->isEnabled(); };
    QString shownWhileRunning;
    bool runOrStepEnabled = true;
    bool pauseEnabled = false;
    bool served = false;
    // Called while the run is waiting, so this is the place where a user's click in the middle of
    // a script can be imitated.
    w.pump.onPump = [&] {
        // The flag is set before the click below, so further calls, including any made from within
        // that click, return at once and the button is pressed only once.
        if (std::exchange(served, true))
            return;
        // The control states are stored and checked after the run, because a failing check inside
        // the lambda would leave only the lambda.
        shownWhileRunning = indicator();
        runOrStepEnabled = enabled("Button95") || enabled("Button29");
        pauseEnabled = enabled("Button31");
        tab.Click("Button31");
    };
    tab.Click("Button95");
    QCOMPARE(shownWhileRunning, QString("lime"));
    QVERIFY(!runOrStepEnabled);
    QVERIFY(pauseEnabled);
    // The delay finished, then the run stopped before the erase.
    QCOMPARE(w.script.status, ScriptStatus::Loaded);
    // The delay occupies bytes 0 to 2, so the run stands before the erase at 3.
    QCOMPARE(tab.Label("LabelScriptAddress"), QString("Address: 3"));
    QCOMPARE(indicator(), QString("yellow"));
    QVERIFY(enabled("Button95") && enabled("Button29") && enabled("Button31"));
    // One logged line, the delay's, confirms that the erase was not carried out.
    QCOMPARE(tab.ctx->lines.size(), std::size_t{1});

    // Resumed at the erase; a "Load" served during the run ends it before its exit.
    served = false;
    w.pump.onPump = [&] {
        if (std::exchange(served, true))
            return;
        // The answer is pushed inside the hook, just before the click on "Load" that asks for it.
        w.prompts.fileAnswers.push_back(second);
        tab.Click("Button32");
    };
    tab.Click("Button95");
    const auto& lines = tab.ctx->lines;
    QVERIFY(QString::fromStdString(lines.at(1)).startsWith("Erase Screen"));
    // Neither exit ran: the first script was replaced before reaching its own, and the second was
    // loaded but not started.
    QVERIFY(std::none_of(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("Exit", 0) == 0; }));
    QCOMPARE(w.script.status, ScriptStatus::Loaded);
    QCOMPARE(w.script.loaded, ByteString{0x0C});
    QCOMPARE(tab.Label("LabelScriptName"), QString("second"));
    QCOMPARE(tab.Label("LabelScriptAddress"), QString("Address: 0"));
    QVERIFY(w.prompts.messages.empty());
}

// The loaded script is listed on the tab; the row of the next command is marked while
// the script steps, and nothing once it has ended.
void ScriptPanelsTest::listingMarksTheNextCommand() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("loop.Q7ScrpObj").toStdString();
    // The loop script with a counter of 1, so the jump at 3 is not taken and three steps of the
    // listing can be followed in a straight line.
    const ByteString bytes{0x08, 0x01, 0x09, 0x0A, 0x00, 0x00, 0x00, 0x02, 0x0C};
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Tab tab(&BuildScriptCommandsTab);
    auto* listing = tab.Find<ScriptListingView>("ScriptListing");
    QCOMPARE(listing->count(), 0);
    tab.ctx->w.prompts.fileAnswers.push_back(path);
    tab.Click("Button32");

    // No marked row gives an empty string, so the checks below fail with a readable message
    // instead of asking for row -1.
    auto marked = [&] {
        const int row = listing->MarkedRow();
        return row < 0 ? QString() : listing->item(row)->text();
    };
    QVERIFY2(marked().contains("0  0x08 value=1"), qPrintable(marked()));
    QVERIFY(marked().startsWith(QStringLiteral("\u25B6")));
    bool labelled = false;
    // The label exists because the jump at 3 names address 2 as its target. It is searched for by
    // text, as its row depends on how the listing is laid out.
    for (int i = 0; i < listing->count(); ++i)
        labelled = labelled || listing->item(i)->text().trimmed() == "L2:";
    QVERIFY(labelled);

    // Sets the counter to 1. The mark moves on by the length of the command, from 0 to 2.
    tab.Click("Button29");
    QVERIFY2(marked().contains("2  0x09"), qPrintable(marked()));
    // Decrements the counter to 0. This command is a single byte, so the jump at 3 is next; its
    // target is listed as the label L2, not as a raw address.
    tab.Click("Button29");
    QVERIFY2(marked().contains("3  0x0A to=L2"), qPrintable(marked()));
    tab.Click("Button95"); // the counter is 0: on to the exit
    QCOMPARE(listing->MarkedRow(), -1);
    QVERIFY(listing->count() > 0); // the ended script stays listed
}

void ScriptPanelsTest::variableManipulation() {
    Tab tab(&BuildVariableManipulationTab);
    tab.Spin("ManipulateVariable", 3);
    tab.Choose("ManipulateOperation", 4); // "Sub 32"
    // Two different bytes make the order visible: 0102 has to go out as 01 02. Before them, index
    // 4 and variable 3 share the byte 43.
    tab.Spin("ManipulateData", 0x0102);
    tab.Click("Button123");
    QCOMPARE(Hex(tab.Sent()), QByteArray("0D 43 01 02"));

    // Makes sure the choices above left the text field with its initial content before this part
    // replaces it.
    QCOMPARE(tab.Find<QLineEdit>("Edit19")->text(), QString("Edit19"));
    tab.Choose("StringOperation", 3); // "Append"
    tab.Spin("StringDest", 2);
    // With text present, the letters 41 42 and a closing 00 follow the operation and the
    // destination, and the source number is not used.
    tab.Type("Edit19", "AB");
    tab.Click("Button107");
    QCOMPARE(Hex(tab.Sent()), QByteArray("15 03 02 41 42 00"));
    // Emptying the text switches the same button to the numeric source: 07 takes the place of the
    // letters, with operation 03 and destination 02 unchanged.
    tab.Type("Edit19", "");
    tab.Spin("StringSource", 7);
    tab.Click("Button107");
    QCOMPARE(Hex(tab.Sent()), QByteArray("15 03 02 07 00"));
}

void ScriptPanelsTest::variableOutput_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("bytes");
    // Variable 1, then "Add H" as 00 01 and "Add L" as 00 00. The high part is 1 because that is
    // the field's default.
    QTest::newRow("read variable defaults")
        << Setup{} << QByteArray("Button11") << QByteArray("11 01 00 01 00 00");
    QTest::newRow("write variable 4 at 0:9") << Setup{[](Tab& t) {
        t.Spin("WriteVariableVariable", 4);
        t.Spin("WriteVariableAddH", 0);
        t.Spin("WriteVariableAddL", 9);
    }} << QByteArray("Button99") << QByteArray("12 04 00 00 00 09");
    // After the command come column, row, font and the white colour FF FF. The variable is sent
    // with 10 hex added, so 1 becomes 11, and 00 closes the command.
    QTest::newRow("formatted variable defaults")
        << Setup{} << QByteArray("Button103") << QByteArray("73 00 00 00 FF FF 11 00");
    // The second group sends the variable as plain 01 and puts two format bytes after it, 0A 50
    // for DEC.
    QTest::newRow("formatted variable starts with DEC")
        << Setup{} << QByteArray("Button121") << QByteArray("73 00 00 00 FF FF 01 0A 50 00");
    QTest::newRow("formatted variable DEC3") << Setup{[](Tab& t) {
        // The index is looked up by text, so the row does not depend on where DEC3 stands in the
        // long list. Only the second format byte differs from DEC: 30 in place of 50.
        const auto* list = t.Find<QComboBox>("FormattedVariableFormatFormat");
        t.Choose("FormattedVariableFormatFormat", list->findText("DEC3"));
    }} << QByteArray("Button121") << QByteArray("73 00 00 00 FF FF 01 0A 30 00");
    QTest::newRow("formatted variable red at 2,3 font 1 var 9") << Setup{[](Tab& t) {
        // Each field gets its own value, so two swapped bytes would show: 02 03 is the position,
        // 01 the font, F8 00 red and 19 variable 9.
        t.Spin("FormattedVariableChrX", 2);
        t.Spin("FormattedVariableChrY", 3);
        t.Choose("FormattedVariableFont", 1);
        t.Find<ColorSwatch>("FormattedVariableColor")->SetColor({255, 0, 0});
        t.Spin("FormattedVariableVariable", 9);
    }} << QByteArray("Button103") << QByteArray("73 02 03 01 F8 00 19 00");
    // 2C is the comma and 03 the number of variables. "S1" becomes 81, "x1" 41 and "x2" 42,
    // followed by the file name "abcd" and a closing 00. "Next" is third in its list yet sends 00,
    // so the operation byte is not the list index.
    QTest::newRow("read CSV defaults")
        << Setup{} << QByteArray("Button72") << QByteArray("13 00 2C 03 81 41 42 61 62 63 64 00");
    QTest::newRow("read CSV first, closing, semicolon") << Setup{[](Tab& t) {
        // "First" together with the close box gives 30 as the operation byte, 3B is the semicolon,
        // and the one-letter file name shortens the tail to 66 00.
        t.Choose("CsvReadOperation", 0);
        t.Find<QCheckBox>("CsvReadClose")->setChecked(true);
        t.Type("CsvReadDelim", ";");
        t.Type("CsvReadFile", "f");
    }} << QByteArray("Button72") << QByteArray("13 30 3B 03 81 41 42 66 00");
    // Seven variables: "S1" and "S2" give 81 and 82, the plain numbers 01 and 02, and the
    // lower-case "s3" to "s5" are taken like upper case as 83 to 85. "Append" with the close box
    // off sends 80.
    QTest::newRow("write CSV defaults")
        << Setup{} << QByteArray("Button110")
        << QByteArray("14 80 2C 07 81 82 01 02 83 84 85 61 62 63 64 00");
}

void ScriptPanelsTest::variableOutput() {
    QFETCH(Setup, setup);
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, bytes);
    Tab tab(&BuildVariableOutputTab);
    if (setup)
        setup(tab);
    tab.Click(button.constData());
    QCOMPARE(Hex(tab.Sent()), bytes);
    // An unexpected refusal would show here even if the bytes happened to match.
    QVERIFY(tab.Messages().empty());
}

void ScriptPanelsTest::refusalsShowAMessageAndSendNothing() {
    Tab tab(&BuildVariableOutputTab);
    QCOMPARE(tab.Find<QComboBox>("FormattedVariableFormatFormat")->count(), 80);
    tab.Choose("FormattedVariableFormatFormat", -1);
    tab.Click("Button121"); // no format chosen
    // Variables run from 0 to 15, so 16 is just past the range and the whole list is refused,
    // although "S1" is valid.
    tab.Type("CsvReadVariables", "S1 16");
    tab.Click("Button72");
    // The earlier bad entries stay in place, but this button reads only the write group, so the
    // empty delimiter is what it reports.
    tab.Type("CsvWriteDelim", "");
    tab.Click("Button110");
    QCOMPARE(tab.Messages(),
             (std::vector<std::string>{"Please select a format first", "Error in parameter list",
                                       "Please enter a delimiter character"}));
    // One check after all three clicks is enough, because the recording is emptied only by Sent
    // and would hold anything sent by an earlier click.
    QVERIFY(tab.Sent().empty());
    QVERIFY(tab.ctx->lines.empty());
    QCOMPARE(tab.Find<QLineEdit>("CsvReadVariables")->text(), QString("S1 16"));
}

void ScriptPanelsTest::textWithoutAnEightBitCodeIsRefused_data() {
    QTest::addColumn<bool>("output"); // the "Variable Output" tab, else "Variable Manipulation"
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("accepted"); // a text with an 8-bit letter that is sent
    // U+00E9 has the 8-bit code E9, which makes it the counterpart to the refused character:
    // outside ASCII but still a single byte.
    const QString eAcute(QChar(0xE9));
    QTest::newRow("string variable")
        << false << QByteArray("Edit19") << QByteArray("Button107") << "x" + eAcute;
    // The accepted text stays empty for the variable lists, since an accented letter does not name
    // a variable and no such text could be sent.
    QTest::newRow("read CSV variables")
        << true << QByteArray("CsvReadVariables") << QByteArray("Button72") << QString();
    QTest::newRow("read CSV delimiter")
        << true << QByteArray("CsvReadDelim") << QByteArray("Button72") << eAcute;
    QTest::newRow("read CSV file")
        << true << QByteArray("CsvReadFile") << QByteArray("Button72") << "x" + eAcute;
    QTest::newRow("write CSV variables")
        << true << QByteArray("CsvWriteVariables") << QByteArray("Button110") << QString();
    QTest::newRow("write CSV delimiter")
        << true << QByteArray("CsvWriteDelim") << QByteArray("Button110") << eAcute;
    QTest::newRow("write CSV file")
        << true << QByteArray("CsvWriteFile") << QByteArray("Button110") << "x" + eAcute;
}

void ScriptPanelsTest::textWithoutAnEightBitCodeIsRefused() {
    QFETCH(bool, output);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, button);
    QFETCH(QString, accepted);
    Tab tab(output ? &BuildVariableOutputTab : &BuildVariableManipulationTab);
    auto* edit = tab.Find<QLineEdit>(field.constData());
    // U+20AC has no 8-bit code: nothing is sent, and the text stays for the user to mend.
    const QChar euro(0x20AC);
    // A delimiter field holds one character. The longer text would be cut to "a" there and the
    // euro sign lost, so it is typed alone.
    const QString typed = edit->maxLength() == 1 ? QString(euro) : "ab" + QString(euro) + "c";
    edit->setText(typed);
    tab.Click(button.constData());
    QVERIFY(tab.Sent().empty());
    QVERIFY(tab.ctx->lines.empty());
    QCOMPARE(tab.Messages().size(), std::size_t{1});
    // The message has to quote the character, so the user can tell which one to replace.
    QVERIFY2(QString::fromStdString(tab.Messages()[0]).contains(euro), tab.Messages()[0].c_str());
    QCOMPARE(edit->text(), typed);

    if (accepted.isEmpty())
        return;
    // Drops the refusal from the first click, so the emptiness check below speaks only for the
    // second.
    tab.Messages().clear();
    edit->setText(accepted);
    tab.Click(button.constData());
    QVERIFY(tab.Messages().empty());
    // The blanks on both sides match E9 as a whole byte with others before and after it: the
    // command comes first and the closing 00 last.
    QVERIFY(Hex(tab.Sent()).contains(" E9 "));
}

void ScriptPanelsTest::controlsAreRegistered() {
    // The tabs themselves are the window's rows; these are the groups and buttons.
    Tab output(&BuildVariableOutputTab);
    // One font list for each of the two formatted-variable groups.
    QCOMPARE(output.ctx->fontSelectors.size(), std::size_t{2});
    QCOMPARE(output.ctx->visibility.count(Visible::Variables), std::size_t{2});
    Tab manipulation(&BuildVariableManipulationTab);
    QCOMPARE(manipulation.ctx->visibility.count(Visible::Variables), std::size_t{1});
    Tab script(&BuildScriptCommandsTab);
    // Together with the total size of 3 below, this shows that the script tab registers nothing
    // under another visibility key.
    QCOMPARE(script.ctx->visibility.count(Visible::Variables), std::size_t{3});
    QCOMPARE(script.ctx->visibility.size(), std::size_t{3});
}

// The tabs are real widgets, so the main function generated here has to create the application
// object before any of them is built.
QTEST_MAIN(ScriptPanelsTest)
#include "ScriptPanelsTest.moc"
