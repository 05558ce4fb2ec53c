#pragma once
// The window's right-hand column: the log with its search, times and buttons, and
// below it the simulated screen with its own buttons. The log's actions are the
// column's (they work at any time, also while a command waits); saving the screen,
// the magnify layout and tearing the screen off are the window's.

#include "link/LogModel.h"
#include "link/Services.h"
#include "sim/SimPanel.h"

#include <QString>
#include <QWidget>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace q7::ui {

class LogList;
class ScreenView;
class WindowMemory;

class LogColumn : public QWidget {
    Q_OBJECT
  public:
    // saveFolder: where "Save Log..." starts, ending in a separator. memory keeps
    // whether the log shows times.
    LogColumn(SimPanel& panel, Prompts& prompts, WindowMemory& memory, std::string saveFolder,
              QWidget* parent = nullptr);

    LogList* Log() const { return m_log; }
    // Where the column's own lines go (the window's log, with its clock); unset: the
    // list directly.
    void SetLogSink(LogSink sink) { m_logSink = std::move(sink); }
    QCheckBox* Times() const { return m_times; }
    QCheckBox* Magnify() const { return m_magnify; }
    QPushButton* SaveBmpButton() const { return m_saveBmp; }
    QPushButton* SavePngButton() const { return m_savePng; }
    // The screen view's place; the window lays the view out when it is resized.
    QWidget* ScreenHost() const { return m_screenHost; }
    QScrollArea* ScreenArea() const { return m_screenArea; }
    // The view made with the column (the window moves it out and back when torn off).
    ScreenView* View() const { return m_view; }

    // "Save Log...": text, or CSV when the name ends in .csv.
    void SaveLog();
    // "Log to File": on asks for the file (added to, never replaced) and writes every
    // line from then on; off stops. Both are remembered.
    void SetLogToFile(bool on);
    // At start: goes on writing to the file of the last run when it was on.
    void RestoreLogToFile();
    bool LogToFile() const;

  signals:
    // A short note for the window's status bar, shown for `ms` milliseconds.
    void statusMessage(const QString& text, int ms);
    // "Log to File" went on or off (also when a write failed).
    void logToFileChanged(bool on);

  private:
    void BuildLogRows(QVBoxLayout* column);
    void BuildScreenRows(QVBoxLayout* column, SimPanel& panel);
    // Starts writing to path; false (and said why) when it cannot be opened.
    bool StartLogFile(const std::string& path, bool chosenNow);
    void LogFileFailed(const QString& message);

    void Log(const QString& text);

    Prompts& m_prompts;
    WindowMemory& m_memory;
    LogSink m_logSink;
    std::string m_saveFolder;
    LogList* m_log = nullptr;
    QLineEdit* m_search = nullptr;
    QCheckBox* m_times = nullptr;
    QCheckBox* m_magnify = nullptr;
    QPushButton* m_saveBmp = nullptr;
    QPushButton* m_savePng = nullptr;
    QWidget* m_screenHost = nullptr;
    QScrollArea* m_screenArea = nullptr;
    ScreenView* m_view = nullptr;
};

} // namespace q7::ui
