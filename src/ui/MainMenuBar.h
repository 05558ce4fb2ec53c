#pragma once
// The main window's menu bar: File, Settings and Help. Each entry calls what the
// window gives it; "Show Log Times" follows the log's "Times" box both ways.

#include <QMenuBar>

#include <functional>

class QCheckBox;

namespace q7::ui {

struct MenuActions {
    std::function<void()> saveLog;
    std::function<void()> saveScreen;
    std::function<void()> quit;
    std::function<void()> settings;
    std::function<void()> manual;
    std::function<void()> about;
    QCheckBox* logTimes = nullptr;
    // "Log to File": checked at start as given; the window keeps the check mark right
    // (a failed write turns it off) through the action's object name.
    std::function<void(bool)> logToFile;
    bool logToFileOn = false;
    // "Whole-Number Zoom": checked at start as given, then toggled by the user.
    std::function<void(bool)> wholeZoom;
    bool wholeZoomOn = false;
    // "Reconnect a Lost Link": the wait chosen so far and where a new choice goes.
    int reconnectSeconds = 0;
    std::function<void(int seconds)> setReconnect;
};

// The waits "Reconnect a Lost Link" offers, in seconds (0: offer Reopen at once).
inline constexpr int kReconnectChoices[] = {0, 10, 30, 60, 300};

class MainMenuBar : public QMenuBar {
    Q_OBJECT
  public:
    explicit MainMenuBar(const MenuActions& actions, QWidget* parent = nullptr);
};

// The keys for the buttons used most, on `window`: each asks `click` to press the
// button of that object name (which presses it only where the user could).
void AddButtonShortcuts(QWidget* window, const std::function<void(const char*)>& click);

} // namespace q7::ui
