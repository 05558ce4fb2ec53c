/*
 * Ties the link engine, the simulated panel and the command panels into one main window with an
 * open and a closed layout. Commands, Open and Close run through Guarded, which lets one handler
 * own the link at a time. A successful Open or reconnect ends in ShowOpenedLink; closing or losing
 * the device ends in ShowClosedState. What is shown comes from a table of rules, evaluated against
 * one VisibilityState. The panels are built some time after the window, so code that looks for
 * their controls has to cope with finding none.
 */
#include "ui/TForm1.h"

#include "connection/BundledRomOffer.h"
#include "connection/IdentifyDevice.h"
#include "connection/LinkReturn.h"
#include "connection/LinkSequences.h"
#include "connection/SpeedTable.h"
#include "link/LogExport.h"
#include "link/WholeFile.h"
#include "platform/StandardFolders.h"
#include "protocol/ModuleConstants.h"
#include "script/ScriptFile.h"
#include "sim/Bmp.h"
#include "ui/ConnectionBar.h"
#include "ui/HexSendBox.h"
#include "ui/LogColumn.h"
#include "ui/LogList.h"
#include "ui/MagnifyLayout.h"
#include "ui/MainMenuBar.h"
#include "ui/MultiRowTabs.h"
#include "ui/RangeNote.h"
#include "ui/ScreenView.h"
#include "ui/Splash.h"
#include "ui/TForm2.h"
#include "ui/TForm3.h"
#include "ui/TForm4.h"
#include "ui/Tooltips.h"
#include "ui/panels/Panels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace q7::ui {

namespace {

constexpr const char* kInstructions1 =
    "Select the port your device is connected to, or 'No Display' for display simulation.      "
    "                        For  Display Simulation also set Q7rom in settings";
constexpr const char* kInstructions2 =
    "For Tarnix devices also select the initial speed.   Then click Open                        "
    "                               See the manual for more information.";

// The command panels are built this long after the window first painted, a page at a
// time, unless an Open or a lookup needs them sooner.
constexpr int kPanelsAfterFirstPaintMs = 500;

// The "Device Status" boxes in the order of the group.
enum StatusBox { BoxProtectedFat, BoxRaw, BoxFat, BoxUsd, BoxV2Images, BoxOnly1stLine };

QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Turns a named rule into a predicate that reads nothing but the state passed to it, so the same
// row can be evaluated again after each status query. A value the switch does not know gets a rule
// that is always true.
VisibilityPredicate RuleFor(Visible rule) {
    switch (rule) {
    case Visible::Extended:
        return [](const VisibilityState& s) { return s.extended; };
    case Visible::Display:
        return [](const VisibilityState& s) { return s.caps.display; };
    case Visible::DisplayOrFat:
        return [](const VisibilityState& s) { return s.caps.display || s.caps.fat; };
    case Visible::Sound:
        return [](const VisibilityState& s) { return s.caps.sound; };
    case Visible::NewImages:
        return [](const VisibilityState& s) { return s.caps.newImages; };
    case Visible::Fat:
        return [](const VisibilityState& s) { return s.caps.fat; };
    case Visible::Raw:
        return [](const VisibilityState& s) { return s.caps.raw; };
    case Visible::Orientation:
        return [](const VisibilityState& s) { return s.caps.orientation; };
    case Visible::Variables:
        return [](const VisibilityState& s) { return s.caps.variables; };
    case Visible::Class1:
        return [](const VisibilityState& s) { return s.deviceClass == 1; };
    case Visible::Class1Or2:
        return [](const VisibilityState& s) { return s.deviceClass == 1 || s.deviceClass == 2; };
    case Visible::NotSorva4:
        return [](const VisibilityState& s) { return s.deviceType != 3; };
    case Visible::ConnectedDisplay:
        return [](const VisibilityState& s) { return s.deviceConnected && s.caps.display; };
    case Visible::SleepPanel:
        return [](const VisibilityState& s) {
            return s.deviceType != 3 && s.firmwareRevision >= 17 && s.deviceConnected &&
                   s.deviceClass == 1;
        };
    case Visible::DoubleAck:
        return [](const VisibilityState& s) {
            // Two firmware limits apply. A connected class-1 module at revision 20 passes if its
            // type is not 3; a type-3 module at revision 20 does not, since it needs 34.
            return (s.deviceType != 3 && s.firmwareRevision >= 17 && s.deviceConnected &&
                    s.deviceClass == 1) ||
                   (s.deviceType == 3 && s.firmwareRevision >= 34);
        };
    }
    return [](const VisibilityState&) { return true; };
}

} // namespace

// Members are initialised in the order the class declares them, whatever this list says.
// m_framePump has to come before m_guard, m_guard and m_windowPrompts before m_session, and
// m_session before the engine, script, ROM, panel and simulator members, which are all obtained
// from it.
TForm1::TForm1(const WindowPlatform& platform, bool extended, QWidget* parent)
    : QMainWindow(parent),
      // While a script runs the engine asks for a pass after every command.
      m_framePump(platform.pump, platform.clock, PacedEventPump::kPaceMs,
                  [this] { return m_script.status == ScriptStatus::Running; }),
      m_guard(m_framePump), m_windowPrompts(platform.prompts), m_prompts(m_windowPrompts),
      m_tone(platform.tone), m_listPorts(platform.listPorts),
      m_session(Services{platform.port, m_guard.Pump(), platform.clock, m_windowPrompts,
                         platform.numbers},
                platform.tone),
      m_engine(m_session.GetEngine()), m_script(m_session.Script()), m_rom(m_session.Rom()),
      m_panel(m_session.Panel()), m_simulator(&m_session.Simulator()), m_extended(extended),
      m_toolFolder(platform.toolFolder), m_byIdFolder(platform.byIdFolder),
      m_memory(QString::fromStdString(platform.configFolder)) {
    setObjectName("TForm1");
    setWindowTitle("Q7 Trellon");
    // The widest tab pages fit without scrolling, and the window with its frame fits a
    // 1366 x 768 screen beside a desktop panel.
    resize(1344, 680);

    m_engine.SetControlKeyMask([] {
        // The key state is read when the engine asks, not stored beforehand, so the mask follows
        // the user pressing or releasing Ctrl between two commands.
        return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier) ? Byte{0x80}
                                                                                  : Byte{0x00};
    });
    m_session.SetLog([this](std::string_view line) { LogLine(line); });
    m_engine.SetIdleInputNotifier([this] { InputWaiting(); });
    m_simulator->orientationChanged = [this] { PanelGeometryChanged(); };

    // Start-up, in the order the window has always done it.
    m_engine.Link().orientation = OrientationPortrait;
    // The folders have to be known before BuildWindow, because BuildLogColumn passes
    // m_scriptFolder to the log column.
    m_picturesFolder = q7::PicturesFolder();
    m_scriptFolder = q7::ScriptFolder(m_toolFolder, DocumentsFolder());
    m_script.setscrpstat(ScriptStatus::NoScript);
    m_script.SetCounter(0);
    m_script.ClearRecording();
    m_rom.isLoaded = false;

    BuildWindow();
    BuildStatusBar();
    m_panel.changed = [this] {
        if (m_view)
            m_view->PanelChanged();
    };
    BuildTabs();
    BuildMenus();
    ApplyTooltips(this);

    SetTouchButtonsEnabled(false);
    SelectDefaultSpeed();
    SetConnectedLayout(true);
    // When listing is put off, the box holds just the simulation entry and the remembered link.
    // What it then shows is kept in m_portsPendingEntry, so that EnsurePortList can later tell an
    // untouched box from one the user has changed.
    if (platform.portsAfterFirstPaint) {
        {
            const QSignalBlocker block(m_port);
            m_port->addItem(QString::fromUtf8(kNoDisplay.data(), kNoDisplay.size()));
            m_port->setCurrentIndex(-1);
            m_port->setEditText({});
        }
        PreselectRemembered();
        m_portsPendingEntry = PortEntry();
    } else {
        ListPortsAtStart();
    }
    RestoreWindowPlace();
    m_logColumn->RestoreLogToFile();

    // Installed on the application, because eventFilter handles focus and wheel events of widgets
    // throughout the window. By now the members it reads, such as m_screenHost and m_log, are set.
    qApp->installEventFilter(this);
}

// Takes back the application filter and the callbacks that capture this window, and detaches the
// simulator and the script from the engine. It has to happen here, before the members are
// destroyed, so that no late call reaches a half-destroyed window.
TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    m_engine.SetIdleInputNotifier({});
    m_engine.AttachSimulator(nullptr);
    m_engine.AttachScript(nullptr);
    m_panel.changed = nullptr;
}

void TForm1::SetImageSetDialog(TForm3* dialog) {
    m_imageSetDialog = dialog;
}

std::optional<Picture> TForm1::ChooseImageSetImage(const std::string& vxiPath) {
    // Created at the first request unless SetImageSetDialog has supplied one, then kept for later
    // requests. The window is its parent and deletes it.
    if (!m_imageSetDialog)
        m_imageSetDialog = new TForm3(m_prompts, this);
    return m_imageSetDialog->Choose(vxiPath);
}

void TForm1::SetScreenWindow(TForm4* screenWindow) {
    m_screenWindow = screenWindow;
    // The screen window hands the view back through this signal; DockBack puts it into the scroll
    // area again.
    connect(screenWindow, &TForm4::closed, this, [this](ScreenView* view) { DockBack(view); });
}

void TForm1::BuildWindow() {
    auto* central = new QWidget(this);
    central->setObjectName("Central");
    setCentralWidget(central);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(0);
    // The log and screen column can be widened against the panels, so long log lines
    // and their outcomes need not be cut.
    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName("MainSplitter");
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(8);
    columns->addWidget(m_splitter);
    auto* leftColumn = new QWidget(m_splitter);
    leftColumn->setObjectName("LeftColumn");
    m_splitter->addWidget(leftColumn);

    // Left: connection, status, and the command panels (or the instructions).
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(6);
    // The connection bar comes first, because RegisterVisibility evaluates a rule as soon as it is
    // registered, and CurrentVisibility looks at m_close to tell the open layout from the closed
    // one.
    BuildConnectionBar(left);
    BuildDeviceStatus(left);
    BuildInstructions(left);
    m_tabs = new MultiRowTabs(central);
    m_tabs->setObjectName("PageControl1");
    left->addWidget(m_tabs, 1);
    RegisterVisibility([](const VisibilityState& s) { return s.open; }, m_tabs);
    m_hexBox = new HexSendBox(*this, central);
    left->addWidget(m_hexBox);
    RegisterVisibility([](const VisibilityState& s) { return s.open; }, m_hexBox);

    // Right: the log, its buttons and the simulated screen.
    BuildLogColumn();
    m_splitter->setStretchFactor(0, 70);
    m_splitter->setStretchFactor(1, 30);
    m_splitter->setSizes({1010, 310});
    // Comes after BuildLogColumn, which sets the widgets this touches. Until a status query
    // reports a display there is no screen to show.
    ShowScreenArea(false);
}

void TForm1::BuildConnectionBar(QVBoxLayout* column) {
    auto* bar = new ConnectionBar(*this, column->parentWidget());
    m_commsGroup = bar;
    m_port = bar->Port();
    m_speed = bar->Speed();
    m_open = bar->OpenButton();
    m_close = bar->CloseButton();
    m_reopen = bar->ReopenButton();
    m_statusLine = bar->StatusLine();
    m_port->aboutToDrop = [this] { ComboBox1DropDown(); };
    for (QWidget* tool : bar->ExtendedTools())
        RegisterVisibility(Visible::Extended, tool);
    column->addWidget(bar);

    connect(bar, &ConnectionBar::dtrChanged, this, [this] { SetTouchButtonsEnabled(false); });
    connect(bar, &ConnectionBar::openClicked, this,
            [this] { Guarded([this] { Button1Click(); }); });
    connect(bar, &ConnectionBar::closeClicked, this, [this] {
        // Close has to work while a command is waiting, where Guarded alone would just refuse it.
        // The flag set here is picked up at the end of the outermost Guarded call.
        if (m_guard.Refuses()) {
            // Pressed while a command waits: end the wait, then close once it has unwound.
            m_closeAfterWait = true;
            StopForClose();
            return;
        }
        Guarded([this] { Button3Click(); });
    });
    // Not wrapped in Guarded here, because ReopenClick enters the guard itself around the Open it
    // starts.
    connect(bar, &ConnectionBar::reopenClicked, this, [this] { ReopenClick(); });
    connect(bar, &ConnectionBar::settingsClicked, this, [this] {
        if (m_settingsDialog)
            m_settingsDialog->ShowSettings(m_open->isEnabled());
    });
    // Also left unwrapped: ComboBox5Change enters the guard itself, as it must learn of a refusal
    // to put the old speed back into the list.
    connect(bar, &ConnectionBar::speedChanged, this, [this] { ComboBox5Change(); });
}

void TForm1::BuildDeviceStatus(QVBoxLayout* column) {
    m_deviceStatus = new QGroupBox("Device Status", column->parentWidget());
    m_deviceStatus->setObjectName("DeviceStatus");
    auto* statusRow = new QHBoxLayout(m_deviceStatus);
    statusRow->setContentsMargins(8, 2, 8, 4);
    // The entries follow the StatusBox enum, because the rules below and ApplyStatus address the
    // boxes by that index. The loop runs over m_statusBoxes, so the table needs an entry for each
    // of its slots.
    const struct {
        const char* name;
        const char* caption;
    } boxes[] = {{"CheckBoxProtectedFat", "Protected FAT"},
                 {"CheckBoxRaw", "RAW"},
                 {"CheckBoxFat", "FAT"},
                 {"CheckBoxUsd", "uSD"},
                 {"CheckBoxV2Images", "V2 Images"},
                 {"CheckBoxOnly1stLineIndented", "Only 1st Line Indented"}};
    for (std::size_t i = 0; i < m_statusBoxes.size(); ++i) {
        auto* box = new QCheckBox(boxes[i].caption, m_deviceStatus);
        box->setObjectName(boxes[i].name);
        // They show the module's state; the user cannot change them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        statusRow->addWidget(box);
        m_statusBoxes[i] = box;
    }
    statusRow->addStretch(1);
    column->addWidget(m_deviceStatus);
    RegisterVisibility([](const VisibilityState& s) { return s.open && s.cardStatus; },
                       m_deviceStatus);
    for (int box : {BoxProtectedFat, BoxRaw, BoxFat, BoxUsd})
        RegisterVisibility([](const VisibilityState& s) { return s.cardStatus; },
                           m_statusBoxes[static_cast<std::size_t>(box)]);
    RegisterVisibility([](const VisibilityState& s) { return s.cardStatus && s.deviceType != 3; },
                       m_statusBoxes[BoxV2Images]);
    RegisterVisibility(
        [](const VisibilityState& s) { return s.cardStatus && s.deviceType != 3 && s.extended; },
        m_statusBoxes[BoxOnly1stLine]);
}

void TForm1::BuildInstructions(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    m_version = new QLabel(parent);
    m_version->setObjectName("LabelVersion");
    m_version->setText(QString("Q7 Trellon, Version ") + Q7_VERSION_TEXT);
    // The long runs of blanks in the instructions are where their lines break.
    const auto wrapped = [](const char* text) {
        // Six or more blanks become one line break. The three blanks before "Then click Open" are
        // too few and stay as they are.
        return QString(text).replace(QRegularExpression(" {6,}"), "\n");
    };
    auto* instructions1 = new QLabel(wrapped(kInstructions1), parent);
    instructions1->setObjectName("LabelInstructions1");
    instructions1->setWordWrap(true);
    auto* instructions2 = new QLabel(wrapped(kInstructions2), parent);
    instructions2->setObjectName("LabelInstructions2");
    instructions2->setWordWrap(true);
    auto* splash = new Splash(parent);
    column->addWidget(m_version);
    column->addWidget(instructions1);
    column->addWidget(instructions2);
    column->addWidget(splash, 1);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_version, instructions1, instructions2, splash})
        RegisterVisibility([](const VisibilityState& s) { return !s.open; }, w);
}

void TForm1::BuildLogColumn() {
    m_logColumn = new LogColumn(m_panel, m_prompts, m_memory, m_scriptFolder, m_splitter);
    m_splitter->addWidget(m_logColumn);
    m_log = m_logColumn->Log();
    m_logTimes = m_logColumn->Times();
    m_magnify = m_logColumn->Magnify();
    m_screenHost = m_logColumn->ScreenHost();
    m_screenArea = m_logColumn->ScreenArea();
    m_view = m_logColumn->View();
    m_saveBmp = m_logColumn->SaveBmpButton();
    m_savePng = m_logColumn->SavePngButton();
    connect(m_logColumn, &LogColumn::statusMessage, this,
            [this](const QString& text, int ms) { statusBar()->showMessage(text, ms); });
    m_logColumn->SetLogSink([this](std::string_view line) { LogLine(line); });
    // Connected to clicked and not to toggled, so that the setChecked(false) in RunMagnifyLayout
    // does not start the layout a second time from within itself.
    connect(m_magnify, &QCheckBox::clicked, this, [this] { RunMagnifyLayout(); });
    OnClick(m_logColumn->SaveBmpButton(), [this] { SaveToBmpClick(); });
    OnClick(m_logColumn->SavePngButton(), [this] { SaveScreenClick(); });
    // Moving the splitter or resizing the window resizes this host; eventFilter answers by laying
    // the screen out again.
    m_screenHost->installEventFilter(this);
    connect(m_view, &ScreenView::tearOff, this, [this](QPoint at) { TearOff(at); });
}

void TForm1::BuildTabs() {
    // Each page scrolls inside its tab, so a wide panel never widens the window. The
    // pages stay empty until BuildTabPages.
    for (const TabInfo& info : kTabs) {
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QString("Scroll") + info.name);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        auto* page = new QWidget;
        page->setObjectName(QString("Tab") + info.name);
        scroller->setWidget(page);
        m_tabs->AddPage(scroller, info.caption);
        // m_pages and m_pageBuilt run parallel to kTabs: BuildTabPage uses one index for all
        // three, so they have to be filled together and in the same order.
        m_pages.push_back(page);
        m_pageBuilt.push_back(false);
    }

    // A page lies in the viewport of its scroll area, so the widget that AddPage was given is two
    // parents up. An unknown name gives -1, which addTab ignores.
    const auto tab = [this](const char* name) {
        const QWidget* page = m_tabs->findChild<QWidget*>(name);
        return page ? m_tabs->IndexOf(page->parentWidget()->parentWidget()) : -1;
    };
    // These rows carry a tab index and no control, which makes ApplyVisibility hide the tab
    // itself. A tab without a row is left alone by it. Nothing is evaluated yet; that happens at
    // the next ApplyVisibility.
    const auto addTab = [this](int index, VisibilityPredicate rule) {
        if (index >= 0)
            m_visibility.push_back({std::move(rule), nullptr, index, {}});
    };
    for (const char* name :
         {"TabGraphicsPt1", "TabGraphicsPt2", "TabTextFunctions", "TabScriptCommands"})
        addTab(tab(name), RuleFor(Visible::Display));
    addTab(tab("TabGeneral"), RuleFor(Visible::DisplayOrFat));
    addTab(tab("TabTouch"), RuleFor(Visible::Class1));
    addTab(tab("TabIO"), RuleFor(Visible::Class1));
    addTab(tab("TabFat"), RuleFor(Visible::Fat));
    addTab(tab("TabRawSD"), RuleFor(Visible::Raw));
    addTab(tab("TabVariableManipulation"), RuleFor(Visible::Variables));
    addTab(tab("TabVariableOutput"), RuleFor(Visible::Variables));
    addTab(tab("TabDollarCommands"), RuleFor(Visible::Extended));
    addTab(tab("TabSound"),
           [](const VisibilityState& s) { return s.deviceType != 3 && s.caps.fat; });
}

void TForm1::BuildTabPage(std::size_t index) {
    if (m_pageBuilt[index])
        return;
    // Marked before the builder runs, so that a call coming back here from inside the builder
    // returns at once and does not fill the page twice.
    m_pageBuilt[index] = true;
    kTabs[index].build(m_pages[index], *this);
}

void TForm1::BuildTabPages() {
    // The panels are most of the window's widgets, and hidden until the first Open: the
    // window starts without them. Built later they end as they would have at start, in
    // the closed layout (nothing can have changed them, as they did not exist).
    if (m_tabPagesBuilt)
        return;
    m_tabPagesBuilt = true;
    // Pages the idle passes have already built are skipped, so an Open in the middle of the idle
    // build finishes just the rest.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        BuildTabPage(i);

    // The window's own groups that no panel placed go to the end of their page.
    const struct {
        ShellGroup group;
        const char* tab;
    } homes[] = {{ShellGroup::QueryVersion, "TabGeneral"},
                 {ShellGroup::InitUsdFat, "TabFat"},
                 {ShellGroup::InitUsdRaw, "TabRawSD"},
                 {ShellGroup::Autobaud, "TabTests"}};
    for (const auto& home : homes) {
        // A filled slot means that a builder has placed the group in its own layout.
        if (m_shellGroups[static_cast<std::size_t>(home.group)])
            continue;
        QWidget* page = m_tabs->findChild<QWidget*>(home.tab);
        if (!page)
            continue;
        QLayout* layout = page->layout();
        // A page that still has no layout gets a plain column, packed to the top left.
        if (!layout) {
            auto* column = new QVBoxLayout(page);
            column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            layout = column;
        }
        layout->addWidget(CreateShellGroup(home.group, page));
    }

    // The constructor did these three steps before the panel controls existed. They are repeated
    // here so that the new controls get their tooltips, start positions and visibility.
    ApplyTooltips(m_tabs);
    ResetToggles();
    ApplyVisibility();
}

void TForm1::BuildTabPagesWhileIdle() {
    if (m_tabPagesBuilt)
        return;
    // One page a pass (its widgets are polished in the same pass, before the next): the
    // window keeps answering, and the first Open need not wait for the panels.
    const auto next = std::find(m_pageBuilt.begin(), m_pageBuilt.end(), false);
    // No page is left, but BuildTabPages still has to run once: it places the leftover groups,
    // applies the start state and sets m_tabPagesBuilt.
    if (next == m_pageBuilt.end()) {
        BuildTabPages();
        return;
    }
    BuildTabPage(static_cast<std::size_t>(next - m_pageBuilt.begin()));
    // The zero timer goes back to the event loop between two pages. If an Open builds the rest in
    // the meantime, the pending pass finds m_tabPagesBuilt set and returns.
    QTimer::singleShot(0, this, [this] { BuildTabPagesWhileIdle(); });
}

QWidget* TForm1::CreateShellGroup(ShellGroup group, QWidget* parent) {
    // A reference into the table: filling it also records the group as placed, which BuildTabPages
    // checks. A second call for the same group returns the first widget and ignores the new
    // parent.
    QWidget*& slot = m_shellGroups[static_cast<std::size_t>(group)];
    if (slot)
        return slot;
    const auto boxWith = [&](const char* name, const char* caption, QPushButton* button) {
        auto* box = new QGroupBox(caption, parent);
        box->setObjectName(name);
        auto* layout = new QHBoxLayout(box);
        button->setParent(box);
        layout->addWidget(button);
        return box;
    };
    switch (group) {
    case ShellGroup::QueryVersion: {
        // Made without a parent, because boxWith moves it into the group box it creates.
        QPushButton* button = MakeButton("Button4", "Query Version", nullptr);
        OnClick(button, [this] { Button4Click(); });
        slot = boxWith("GroupV", "V", button);
        break;
    }
    case ShellGroup::InitUsdFat:
    case ShellGroup::InitUsdRaw: {
        // Both groups run the same handler. Their buttons and boxes have names of their own, so
        // that a lookup by object name can tell the Fat page's from the Raw SD page's.
        const bool fat = group == ShellGroup::InitUsdFat;
        QPushButton* button = MakeButton(fat ? "Button51" : "Button51Raw", "Init uSD", nullptr);
        OnClick(button, [this] { Button51Click(); });
        slot = boxWith(fat ? "GroupInitUsdFat" : "GroupInitUsdRaw", "@i", button);
        break;
    }
    case ShellGroup::Autobaud: {
        QPushButton* button = MakeButton("Button98", "Autobaud", parent);
        OnClick(button, [this] { Button98Click(); });
        RegisterVisibility(Visible::Extended, button);
        slot = button;
        break;
    }
    }
    return slot;
}

// ---- PanelContext

namespace {

// Milliseconds since midnight: 1.5 seconds gives 1500. A full day is 86,400,000, which fits 32
// bits, and a reading of zero or below gives 0.
std::uint32_t MsOfDay(Clock& clock) {
    const double seconds = clock.TimeOfDaySeconds();
    return seconds > 0 ? static_cast<std::uint32_t>(seconds * 1000.0) : 0u;
}

} // namespace

void TForm1::LogLine(std::string_view text) {
    m_log->LogLine(text, MsOfDay(m_engine.GetClock()), m_engine.FieldsOfLineBeingLogged(text));
}

void TForm1::RewriteLastLogLine(std::string_view text) {
    m_log->RewriteLastLine(text, MsOfDay(m_engine.GetClock()),
                           m_engine.FieldsOfLineBeingLogged(text));
}

// Runs a handler as the owner of the link. If another operation is waiting, the call is refused
// with a log line; a nested call from the owning handler simply runs. The outermost call also does
// the work that has to wait until the handler has ended. The result says whether the handler ran,
// not whether its commands succeeded.
bool TForm1::Guarded(const std::function<void()>& handler) {
    switch (m_guard.Enter()) {
    case BusyGuard::Entry::Refused:
        LogLine(kBusyRefused);
        return false;
    case BusyGuard::Entry::Nested:
        handler();
        return true;
    case BusyGuard::Entry::Outermost:
        break;
    }
    // Noted before the handler runs, to tell a port that was lost meanwhile from one that was not
    // open in the first place.
    const bool portWasOpen = m_engine.PortOpen();
    m_stop->setEnabled(true);
    handler();
    m_stop->setEnabled(false);
    // The guard is left before the follow-up work, so that the delayed close below can enter it as
    // a new outermost call.
    m_guard.Leave();
    // A stop ends only the operation that was waiting; the next one waits again.
    m_engine.ResumeWaits();
    // Input that came after the handler's last reply was read is shown now, not only
    // when the next command discards it.
    if (m_inputWaiting) {
        m_inputWaiting = false;
        m_engine.LogWaitingInput();
    }
    if (m_closeAfterWait) {
        // Cleared before the call, since the inner Guarded comes past this test as well and would
        // close a second time. The inner call also makes its own check for a lost device, so this
        // one can return.
        m_closeAfterWait = false;
        Guarded([this] { Button3Click(); });
        return true;
    }
    // The device vanished while the handler ran (Close itself leaves the closed layout).
    if (portWasOpen && !m_engine.PortOpen() && m_close->isEnabled())
        ShowLostState();
    return true;
}

// Asks and does not wait: a running script is told to pause and the engine to end its waits. The
// handler that was waiting is still on the stack and has to unwind by itself, after which Guarded
// lets waits work again.
void TForm1::StopForClose() {
    if (m_script.status == ScriptStatus::Running)
        m_script.setscrpstat(ScriptStatus::PauseRequested);
    m_engine.StopWaits();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Whatever waits ends now, and nothing is sent once the window has gone: a script
    // stops before its next command, every later command is refused unsent.
    if (m_script.status == ScriptStatus::Running)
        m_script.setscrpstat(ScriptStatus::PauseRequested);
    m_engine.StopWaits(true);
    m_engine.ClosePort();
    SaveWindowPlace();
    // Closing the screen window docks a torn-off view back into this one before the program ends.
    if (m_screenWindow)
        m_screenWindow->close();
    event->accept();
    QMainWindow::closeEvent(event);
    // Other top-level windows (a torn-off screen, the settings) must not keep the
    // program alive without its main window.
    QCoreApplication::quit();
}

Transaction TForm1::Send(const CommandBytes& command, const SendOptions& options) {
    // Starts as Refused and is overwritten when the lambda runs. If Guarded turns the call down,
    // the caller therefore gets exactly that outcome.
    Transaction t;
    t.outcome = Outcome::Refused;
    Guarded([&] { t = m_engine.sendcmd(command, options, Sink()); });
    return t;
}

// The handler runs as one guarded span, so a Send inside it counts as nested and goes through,
// while a click during another operation's wait is refused before its first command. A null button
// is ignored.
void TForm1::OnClick(QAbstractButton* button, std::function<void()> handler) {
    if (!button)
        return;
    connect(button, &QAbstractButton::clicked, this,
            [this, handler = std::move(handler)] { Guarded(handler); });
}

void TForm1::RegisterFontSelector(QComboBox* selector) {
    m_fontSelectors.emplace_back(selector);
    // Panels may register after an image has been loaded. Such a list is filled here, since
    // RefillFonts would not reach it before the next load. Signals are blocked so that filling
    // does not look like a choice by the user.
    if (m_rom.isLoaded) {
        const QSignalBlocker block(selector);
        selector->clear();
        for (const std::string& entry : FontSelectorEntries(m_rom))
            selector->addItem(QString::fromStdString(entry));
        selector->setCurrentIndex(selector->count() > 0 ? 0 : -1);
    }
}

void TForm1::RegisterVisibility(Visible rule, QWidget* control, std::function<void()> onHidden) {
    RegisterVisibility(RuleFor(rule), control, std::move(onHidden));
}

void TForm1::RegisterVisibility(VisibilityPredicate rule, QWidget* control,
                                std::function<void()> onHidden) {
    if (!control || !rule)
        return;
    // The -1 marks a row for a control and not for a tab. The rule is applied to the control right
    // away, but onHidden is left to ApplyVisibility.
    m_visibility.push_back({std::move(rule), control, -1, std::move(onHidden)});
    // Until the first Open the closed-layout state decides (e.g. extended-only tools).
    const bool visible = m_visibility.back().rule(CurrentVisibility());
    control->setVisible(visible);
}

void TForm1::RegisterRole(ShellRole role, QWidget* control) {
    if (!control)
        return;
    switch (role) {
    case ShellRole::TouchButton:
        m_touchButtons.emplace_back(control);
        control->setEnabled(false);
        break;
    case ShellRole::CopyDisplayToScreen:
        m_copyDisplayButtons.emplace_back(control);
        break;
    case ShellRole::ImageButton:
        RegisterVisibility(Visible::Display, control);
        break;
    }
}

void TForm1::RegisterOrientationSelector(std::function<void(int code)> select) {
    if (select)
        m_orientationSelectors.push_back(std::move(select));
}

// Besides repainting, the layout has to run again, because a turned panel can have swapped its
// width and height.
void TForm1::PanelGeometryChanged() {
    if (m_view)
        m_view->PanelChanged();
    RunMagnifyLayout();
}

// ---- Visibility

VisibilityState TForm1::CurrentVisibility() const {
    VisibilityState s;
    // An enabled Close button is what marks the open layout, so SetConnectedLayout has to switch
    // the buttons before it applies visibility. While the window is being built and m_close is
    // still null, the layout counts as closed.
    s.open = m_close && m_close->isEnabled();
    s.extended = m_extended;
    s.caps = m_caps;
    s.deviceClass = m_engine.Link().deviceClass;
    s.deviceType = m_engine.Link().deviceType;
    s.firmwareRevision = m_engine.Link().firmwareRevision;
    s.deviceConnected = m_engine.Link().deviceConnected;
    s.cardStatus = m_status.cardStatusShown;
    return s;
}

// Evaluates the whole table against one snapshot, so the rows cannot disagree about the state.
// onHidden runs on each pass whose rule is false, not just when a control goes from shown to
// hidden, so the callbacks must stand being repeated.
void TForm1::ApplyVisibility() {
    const VisibilityState state = CurrentVisibility();
    for (const VisibilityRow& row : m_visibility) {
        const bool visible = row.rule(state);
        if (row.tab >= 0)
            m_tabs->SetTabVisible(row.tab, visible);
        else if (row.control)
            row.control->setVisible(visible);
        else
            continue;
        if (!visible && row.onHidden)
            row.onHidden();
    }
}

// ---- Connection

QString TForm1::PortEntry() const {
    const int index = m_port->currentIndex();
    const QString text = m_port->currentText();
    // A listed port shows its by-id name beside the device path; Open takes the path.
    if (index >= 0 && m_port->itemText(index) == text) {
        const QVariant device = m_port->itemData(index);
        // An entry added without data, such as kNoDisplay, falls through to its text below.
        if (device.isValid())
            return device.toString();
    }
    return text.trimmed();
}

// Rebuilds the list from the system's ports, the recent ones and the simulation entry. The earlier
// selection or typed text is not restored here, so callers save what they need first and select an
// entry afterwards.
void TForm1::FillPortList() {
    std::vector<std::string> ports = m_listPorts ? m_listPorts() : std::vector<std::string>{};
    std::sort(ports.begin(), ports.end());
    const std::map<std::string, std::string> byId = ReadByIdLinks(m_byIdFolder);
    const QSignalBlocker block(m_port);
    m_portsListed = true;
    m_port->clear();
    for (const std::string& port : ports) {
        const auto link = byId.find(port);
        const std::string text = PortListText(port, link == byId.end() ? "" : link->second);
        m_port->addItem(QString::fromStdString(text), QString::fromStdString(port));
    }
    // Ports opened lately that the system does not list (a pseudo-terminal, a network
    // port, a typed link), newest first; a device path that has gone is left out.
    for (const QString& recent : m_memory.Value("Link/recent").toStringList()) {
        // A name that starts with "/" has to exist in the file system, and a failed check counts
        // as gone. Other names cannot be checked that way and stay. Ports the system has already
        // listed are not added twice.
        const std::string port = recent.toStdString();
        std::error_code ec;
        if (port.empty() || std::find(ports.begin(), ports.end(), port) != ports.end() ||
            (port.front() == '/' && !std::filesystem::exists(port, ec)))
            continue;
        m_port->addItem(recent, recent);
    }
    // Last whatever the names are, so Open can rely on it.
    m_port->addItem(QString::fromUtf8(kNoDisplay.data(), kNoDisplay.size()));
}

void TForm1::AskAboutRecordingOfAnotherClass() {
    const int deviceClass = m_engine.Link().deviceClass;
    // The new class is taken at once and put back if the answer is No. With a recording from class
    // 1 and a module of class 2, Yes clears the recording and leaves 2; No keeps both the
    // recording and 1, so the next class-2 module raises the question again. A negative earlier
    // value means there is nothing to compare.
    const int before = std::exchange(m_recordingClass, deviceClass);
    if (before < 0 || before == deviceClass || m_script.recorded.empty())
        return;
    // The coordinates of a recording are as wide as its module's class had them: one
    // script of two classes would run on neither.
    if (m_prompts.Question("The script being recorded holds commands for device class " +
                           std::to_string(before) + "; this module is of class " +
                           std::to_string(deviceClass) +
                           ". Start a new recording? (No: keep recording onto it)"))
        m_script.ClearRecording();
    else
        m_recordingClass = before;
}

// Offers the bundled image that suits the opened module. The question comes up when neither this
// run nor the settings hold an answer for that module's key; this run's answer comes first.
// Without a settings dialog there is no tool folder to look in, so nothing is offered.
void TForm1::OfferBundledRom() {
    if (!m_settingsDialog)
        return;
    const std::optional<RomOffer> offer =
        BundledRomOffer(m_engine.Link(), m_rom, m_settingsDialog->ToolFolder());
    if (!offer)
        return;
    const std::string name = std::filesystem::path(offer->path).filename().string();
    const std::string module = ModuleKey(m_engine.Link());
    const QString key = "RomOffer/" + QString::fromStdString(module);
    const auto thisRun = m_romAnswers.find(module);
    const QVariant remembered =
        thisRun != m_romAnswers.end() ? QVariant(thisRun->second) : m_memory.Value(key);
    bool yes = false;
    if (remembered.isValid()) {
        yes = remembered.toBool();
        if (yes)
            LogLine("Simulation switched to " + name + " for this module, as answered before");
    } else {
        const std::string current =
            m_rom.isLoaded
                ? std::filesystem::path(m_settingsDialog->FirstRom()).filename().string() +
                      " is for a " + PanelText(PanelOfRom(m_rom)) + " panel"
                : "no ROM image is loaded";
        // The text names both sides of the mismatch: the module's panel, and either the loaded
        // image with its panel or the fact that none is loaded.
        yes = m_prompts.QuestionDefaultNo("This module has a " + PanelText(offer->module) +
                                          " panel; the simulation's " + current +
                                          ". Switch the simulation to the bundled " + name +
                                          "? (The answer is kept for this module.)");
        m_memory.SetValue(key, yes);
        if (yes)
            LogLine("Simulation switched to " + name + " for this module");
    }
    m_romAnswers[module] = yes;
    if (!yes)
        return;
    // As choosing it in Settings would, and in use at once: the module keeps the
    // orientation it was opened in.
    m_settingsDialog->UseRom(offer->path);
    const int orientation = m_engine.Link().orientation;
    // Has to be read before the load, which can change m_rom.isLoaded.
    const bool hadImage = m_rom.isLoaded;
    // A simulation that the failed image turned off comes back with the good one.
    if (LoadRomForOpen() && !hadImage)
        m_engine.Settings().simulate = true;
    m_engine.Link().orientation = orientation;
    // LoadRomForOpen updates the dialog when it fails; after a success, which may have switched
    // the simulation on again, it is done here.
    m_settingsDialog->SyncFromSettings();
}

void TForm1::RememberRecentPort(const std::string& entry) {
    if (entry.empty() || entry == kNoDisplay)
        return;
    QStringList recent = m_memory.Value("Link/recent").toStringList();
    const QString port = QString::fromStdString(entry);
    // Removing the port first keeps it from being listed twice: with A, B, C remembered, opening C
    // gives C, A, B. The list is then cut to eight, dropping the oldest.
    recent.removeAll(port);
    recent.prepend(port);
    while (recent.size() > 8)
        recent.removeLast();
    m_memory.SetValue("Link/recent", recent);
}

void TForm1::ListPortsAtStart() {
    FillPortList();
    // The last entry is kNoDisplay, hence the minus one. With three entries ports is 2 and index 1
    // is selected, the last one before kNoDisplay. PreselectRemembered may then choose another.
    const int ports = m_port->count() - 1;
    m_port->setCurrentIndex(ports > 0 ? ports - 1 : -1);
    if (ports <= 0)
        m_port->setEditText({});
    PreselectRemembered();
}

// Makes sure the real list is there, whichever comes first: the first paint, the box dropping down
// or an Open. Later calls return at once.
void TForm1::EnsurePortList() {
    if (m_portsListed)
        return;
    const QString entry = PortEntry();
    // The box still shows what the constructor put there, so the normal start selection can run.
    if (entry == m_portsPendingEntry) {
        ListPortsAtStart();
        return;
    }
    // Chosen or typed before the list was there: it stays.
    FillPortList();
    SelectPortEntry(entry);
}

void TForm1::ComboBox1DropDown() {
    if (!m_portsListed) {
        EnsurePortList(); // just listed: nothing to refill
        return;
    }
    const int index = m_port->currentIndex();
    const QString text = m_port->currentText();
    // A path typed into the box is not an entry; it survives the refill.
    const bool typed = !text.isEmpty() && (index < 0 || m_port->itemText(index) != text);
    // Refilling loses the selection, so index and text were read above. An index that no longer
    // exists gives way to the last entry: with index 4 selected and three entries left, index 2 is
    // chosen, which is kNoDisplay.
    FillPortList();
    const QSignalBlocker block(m_port);
    if (typed)
        m_port->setEditText(text);
    else if (index >= 0 && index < m_port->count())
        m_port->setCurrentIndex(index);
    else
        m_port->setCurrentIndex(m_port->count() - 1);
}

// Loads the image chosen in the settings, if there is a settings dialog. A success refills the
// font lists. A failure can have turned the simulation off, so the dialog is brought into line
// with the settings. It serves the first Open, a reconnect and the switch to a bundled image.
bool TForm1::LoadRomForOpen() {
    if (!m_settingsDialog)
        return false;
    std::vector<std::string> entries;
    const bool ok = LoadRomForLink(m_engine, m_rom, m_settingsDialog->FirstRom(), entries, Sink());
    if (ok)
        RefillFonts(entries);
    else
        m_settingsDialog->SyncFromSettings();
    return ok;
}

void TForm1::RefillFonts(const std::vector<std::string>& entries) {
    for (const QPointer<QComboBox>& selector : m_fontSelectors) {
        // The QPointer turns null when its selector is deleted, so entries for controls that have
        // gone are passed over.
        if (!selector)
            continue;
        const QSignalBlocker block(selector.data());
        selector->clear();
        for (const std::string& entry : entries)
            selector->addItem(QString::fromStdString(entry));
        selector->setCurrentIndex(selector->count() > 0 ? 0 : -1);
    }
}

// Opens whatever the port box names, at the speed beside it. Its callers run it inside Guarded, so
// other commands are refused while it waits for the module.
void TForm1::Button1Click() {
    BuildTabPages(); // before the link, as at start: Open may reach the panels
    EnsurePortList();
    const std::string entry = PortEntry().toStdString();
    const OpenRequest request{entry, m_speed->currentText().toStdString()};
    const auto progress = [this](int attempt, int attempts) {
        statusBar()->showMessage(QString("Autobaud attempt %1 of %2").arg(attempt).arg(attempts));
    };
    if (entry != kNoDisplay && !entry.empty())
        statusBar()->showMessage("Opening " + QString::fromStdString(entry));
    // The image loader goes along as a callback, so that OpenLink decides when in the sequence it
    // runs.
    const OpenResult result = OpenLink(
        m_engine, m_panel, m_rom, request, [this] { return LoadRomForOpen(); }, Sink(), progress);
    statusBar()->clearMessage();
    if (!result.opened) {
        ClearModuleStatus(); // OpenLink forgot the earlier module
        return;
    }
    // The null status makes ShowOpenedLink query the module itself; ReconnectLostLink passes the
    // status it already has.
    ShowOpenedLink(entry, result.statusLine, nullptr);
}

// Common end of Open and of a reconnect. The order matters: the status sets m_caps, the visibility
// rules read it in SetConnectedLayout, and the first visible tab can be picked after that.
void TForm1::ShowOpenedLink(const std::string& entry, const std::string& statusLine,
                            const StatusResult* status) {
    // A new link: whatever was lost before is not offered again.
    m_lost = {};
    m_reopen->hide();
    m_returnWatch->stop();
    // Looked up while the device is present, because its by-id link disappears with it and
    // ShowLostState needs the name to recognise it again.
    m_openById = m_engine.PortOpen() ? ByIdNameOf(entry, m_byIdFolder) : std::string();
    if (m_engine.PortOpen())
        RememberRecentPort(entry);
    // A simulation that was opened is remembered like a port, so the next start can select it
    // again.
    if (m_engine.PortOpen() || entry == kNoDisplay)
        m_memory.SetLink({QString::fromStdString(entry), QString::fromStdString(m_openById),
                          m_speed->currentText()});
    ShowLinkInStatusBar(entry);
    m_statusLine->setText(QString::fromStdString(statusLine));
    RefreshModemLines();
    if (m_engine.PortOpen()) {
        m_modemWatch->start();
        OfferBundledRom();
    }
    AskAboutRecordingOfAnotherClass();

    if (status)
        ApplyStatus(*status);
    else
        RunQueryStatus();
    SetConnectedLayout(false);
    for (int i = 0; i < m_tabs->Count(); ++i)
        if (m_tabs->IsTabVisible(i)) {
            m_tabs->SetCurrent(i); // the first page the module offers
            break;
        }

    m_settingOrientation = true;
    for (const auto& select : m_orientationSelectors)
        select(m_engine.Link().orientation);
    m_settingOrientation = false;

    if (m_engine.Link().deviceConnected) {
        // Two bytes a pixel, rounded up to whole sectors. A 240 x 320 panel is 153,600 bytes,
        // which in sectors of 512 bytes would be 300; a single byte more would make it 301.
        const long bytes = static_cast<long>(m_engine.Link().width) * m_engine.Link().height * 2;
        constexpr long kSector = static_cast<long>(kSectorBytes);
        const long sectors = bytes > 0 ? (bytes + kSector - 1) / kSector : 0;
        const QString hint =
            QString("%1 Sectors starting at %2 will be overwritten in this operation")
                .arg(sectors)
                .arg(m_engine.Settings().startSector);
        for (const QPointer<QWidget>& button : m_copyDisplayButtons)
            if (button)
                button->setToolTip(hint);
    }
    RunMagnifyLayout();
    RestoreTornOffScreen();
}

void TForm1::RunQueryStatus() {
    ApplyStatus(QueryStatus(m_engine, m_panel, m_extended, m_caps, Sink()));
}

// Takes over a status result, ticks the boxes and shows or hides the screen. It does not evaluate
// the visibility table; its callers do that next, through SetConnectedLayout or ApplyVisibility.
void TForm1::ApplyStatus(const StatusResult& status) {
    m_status = status;
    m_caps = m_status.caps;
    const CardStatus& card = m_status.card;
    // In the order of the StatusBox enum, because the loop pairs values and boxes by index.
    const bool values[] = {card.protectedFat, card.raw,      card.fat,
                           card.usd,          card.v2Images, card.only1stLineIndented};
    for (std::size_t i = 0; i < m_statusBoxes.size(); ++i)
        m_statusBoxes[i]->setChecked(values[i]);
    ShowScreenArea(m_caps.display);
    if (m_view)
        m_view->PanelChanged();
}

void TForm1::ShowScreenArea(bool show) {
    // Kept for RunMagnifyLayout, which would otherwise show the Magnify box again for a module
    // without a display.
    m_displayShown = show;
    // A module without a display has no screen to show, torn off or not: closing the
    // screen window docks the view back, where it is hidden with the rest.
    if (!show && m_tornOff && m_screenWindow)
        m_screenWindow->close();
    m_screenHost->setVisible(show);
    m_magnify->setVisible(show);
    m_saveBmp->setVisible(show);
    m_savePng->setVisible(show);
    // With a screen the log buttons sit at a fixed height and the screen takes the
    // rest; without one the log runs down to its buttons at the bottom.
    QAbstractScrollArea* logArea = m_log->Area();
    if (show) {
        logArea->setMinimumHeight(120);
        // At most 288 pixels, so height beyond that goes to the screen.
        logArea->setMaximumHeight(304 - 8 - 8);
    } else {
        logArea->setMinimumHeight(0);
        logArea->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void TForm1::ResetToggles() {
    const struct {
        const char* name;
        bool down;
    } toggles[] = {{"SpeedButton1", true},
                   {"SpeedButton2", true},
                   {"SpeedButton3", true},
                   {"SpeedButton4", false},
                   {"SpeedButton5", false}};
    for (const auto& toggle : toggles) {
        // Before the panels are built the lookup finds nothing and the toggle is skipped;
        // BuildTabPages calls this again once they exist.
        if (auto* button = findChild<QAbstractButton*>(toggle.name)) {
            const QSignalBlocker block(button);
            button->setChecked(toggle.down);
        }
    }
}

void TForm1::SetTouchButtonsEnabled(bool enabled) {
    for (const QPointer<QWidget>& button : m_touchButtons)
        if (button)
            button->setEnabled(enabled);
}

// Switches between the closed and the open layout. The enabled states of m_open and m_close are
// also the window's record of which one it is in: handlers test m_open and CurrentVisibility reads
// m_close, so both are set before ApplyVisibility.
void TForm1::SetConnectedLayout(bool closed) {
    // The open layout shows the panels, so they have to exist by now; the closed one leaves them
    // to the idle build.
    if (!closed)
        BuildTabPages();
    m_open->setEnabled(closed);
    m_port->setEnabled(closed);
    m_close->setEnabled(!closed);
    ResetToggles();
    ApplyVisibility();
}

void TForm1::Button3Click() {
    CloseLink(m_engine, PortEntry().toStdString(), Sink());
    ShowClosedState();
}

void TForm1::ClearModuleStatus() {
    m_statusLine->clear();
    RefreshModemLines();
    m_status = StatusResult{};
    for (QCheckBox* box : m_statusBoxes)
        box->setChecked(false);
}

void TForm1::ShowClosedState() {
    // The module is forgotten before SetConnectedLayout evaluates the rules, so that they do not
    // go by the data of a link that has closed.
    ForgetModule(m_engine.Link());
    ClearModuleStatus();
    SetTouchButtonsEnabled(false);
    SelectDefaultSpeed();
    m_speed->setEnabled(true);
    SetConnectedLayout(true);
}

void TForm1::SelectDefaultSpeed() {
    const QSignalBlocker block(m_speed);
    m_speed->setCurrentText(QString::fromUtf8(kDefaultSpeed.data(), kDefaultSpeed.size()));
    // m_speedIndex holds the last speed in effect, the one ComboBox5Change goes back to when a
    // change is refused. Whatever sets the list from code has to keep it up to date, as the
    // blocked signal does not.
    m_speedIndex = m_speed->currentIndex();
}

void TForm1::ComboBox5Change() {
    if (m_open->isEnabled()) {
        m_speedIndex = m_speed->currentIndex();
        return; // closed: the entry is for the next Open
    }
    // Stays false if the guard refuses the handler or if ChangeSpeed fails. With entry 3 in use
    // and entry 5 chosen, either case puts the list back to 3.
    bool changed = false;
    if (Guarded([this, &changed] {
            changed = ChangeSpeed(m_engine, m_speed->currentText().toStdString(), Sink());
        }) &&
        changed) {
        m_speedIndex = m_speed->currentIndex();
        ShowLinkInStatusBar(PortEntry().toStdString());
        return;
    }
    // Refused while another command waits, or by a port at a fixed speed: the link still
    // runs at the old speed, and the list has to say so, or choosing the new entry again
    // would send nothing.
    const QSignalBlocker block(m_speed);
    m_speed->setCurrentIndex(m_speedIndex);
}

void TForm1::ShowLinkInStatusBar(const std::string& entry) {
    // The timeout of 0 keeps the text up until another message replaces it.
    statusBar()->showMessage(m_engine.PortOpen() ? "Open: " + QString::fromStdString(entry) +
                                                       " at " + m_speed->currentText()
                                                 : QString::fromStdString(entry),
                             0);
}

void TForm1::Button98Click() {
    m_engine.sendcmd(CommandBytes{'U'}, SendOptions{}, Sink());
}

void TForm1::Button4Click() {
    QueryVersion(m_engine, Sink());
}

void TForm1::Button51Click() {
    m_engine.sendcmd(CommandBytes{'@', 'i'}, SendOptions{}, Sink());
    // The command can change what the card reports, so the status is read again, and tabs,
    // controls and screen layout follow from the new result.
    RunQueryStatus();
    ApplyVisibility();
    RunMagnifyLayout();
}

void TForm1::DeviceLost() {
    // While a handler runs, the guard shows the closed state once it has ended.
    if (m_engine.CheckDeviceLost() && !m_guard.Busy())
        ShowLostState();
}

void TForm1::InputWaiting() {
    // During a transaction the bytes may be the reply it is waiting for, so they are left alone
    // and just noted. Guarded logs what is still there once the handler has ended.
    if (m_guard.Busy() || m_engine.InTransaction()) {
        m_inputWaiting = true;
        return;
    }
    m_engine.LogWaitingInput();
}

void TForm1::RefreshModemLines() {
    const QString text = QString::fromStdString(ModemLinesText(m_engine.ReadModemLines()));
    // The label is touched only when the text differs, so that a periodic call with unchanged
    // lines causes no new layout.
    if (text != m_modemLines->text())
        m_modemLines->setText(text);
    m_modemLines->setVisible(!text.isEmpty());
    // The watch ends itself once the port is closed; ShowOpenedLink starts it again.
    if (!m_engine.PortOpen())
        m_modemWatch->stop();
}

void TForm1::ShowLostState() {
    const QString port = QString::fromStdString(m_engine.Link().portName);
    // Saved before ShowClosedState, which makes the link forget its module and sets the speed box
    // back to the default.
    m_lost = {port, QString::fromStdString(m_openById), m_speed->currentText()};
    ShowClosedState();
    m_reopen->setVisible(!port.isEmpty());
    statusBar()->showMessage("Device lost on " + port + ": closed. Reopen opens it again at " +
                             m_lost.speed);
    // The by-id link goes with the device and comes back with it, under whatever device
    // path the system gives it then.
    if (!m_lost.byId.isEmpty())
        m_returnWatch->start();
    // Waited for once the handler that saw the loss has unwound.
    if (m_memory.ReconnectSeconds() > 0)
        QTimer::singleShot(0, this, [this] { ReconnectLostLink(); });
}

// Waits for a lost device to come back and opens it again without a question. It returns true if
// the device came back, and false if waiting is switched off, the layout is no longer closed, the
// name cannot be waited for, the guard refuses or the time runs out.
bool TForm1::ReconnectLostLink() {
    const int seconds = m_memory.ReconnectSeconds();
    // A plain device path may belong to another device by the time one comes back.
    const QString name = m_lost.byId.isEmpty() ? m_lost.port : m_lost.byId;
    if (seconds <= 0 || name.isEmpty() || !m_open->isEnabled() ||
        (m_lost.byId.isEmpty() && !PortCanComeBack(name.toStdString())))
        return false;
    // A copy, so that the name and speed used after the wait do not depend on m_lost staying
    // unchanged during it.
    const RememberedLink lost = m_lost;
    bool back = false;
    Guarded([&] {
        statusBar()->showMessage("Link dropped on " + name + ": waiting up to " +
                                 QString::number(seconds) +
                                 " s for it to come back (Stop ends the wait)");
        const SessionReconnect r = m_session.Reconnect(
            {name.toStdString(), lost.speed.toStdString()}, [this] { return LoadRomForOpen(); },
            seconds, m_extended, m_caps);
        back = r.wait.back;
        if (!back)
            return;
        // The device path it has now: the list entry, as Reopen would select it.
        QString entry = name;
        // Following the by-id link gives the device path of the moment. If that fails, the by-id
        // name itself is selected.
        std::error_code ec;
        if (!lost.byId.isEmpty())
            if (const auto device = std::filesystem::canonical(lost.byId.toStdString(), ec); !ec)
                entry = QString::fromStdString(device.string());
        FillPortList();
        SelectPortEntry(entry);
        SelectSpeedEntry(lost.speed);
        ShowOpenedLink(entry.toStdString(), r.open.open.statusLine, &r.open.status);
    });
    // Skipped when a link is open by now or no loss is on record, as there would be nothing to
    // reopen.
    if (!back && m_open->isEnabled() && !m_lost.port.isEmpty())
        statusBar()->showMessage("Link not back on " + name + " within " +
                                 QString::number(seconds) +
                                 " s: closed. Reopen opens it again at " + m_lost.speed);
    return back;
}

// Opens the lost device again at its old speed. With a by-id name the present device path is
// looked up; if that fails, the path from before the loss is tried.
void TForm1::ReopenClick() {
    if (m_lost.port.isEmpty() || !m_open->isEnabled())
        return;
    const RememberedLink lost = m_lost;
    QString port = lost.port;
    if (!lost.byId.isEmpty()) {
        std::error_code ec;
        const std::filesystem::path device =
            std::filesystem::canonical(lost.byId.toStdString(), ec);
        if (!ec)
            port = QString::fromStdString(device.string());
    }
    // The list is read anew first, so that a device that returned under another path is found as
    // an entry and not just put in as typed text.
    FillPortList();
    SelectPortEntry(port);
    SelectSpeedEntry(lost.speed);
    Guarded([this] { Button1Click(); });
}

// Called while a lost device is awaited; returns true once it has asked the user. The watch stops
// itself when there is nothing left to wait for or a link is open.
bool TForm1::CheckForReturnedDevice() {
    if (m_lost.byId.isEmpty() || !m_open->isEnabled()) {
        m_returnWatch->stop();
        return false;
    }
    std::error_code ec;
    // While a handler is busy the watch goes on, and a later call looks again.
    if (m_guard.Busy() || !std::filesystem::exists(m_lost.byId.toStdString(), ec))
        return false;
    // Stopped before the question, so that no further tick can ask again while it is on screen.
    m_returnWatch->stop();
    const std::string name = std::filesystem::path(m_lost.byId.toStdString()).filename().string();
    if (m_prompts.Question("The device " + name + " is back. Open it again at " +
                           m_lost.speed.toStdString() + "?"))
        ReopenClick();
    return true;
}

// Selects the entry whose device path or shown text equals port. Without a match the text goes
// into the edit field with no entry selected, and PortEntry then returns it as if it had been
// typed.
void TForm1::SelectPortEntry(const QString& port) {
    const QSignalBlocker block(m_port);
    for (int i = 0; i < m_port->count(); ++i) {
        const QVariant device = m_port->itemData(i);
        if ((device.isValid() && device.toString() == port) || m_port->itemText(i) == port) {
            m_port->setCurrentIndex(i);
            return;
        }
    }
    m_port->setCurrentIndex(-1);
    m_port->setEditText(port);
}

void TForm1::SelectSpeedEntry(const QString& speed) {
    const int index = m_speed->findText(speed);
    // A speed the list does not offer leaves the present choice as it is.
    if (index < 0)
        return;
    const QSignalBlocker block(m_speed);
    m_speed->setCurrentIndex(index);
    m_speedIndex = index;
}

void TForm1::PreselectRemembered() {
    if (!m_memory.Enabled())
        return;
    const RememberedLink last = m_memory.Link();
    if (last.port.isEmpty()) {
        // A first start: simulation works without a module and without a question.
        SelectPortEntry(QString::fromUtf8(kNoDisplay.data(), kNoDisplay.size()));
        return;
    }
    // The stored path is the fallback. The by-id link finds the device even if the system now
    // numbers it differently, say /dev/ttyUSB1 where it was /dev/ttyUSB0.
    QString port = last.port;
    std::error_code ec;
    if (!last.byId.isEmpty()) {
        const std::filesystem::path device =
            std::filesystem::canonical(last.byId.toStdString(), ec);
        if (!ec)
            port = QString::fromStdString(device.string());
    }
    SelectPortEntry(port);
    SelectSpeedEntry(last.speed);
}

// Opens a given port as if it had been selected and Open pressed. It does nothing when a link is
// already open, and an empty speed keeps the one selected.
void TForm1::OpenAtStart(const std::string& port, const std::string& speed) {
    if (!m_open->isEnabled())
        return;
    EnsurePortList();
    SelectPortEntry(QString::fromStdString(port));
    if (!speed.empty())
        SelectSpeedEntry(QString::fromStdString(speed));
    Guarded([this] { Button1Click(); });
}

void TForm1::StopClick() {
    if (!m_guard.Busy())
        return;
    // Ends the wait exactly as Close does, but m_closeAfterWait stays unset, so the link remains
    // open.
    StopForClose();
    statusBar()->showMessage("Stopped: the wait was ended", 4000);
}

// ---- Log and screen

void TForm1::SaveToBmpClick() {
    if (m_panel.Width() == 0 || m_panel.Height() == 0) {
        m_prompts.Message("There is no simulated screen to save yet: open a link first");
        return;
    }
    const auto chosen =
        m_prompts.SaveFile("Save to BMP", FileFilter{"Bitmaps", "*.bmp"}, m_picturesFolder, true);
    if (!chosen)
        return;
    std::filesystem::path path(*chosen);
    // Replaces whatever extension was typed: both "shot" and "shot.png" become "shot.bmp".
    path.replace_extension(".bmp");
    if (const Status written = WriteBmpFile(path.string(), m_panel); !written)
        m_prompts.Message(written.Message());
}

// Fits the simulated screen into its host, after a resize, a new panel size or a click on Magnify.
// MagnifyLayout proposes an area and says whether magnifying fits; the Magnify box then decides
// between a stretched view and one at the raster's own size.
void TForm1::RunMagnifyLayout() {
    if (m_tornOff) {
        // The screen window sizes the view itself, to the raster's current size.
        if (m_screenWindow)
            m_screenWindow->FollowRaster(m_panel.Width(), m_panel.Height());
        return;
    }
    const int wr = m_panel.Width();
    const int hr = m_panel.Height();
    const MagnifyLayoutResult layout =
        MagnifyLayout(wr, hr, m_screenHost->width(), m_screenHost->height());
    int areaWidth = layout.areaWidth;
    int areaHeight = layout.areaHeight;
    // Read from the settings on each pass, so a changed choice takes effect with the next layout.
    m_view->SetWholeZoom(m_memory.WholeZoom());
    if (layout.fits && m_magnify->isChecked() && m_view->WholeZoomOn()) {
        // The user's whole-number zoom: the area shrinks to the zoomed raster, no panel
        // pixel wider than its neighbour.
        const int zoom = WholeZoom(wr, hr, areaWidth, areaHeight);
        // At zoom 2 a 240 x 320 raster gets an area of 480 x 640, even where 500 x 700 was
        // available.
        areaWidth = wr * zoom;
        areaHeight = hr * zoom;
    }
    m_screenArea->setGeometry(0, 0, areaWidth, areaHeight);
    // With no raster yet, the Magnify box is left as it is.
    if (wr > 0) {
        if (!layout.fits) {
            // Stays unchecked when the window grows again; the user checks it.
            m_magnify->setChecked(false);
            m_magnify->setVisible(false);
        } else {
            m_magnify->setVisible(m_displayShown);
        }
    }
    // Read after the block above, which may just have unchecked the box.
    const bool stretched = m_magnify->isChecked();
    m_view->SetStretched(stretched);
    m_screenArea->setWidgetResizable(stretched);
    // Unstretched, the view takes the raster's own size and the area scrolls if that is larger.
    // The minimum of 1 keeps the view from having no size while there is no raster.
    if (!stretched)
        m_view->resize(std::max(wr, 1), std::max(hr, 1));
    else
        m_view->resize(m_screenArea->viewport()->size());
}

void TForm1::TearOff(std::optional<QPoint> at) {
    // Dragging a view that is already torn off ends up here too and is ignored. So is a drag with
    // no screen window to take the view, or with no raster to show.
    if (m_tornOff || !m_screenWindow || m_panel.Width() == 0)
        return;
    m_tornOff = true;
    // takeWidget gives up the view without deleting it. The scroll area would otherwise still own
    // a widget that is moving to another window.
    m_screenArea->takeWidget();
    m_screenWindow->TakeView(m_view, m_panel.Width(), m_panel.Height(), at);
}

void TForm1::DockBack(ScreenView* view) {
    // Cleared first, or RunMagnifyLayout below would still leave the sizing to the screen window.
    m_tornOff = false;
    m_screenArea->setWidget(view);
    // Moving a widget to a new parent hides it, so it has to be shown again.
    view->show();
    RunMagnifyLayout();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The zero timer lets this paint finish before the ports are listed. Several paints may queue
    // several calls; EnsurePortList does the work once.
    if (watched == this && event->type() == QEvent::Paint && !m_portsListed)
        QTimer::singleShot(0, this, [this] { EnsurePortList(); });
    if (watched == this && event->type() == QEvent::Paint && !m_idleBuildArmed) {
        // Set at the first paint, so that later paints do not start a second chain of idle builds.
        m_idleBuildArmed = true;
        QTimer::singleShot(kPanelsAfterFirstPaintMs, this, [this] { BuildTabPagesWhileIdle(); });
    }
    if (watched == m_screenHost && event->type() == QEvent::Resize) {
        RunMagnifyLayout();
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Before the field puts its last value back.
        const auto* field = qobject_cast<QSpinBox*>(watched);
        if (field && field->window() == this)
            if (const auto note = OutOfRangeNote(*field))
                statusBar()->showMessage(*note, 8000);
    }
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            // Three log lines per notch; a turn towards the user moves down.
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Fine wheels report less than a notch at a time, so the rest is carried over. Three
            // steps of 50 add up to 150: one notch of 120, and 30 kept. Division rounds towards
            // zero, so -150 gives -1 and keeps -30.
            m_wheelRemainder += wheel->angleDelta().y();
            const int notches = m_wheelRemainder / 120;
            m_wheelRemainder -= notches * 120;
            if (notches != 0)
                m_log->ScrollLines(-3 * notches);
            // The event stops here wherever in this window the pointer is, so turning the wheel
            // over a number field or a list does not change its value. Other windows keep their
            // own wheel handling.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace q7::ui
