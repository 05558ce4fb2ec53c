#pragma once
// The main window: connection controls, the tabbed command panels, the log, the
// card status and the simulated screen. It owns the one engine, ROM image and panel.

#include "connection/PortNames.h"
#include "connection/QueryStatus.h"
#include "connection/Session.h"
#include "link/Engine.h"
#include "link/PacedEventPump.h"
#include "script/ScriptBuffer.h"
#include "sim/CommandSimulator.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"
#include "sim/ToneGenerator.h"
#include "ui/BusyGuard.h"
#include "ui/PanelContext.h"
#include "ui/WindowMemory.h"
#include "ui/WindowPrompts.h"

#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QVBoxLayout;

namespace q7::ui {

class HexSendBox;
class ConnectionBar;
class LogColumn;
class LogList;
class PortComboBox;
class MultiRowTabs;
class ScreenView;
class TForm2;
class TForm3;
class TForm4;

// The services the window is built on: the real ones in the application, fakes in
// the tests.
struct WindowPlatform {
    SerialPort& port;
    EventPump& pump;
    Clock& clock;
    Prompts& prompts;
    NumberFormat& numbers;
    ToneGenerator& tone;
    // The system's serial ports, full device paths.
    std::function<std::vector<std::string>()> listPorts;
    // The executable's folder, ending in a separator.
    std::string toolFolder;
    // Where the system keeps stable links to serial devices.
    std::string byIdFolder = kSerialByIdFolder;
    // The user's configuration folder (ending in a separator) for the last port and
    // speed; empty: nothing is remembered and the port list starts as it always did.
    std::string configFolder = {};
    // Lists the system's ports only once the window has first been painted (the
    // system's enumeration is slow): until then the list holds "No Display" alone, and
    // whatever needs the list (Open, the drop-down, a port given at start) fills it first.
    bool portsAfterFirstPaint = false;
};

// The picture as PNG, written whole (a temporary file renamed into place).
Status WritePngFile(const std::string& path, const QImage& image);

class TForm1 final : public QMainWindow, public PanelContext {
    Q_OBJECT
  public:
    TForm1(const WindowPlatform& platform, bool extended, QWidget* parent = nullptr);
    ~TForm1() override;

    // The other windows exist after this one; the window uses them only once they
    // are attached.
    void SetSettingsDialog(TForm2* settings) { m_settingsDialog = settings; }
    void SetScreenWindow(TForm4* screenWindow);
    // Without one attached, the window makes its own on first use.
    void SetImageSetDialog(TForm3* dialog);

    // PanelSender
    Engine& GetEngine() override { return m_engine; }
    SimPanel& Panel() override { return m_panel; }
    Prompts& GetPrompts() override { return m_prompts; }
    SimSettings& Settings() override { return m_engine.Settings(); }
    CommandSimulator& Simulator() override { return *m_simulator; }
    ScriptBuffer& Script() override { return m_script; }
    std::string PicturesFolder() const override { return m_picturesFolder; }
    std::string ScriptFolder() const override { return m_scriptFolder; }
    std::optional<Picture> ChooseImageSetImage(const std::string& vxiPath) override;
    void LogLine(std::string_view text) override;
    void RewriteLastLogLine(std::string_view text) override;
    Transaction Send(const CommandBytes& command, const SendOptions& options = {}) override;
    void OnClick(QAbstractButton* button, std::function<void()> handler) override;
    int DeviceClass() override { return m_engine.Link().deviceClass; }

    // PanelShell
    QWidget* Window() override { return this; }
    void RegisterFontSelector(QComboBox* selector) override;
    void RegisterVisibility(Visible rule, QWidget* control,
                            std::function<void()> onHidden = {}) override;
    void RegisterVisibility(VisibilityPredicate rule, QWidget* control,
                            std::function<void()> onHidden = {}) override;
    void RegisterRole(ShellRole role, QWidget* control) override;
    QWidget* CreateShellGroup(ShellGroup group, QWidget* parent) override;
    void RegisterOrientationSelector(std::function<void(int code)> select) override;
    bool OrientationBeingSet() const override { return m_settingOrientation; }
    void PanelGeometryChanged() override;

    RomImage& Rom() { return m_rom; }
    // Runs a handler under the window's busy rule (ui/BusyGuard.h): a refused one gets a
    // log line and false.
    bool Guarded(const std::function<void()>& handler);

    // Handlers.
    void FillPortList();
    // The list and its selection as at start, if the system's ports are not listed yet.
    void EnsurePortList();
    void ComboBox1DropDown();
    void Button1Click(); // Open
    void Button3Click(); // Close
    void ComboBox5Change();
    void SetConnectedLayout(bool closed);
    void Button98Click(); // Autobaud
    void Button4Click();  // Query Version
    void Button51Click(); // Init uSD
    void SaveToBmpClick();
    void RunMagnifyLayout();
    // at: where the view was dropped (the window opens there).
    void TearOff(std::optional<QPoint> at = std::nullopt);
    // A device vanished under the open port while the window was idle.
    void DeviceLost();
    // The port has input nobody read: logged now when the window is idle, else once
    // the running handler has ended.
    void InputWaiting();
    // The modem line states in the status bar, and the watch that keeps them current
    // while a port is open (nothing for a port that cannot report them).
    void RefreshModemLines();
    // Ends the wait in progress as if it had timed out and pauses a running script
    // (the "Stop" button of the status bar, Escape).
    void StopClick();
    // After a lost device: opens the same port at the same speed.
    void ReopenClick();
    // After a lost link that can come back (a network port, a by-id or other linked
    // name), with "Reconnect a Lost Link" set: waits for it and opens it again as Open
    // does. True when it is back; otherwise Reopen is offered as before.
    bool ReconnectLostLink();
    // The by-id link of a lost device is back: asks whether to reopen it. True when it
    // was back (whatever the answer).
    bool CheckForReturnedDevice();
    // The port and speed of the command line; opens at once.
    void OpenAtStart(const std::string& port, const std::string& speed);
    void SaveScreenClick();
    void ShowManual();
    void ShowAbout();

    // The command panels are built when first needed: at the first Open (they are hidden
    // until then), at a lookup of a control by name, or else in idle time soon after the
    // window first painted.
    void BuildTabPages();
    bool TabPagesBuilt() const { return m_tabPagesBuilt; }
    // A control of the window by object name, whatever has been built yet.
    template <typename T> T* Control(const QString& name) {
        BuildTabPages();
        return findChild<T*>(name);
    }

    LogList* Log() const { return m_log; }
    ScreenView* View() const { return m_view; }
    MultiRowTabs* Tabs() const { return m_tabs; }
    VisibilityState CurrentVisibility() const;
    HexSendBox* HexBox() const { return m_hexBox; }
    // The port entry Open uses: the device path of a listed port, or the typed text.
    QString PortEntry() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing while a command waits or a script runs stops them at once, closes the port
    // and ends the program; nothing more is sent.
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildWindow();
    void BuildConnectionBar(QVBoxLayout* column);
    void BuildDeviceStatus(QVBoxLayout* column);
    // The closed layout's instructions and picture.
    void BuildInstructions(QVBoxLayout* column);
    void BuildLogColumn();
    // The tab pages, empty; BuildTabPages fills them.
    void BuildTabs();
    void BuildTabPage(std::size_t index);
    void BuildTabPagesWhileIdle();
    void ApplyVisibility();
    void RunQueryStatus();
    // Shows the flags and card status of a status query already made.
    void ApplyStatus(const StatusResult& status);
    // What Open shows once a link is up: the port remembered, the status line, the
    // status query (run here when `status` is null), the open layout.
    void ShowOpenedLink(const std::string& entry, const std::string& statusLine,
                        const StatusResult* status);
    void ShowScreenArea(bool show);
    void ResetToggles();
    void SelectDefaultSpeed();
    // The open link (port and speed) as the status bar's standing message.
    void ShowLinkInStatusBar(const std::string& entry);
    void SetTouchButtonsEnabled(bool enabled);
    // No module: an empty status line and unticked "Device Status" boxes.
    void ClearModuleStatus();
    // What Close leaves (the port already closed): no module, the closed layout; the
    // simulated panel keeps its picture.
    void ShowClosedState();
    void RefillFonts(const std::vector<std::string>& entries);
    bool LoadRomForOpen();
    // Ends the wait in progress and stops a running script before its next command.
    void StopForClose();
    void DockBack(ScreenView* view);
    void BuildMenus();
    void BuildStatusBar();
    // Closed state after a lost device, with Reopen and a watch for its return.
    void ShowLostState();
    // Selects the list entry of `port` (a device path), else types it.
    void SelectPortEntry(const QString& port);
    void SelectSpeedEntry(const QString& speed);
    void PreselectRemembered();
    // After an Open: a recording made on a module of another device class is started
    // anew, or kept, as the user answers.
    void AskAboutRecordingOfAnotherClass();
    // After an Open on a port: a module whose panel the simulation's ROM image is not
    // for, with a bundled image for its panel, is offered that image once; the answer
    // is remembered per module and given again at its next Open.
    void OfferBundledRom();
    // Keeps an opened port for the port box's list (the last eight).
    void RememberRecentPort(const std::string& entry);
    // The window's size and place, the splitter and the torn-off screen, kept between
    // runs (ui/TForm1Place.cpp); the screen tears off again at the first Open.
    void SaveWindowPlace();
    void RestoreWindowPlace();
    void RestoreTornOffScreen();
    void ListPortsAtStart();
    void ClickIfAvailable(const char* objectName);

    struct VisibilityRow {
        VisibilityPredicate rule;
        QPointer<QWidget> control;
        int tab = -1;
        std::function<void()> onHidden;
    };

    PacedEventPump m_framePump;
    BusyGuard m_guard;
    WindowPrompts m_windowPrompts;
    Prompts& m_prompts;
    ToneGenerator& m_tone;
    std::function<std::vector<std::string>()> m_listPorts;
    // The core, composed in one place; the names below are its parts.
    Session m_session;
    Engine& m_engine;
    ScriptBuffer& m_script;
    RomImage& m_rom;
    SimPanel& m_panel;
    CommandSimulator* m_simulator;
    const bool m_extended;
    std::string m_toolFolder;
    std::string m_picturesFolder;
    std::string m_scriptFolder;

    bool m_closeAfterWait = false; // "Close" pressed while a command waited
    bool m_settingOrientation = false;
    bool m_displayShown = false;
    bool m_tornOff = false;
    bool m_stopBeforeDialog = false; // "Stop" as it was when a file dialog opened
    int m_recordingClass = -1;       // the device class the recording was made on
    bool m_tearOffPending = false;   // the screen was torn off when the window last closed
    int m_wheelRemainder = 0;
    int m_speedIndex = -1; // the entry the link runs at (or the next Open will)
    bool m_portsListed = false;
    // The port box's entry before the system's ports were listed, to tell whether the
    // user changed it meanwhile.
    QString m_portsPendingEntry;
    DeviceCapabilities m_caps;
    StatusResult m_status;
    // This run's answers to the ROM image offer, by module (kept also when nothing
    // can be remembered between runs).
    std::map<std::string, bool> m_romAnswers;

    std::string m_byIdFolder;
    WindowMemory m_memory;
    // The link that was lost, for Reopen; empty port when none was.
    RememberedLink m_lost;
    // The open port's by-id link, taken while it exists: it goes with the device.
    std::string m_openById;

    TForm2* m_settingsDialog = nullptr;
    TForm4* m_screenWindow = nullptr;
    QPointer<TForm3> m_imageSetDialog;

    std::vector<VisibilityRow> m_visibility;
    std::vector<QPointer<QComboBox>> m_fontSelectors;
    std::vector<QPointer<QWidget>> m_touchButtons;
    std::vector<QPointer<QWidget>> m_copyDisplayButtons;
    std::vector<std::function<void(int)>> m_orientationSelectors;
    std::array<QWidget*, 4> m_shellGroups{};
    std::vector<QWidget*> m_pages; // the tab pages, in the order of kTabs
    std::vector<bool> m_pageBuilt;
    bool m_tabPagesBuilt = false; // every page, and what the window adds to them
    bool m_idleBuildArmed = false;

    PortComboBox* m_port = nullptr;
    QComboBox* m_speed = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_version = nullptr;
    QGroupBox* m_commsGroup = nullptr;
    QGroupBox* m_deviceStatus = nullptr;
    std::array<QCheckBox*, 6> m_statusBoxes{};
    MultiRowTabs* m_tabs = nullptr;
    LogColumn* m_logColumn = nullptr;
    LogList* m_log = nullptr;
    QCheckBox* m_magnify = nullptr;
    QPushButton* m_saveBmp = nullptr;
    QWidget* m_screenHost = nullptr;
    QScrollArea* m_screenArea = nullptr;
    ScreenView* m_view = nullptr;
    QPushButton* m_reopen = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_savePng = nullptr;
    QCheckBox* m_logTimes = nullptr;
    QSplitter* m_splitter = nullptr;
    HexSendBox* m_hexBox = nullptr;
    QTimer* m_returnWatch = nullptr;
    QLabel* m_modemLines = nullptr;
    QTimer* m_modemWatch = nullptr;
    bool m_inputWaiting = false; // noticed while a handler ran
};

} // namespace q7::ui
