#pragma once
// The log: a list that grows inside its scroll area, one line per transaction, the
// newest line scrolled into view. Only the lines in view are painted, so a long log
// costs the same per line as a short one.

#include "link/LogModel.h"

#include <QScrollArea>
#include <QWidget>

namespace q7::ui {

class LogList : public QWidget {
    Q_OBJECT
  public:
    explicit LogList(QWidget* parent = nullptr);

    // Appends, grows the list to (lines + 1) x line height + 4 and to the widest
    // line, and scrolls the area to the end.
    void LogLine(std::string_view text);
    // Replaces the newest line in place (a progress line); appends to an empty log.
    void RewriteLastLine(std::string_view text);
    void ClearLog();
    // Every line followed by CR LF.
    QString CopyText() const;

    const LogModel& Model() const { return m_model; }
    int LineHeight() const { return m_lineHeight; }
    // The scroll area the list sits in (created with it).
    QScrollArea* Area() const { return m_area; }
    // Moves the view by whole lines (positive: towards the end).
    void ScrollLines(int lines);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Resize();

    LogModel m_model;
    QScrollArea* m_area = nullptr;
    int m_lineHeight = 16;
};

} // namespace q7::ui
