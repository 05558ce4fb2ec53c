#pragma once
// The window's right-hand column: the log with its search, times and buttons, and
// below it the simulated screen with its own buttons. The log's actions are the
// column's (they work at any time, also while a command waits); saving the screen,
// the magnify layout and tearing the screen off are the window's.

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

  signals:
    // A short note for the window's status bar, shown for `ms` milliseconds.
    void statusMessage(const QString& text, int ms);

  private:
    void BuildLogRows(QVBoxLayout* column);
    void BuildScreenRows(QVBoxLayout* column, SimPanel& panel);

    Prompts& m_prompts;
    WindowMemory& m_memory;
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
