#pragma once
// The group boxes of a tab page in columns, as the page lists them, and a column that
// is taller than the page has room for goes on in a new column beside it while the
// width allows: a page fits a low window without scrolling, and keeps its order and
// grouping (a column of the page is only ever continued, never mixed with another).
// Narrower than the page's own columns it does not get: below that width it scrolls.

#include <QLayout>

#include <map>
#include <vector>

namespace q7::ui::kit {

class ColumnFlowLayout final : public QLayout {
  public:
    explicit ColumnFlowLayout(QWidget* parent);
    ~ColumnFlowLayout() override;
    ColumnFlowLayout(const ColumnFlowLayout&) = delete;
    ColumnFlowLayout& operator=(const ColumnFlowLayout&) = delete;

    // Items are added to the page's current column; this starts the next one.
    void NextColumn();

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    // Columns of item indices as shown, and the size they take, margins included.
    struct Arrangement {
        std::vector<std::vector<int>> columns;
        int width = 0;
        int height = 0;
        bool squeezed = false; // groups at their minimum widths
    };
    // Every column no taller than `limit` where an item allows (one item always fits).
    Arrangement Arrange(int limit, bool squeezed = false) const;
    int ItemWidth(const QLayoutItem* item, bool squeezed) const;
    // The lowest arrangement no wider than `width`; the page's own columns when even
    // they are wider, squeezed to their groups' minimum widths as a row of columns is.
    const Arrangement& Fit(int width) const;
    // What a page of this size shows: as few columns as its height allows, else the
    // lowest arrangement of its width (and the page scrolls).
    Arrangement Placed(const QRect& rect) const;

    std::vector<QLayoutItem*> m_items;
    std::vector<int> m_pageColumn; // of each item
    int m_currentColumn = 0;
    mutable std::map<int, Arrangement> m_fitted; // by width, until invalidated
};

} // namespace q7::ui::kit
