#pragma once
// The log: one line per transaction in a scrolling list, the newest line scrolled into
// view. The list is virtual: it scrolls by whole lines and paints only the lines in
// view, so no widget grows with the log (a widget stops at 16 777 215 pixels, about a
// million lines) and a line costs the same in a long log as in a short one.
//
// Appending is cheap and shows at the next frame: a script that logs thousands of
// lines a second updates the scroll bars and repaints 60 times a second, not once a
// line. The view follows the end while it is at the end; scrolled up, it stays where the
// user put it until they scroll back down. One line can be selected (click, arrow keys)
// and copied (Ctrl+C, the context menu).

#include "link/LiveLogFile.h"
#include "link/LogModel.h"

#include <QAbstractScrollArea>

#include <array>
#include <optional>

namespace q7::ui {

class FrameThrottle;

class LogList : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit LogList(QWidget* parent = nullptr);

    // Appends; at the next frame the scroll range takes the new line count and the
    // widest line, and the view scrolls to the end.
    void LogLine(std::string_view text, std::uint32_t msOfDay = 0,
                 const LineFields* fields = nullptr);
    // Replaces the newest line in place (a progress line); appends to an empty log.
    void RewriteLastLine(std::string_view text, std::uint32_t msOfDay = 0,
                         const LineFields* fields = nullptr);
    void ClearLog();
    // Every line followed by CR LF.
    QString CopyText() const;

    const LogModel& Model() const { return m_model; }
    // The newest lines stay in memory, some 2 MiB of text (tens of thousands of lines);
    // older ones live in a temporary file and are read back when shown, searched or
    // saved.
    static constexpr std::size_t kBlocksInMemory = 8;
    int LineHeight() const { return m_lineHeight; }
    // The list is its own scroll area; the vertical bar counts lines, the horizontal
    // one pixels.
    QAbstractScrollArea* Area() { return this; }
    // Moves the view by whole lines (positive: towards the end).
    void ScrollLines(int lines);
    // The index of the line drawn at a point of the viewport; -1 where there is none.
    long long LineAt(QPoint viewportPoint) const;
    // Brings the scroll bars and the view up to date now instead of at the next frame.
    void ShowPending();

    // From now on every line also goes to `file` as it is logged, as shown (with its
    // time when times are shown); nullopt: to no file. A write that fails ends it:
    // liveFileFailed says why, once, and the log in memory goes on as before.
    void SetLiveFile(std::optional<LiveLogFile> file);
    const LiveLogFile* LiveFile() const { return m_liveFile ? &*m_liveFile : nullptr; }

    // "hh:mm:ss.zzz " in front of each line.
    void SetShowTimes(bool show);
    bool ShowTimes() const { return m_showTimes; }
    // Whether new lines scroll the view to the end.
    bool Following() const { return m_follow; }
    // -1: none. Selecting scrolls the line into view.
    long long SelectedLine() const { return m_selected; }
    void SelectLine(long long line);
    // The selected line as shown (with its time when times are shown); empty when none.
    QString SelectedText() const;
    void CopySelected() const;
    // Selects the next line after the selection (before it, backwards) that holds
    // `text`, ignoring case, wrapping around; false when no line does.
    bool Find(const QString& text, bool forward = true);

  signals:
    void liveFileFailed(const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void FontChanged();
    int Measure(std::string_view text) const;
    // Lines that fit the viewport whole (at least one).
    int RowsInView() const;
    void UpdateRanges();
    void Frame();
    // Scroll bar changes the list makes itself; the user's own decide the follow mode.
    void SetScroll(int value);
    void ScrollToEnd();
    QString ShownText(std::size_t line) const;
    int TimeWidth() const;
    void WriteLive(std::string_view text, std::uint32_t msOfDay, bool rewrite);

    LogModel m_model;
    std::optional<LiveLogFile> m_liveFile;
    FrameThrottle* m_frame = nullptr;
    int m_lineHeight = 16;
    int m_ascent = 12;
    bool m_follow = true;
    bool m_ownScroll = false;
    bool m_showTimes = false;
    long long m_selected = -1;
    // Advance of each ASCII character in the log font, in pixels.
    std::array<double, 128> m_advance{};
};

} // namespace q7::ui
