#pragma once
// Tabbed pages whose tabs wrap onto several rows instead of scrolling, so all
// fourteen captions stay readable in the window's width.

#include <QButtonGroup>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

#include <vector>

namespace q7::ui {

class MultiRowTabs : public QWidget {
    Q_OBJECT
  public:
    explicit MultiRowTabs(QWidget* parent = nullptr);

    // Returns the index of the new page.
    int AddPage(QWidget* page, const QString& caption);
    int Count() const { return static_cast<int>(m_pages.size()); }
    QWidget* Page(int index) const { return m_pages[static_cast<std::size_t>(index)]; }
    QToolButton* Tab(int index) const { return m_tabs[static_cast<std::size_t>(index)]; }
    int IndexOf(const QWidget* page) const;

    // A hidden tab's page cannot be chosen; hiding the current one shows the first
    // visible page.
    void SetTabVisible(int index, bool visible);
    bool IsTabVisible(int index) const;
    void SetCurrent(int index);
    int Current() const { return m_stack->currentIndex(); }

    QSize minimumSizeHint() const override;

  signals:
    void currentChanged(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The visible tabs flowed into rows no wider than `width`: the top-left corner of
    // each (hidden tabs keep the origin) and the height of the rows, every row as high
    // as the tallest tab.
    struct TabFlow {
        std::vector<QPoint> places;
        int height = 0;
    };
    TabFlow FlowTabs(int width) const;
    void LayOutTabs();

    QWidget* m_bar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QButtonGroup* m_group = nullptr;
    std::vector<QWidget*> m_pages;
    std::vector<QToolButton*> m_tabs;
    std::vector<bool> m_visible;
};

} // namespace q7::ui
