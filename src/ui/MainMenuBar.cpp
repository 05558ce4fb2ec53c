/*
 * Builds the main window's menus and its button shortcuts out of callbacks that the window
 * supplies. The entries hold no logic of their own: a click runs the callback, and checkable
 * entries pass on their new state. Optional entries are left out when their callback or check box
 * is not given. Object names are set throughout, so that the window can find an entry again after
 * construction.
 */
#include "ui/MainMenuBar.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QKeySequence>
#include <QShortcut>

namespace q7::ui {

// `actions` is read during construction only, because the connections keep copies of the
// callbacks. The log box is kept as a bare pointer, so it must still exist when its entry is
// clicked. The callbacks for saving, quitting, settings, manual and about are connected unchecked
// and have to be set: calling an empty std::function throws.
MainMenuBar::MainMenuBar(const MenuActions& actions, QWidget* parent) : QMenuBar(parent) {
    setObjectName("MenuBar");
    const auto action = [this](QMenu* menu, const char* name, const QString& text,
                               const QKeySequence& keys, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        // triggered carries the check state; a slot without parameters is accepted too and simply
        // does not get it.
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    QMenu* file = addMenu("&File");
    file->setObjectName("MenuFile");
    action(file, "ActionSaveLog", "Save &Log...", QKeySequence("Ctrl+Shift+L"), actions.saveLog);
    action(file, "ActionSaveScreen", "Save &Screen...", QKeySequence("Ctrl+Shift+S"),
           actions.saveScreen);
    file->addSeparator();
    action(file, "ActionQuit", "&Quit", QKeySequence::Quit, actions.quit);

    QMenu* settings = addMenu("&Settings");
    settings->setObjectName("MenuSettings");
    action(settings, "ActionSettings", "&Settings...", QKeySequence(), actions.settings);
    if (QCheckBox* logTimes = actions.logTimes) {
        QAction* times = action(settings, "ActionLogTimes", "Show Log &Times", QKeySequence(),
                                [logTimes](bool on) { logTimes->setChecked(on); });
        times->setCheckable(true);
        times->setChecked(logTimes->isChecked());
        // The two directions cannot chase each other: setChecked() on an action does not emit
        // triggered, and the box emits toggled only when its state really changes.
        connect(logTimes, &QCheckBox::toggled, times, &QAction::setChecked);
    }
    if (actions.logToFile) {
        QAction* toFile = action(settings, "ActionLogToFile", "Log to &File...", QKeySequence(),
                                 actions.logToFile);
        toFile->setCheckable(true);
        // Setting the mark in code does not emit triggered, so showing the starting state does not
        // run the callback. On a click the mark flips first, and the callback gets the new state.
        toFile->setChecked(actions.logToFileOn);
        toFile->setToolTip("Write every log line to a file as it is logged, so a crash or a "
                           "long run keeps its record");
    }
    if (actions.wholeZoom) {
        QAction* zoom = action(settings, "ActionWholeZoom", "&Whole-Number Zoom", QKeySequence(),
                               actions.wholeZoom);
        zoom->setCheckable(true);
        zoom->setChecked(actions.wholeZoomOn);
        zoom->setToolTip("Magnify the screen by whole factors only, so every panel pixel "
                         "is the same size");
    }
    if (actions.setReconnect) {
        // A network port or a by-id name that drops is opened again by itself when it
        // comes back within the wait; after it, Reopen is offered as without a wait.
        QMenu* reconnect = settings->addMenu("&Reconnect a Lost Link");
        reconnect->setObjectName("MenuReconnect");
        // The group is exclusive by default, so picking one wait unchecks the former. A starting
        // value that is not among the choices leaves all of them unchecked.
        auto* group = new QActionGroup(reconnect);
        for (const int seconds : kReconnectChoices) {
            // 0 gives the "Off" text, 30 gives "Within 30 s" and 300 gives "Within 5 min". Minutes
            // come from whole division, so a new choice of 60 or more should be a multiple of 60.
            const QString text = seconds == 0   ? QString("&Off: offer Reopen")
                                 : seconds < 60 ? QString("Within %1 s").arg(seconds)
                                                : QString("Within %1 min").arg(seconds / 60);
            QAction* a = reconnect->addAction(text);
            a->setObjectName(QString("ActionReconnect%1").arg(seconds));
            a->setCheckable(true);
            a->setChecked(seconds == actions.reconnectSeconds);
            group->addAction(a);
            connect(a, &QAction::triggered, this,
                    [set = actions.setReconnect, seconds] { set(seconds); });
        }
    }

    QMenu* help = addMenu("&Help");
    help->setObjectName("MenuHelp");
    action(help, "ActionManual", "User &Manual", QKeySequence::HelpContents, actions.manual);
    action(help, "ActionAbout", "&About Q7 Trellon", QKeySequence(), actions.about);
}

void AddButtonShortcuts(QWidget* window, const std::function<void(const char*)>& click) {
    // None of them holds Ctrl for a button that sends: a command sent while Ctrl is down
    // goes out with the Ctrl bit set.
    const struct {
        const char* name;
        const char* keys;
        const char* button;
    } keys[] = {
        {"ShortcutOpen", "F2", "Button1"},          {"ShortcutClose", "Shift+F2", "Button3"},
        {"ShortcutClearLog", "Ctrl+L", "ClearLog"}, {"ShortcutSaveScript", "Ctrl+S", "Button18"},
        {"ShortcutRun", "F5", "Button95"},          {"ShortcutStep", "F10", "Button29"},
        {"ShortcutPause", "F6", "Button31"}};
    for (const auto& key : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key.keys), window);
        shortcut->setObjectName(key.name);
        shortcut->setContext(Qt::WindowShortcut);
        // Captured by value along with `click`, since the table and the reference are gone once
        // this function returns; the string literal itself lasts as long as the program.
        const char* button = key.button;
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [click, button] { click(button); });
    }
}

} // namespace q7::ui
