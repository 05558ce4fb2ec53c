#include "ui/panels/ColumnFlow.h"

#include <QWidget>

#include <algorithm>
#include <climits>

namespace q7::ui::kit {

namespace {

constexpr int kMargin = 2;
constexpr int kSpacing = 4;

} // namespace

ColumnFlowLayout::ColumnFlowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    setSpacing(kSpacing);
}

ColumnFlowLayout::~ColumnFlowLayout() {
    for (QLayoutItem* item : m_items)
        delete item;
}

void ColumnFlowLayout::NextColumn() {
    ++m_currentColumn;
}

void ColumnFlowLayout::addItem(QLayoutItem* item) {
    m_items.push_back(item);
    m_pageColumn.push_back(m_currentColumn);
    invalidate();
}

int ColumnFlowLayout::count() const {
    return static_cast<int>(m_items.size());
}

QLayoutItem* ColumnFlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* ColumnFlowLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    m_pageColumn.erase(m_pageColumn.begin() + index);
    invalidate();
    return item;
}

void ColumnFlowLayout::invalidate() {
    // A group shown or hidden, or a caption changed: every arrangement is stale.
    m_fitted.clear();
    QLayout::invalidate();
}

int ColumnFlowLayout::ItemWidth(const QLayoutItem* item, bool squeezed) const {
    return squeezed ? item->minimumSize().width() : item->sizeHint().width();
}

ColumnFlowLayout::Arrangement ColumnFlowLayout::Arrange(int limit, bool squeezed) const {
    Arrangement a;
    a.squeezed = squeezed;
    int width = 0;
    int tallest = 0;
    int columnHeight = 0;
    int columnWidth = 0;
    int pageColumn = -1;
    const auto close = [&] {
        width += (a.columns.size() > 1 ? kSpacing : 0) + columnWidth;
        tallest = std::max(tallest, columnHeight);
    };
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i];
        if (item->isEmpty()) // a hidden group takes no room
            continue;
        const QSize hint = item->sizeHint();
        const bool newPageColumn = m_pageColumn[i] != pageColumn;
        if (a.columns.empty() || newPageColumn || columnHeight + kSpacing + hint.height() > limit) {
            if (!a.columns.empty())
                close();
            a.columns.emplace_back();
            columnHeight = hint.height();
            columnWidth = ItemWidth(item, squeezed);
        } else {
            columnHeight += kSpacing + hint.height();
            columnWidth = std::max(columnWidth, ItemWidth(item, squeezed));
        }
        pageColumn = m_pageColumn[i];
        a.columns.back().push_back(static_cast<int>(i));
    }
    if (!a.columns.empty())
        close();
    a.width = width + 2 * kMargin;
    a.height = tallest + 2 * kMargin;
    return a;
}

const ColumnFlowLayout::Arrangement& ColumnFlowLayout::Fit(int width) const {
    if (const auto found = m_fitted.find(width); found != m_fitted.end())
        return found->second;
    Arrangement best = Arrange(INT_MAX);
    if (best.width > width) {
        best = Arrange(INT_MAX, true);
    } else {
        // Each lower limit worth trying is the height of a run of items in one column.
        std::vector<int> limits;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            int run = -kSpacing;
            for (std::size_t j = i; j < m_items.size() && m_pageColumn[j] == m_pageColumn[i]; ++j) {
                if (m_items[j]->isEmpty())
                    continue;
                run += kSpacing + m_items[j]->sizeHint().height();
                limits.push_back(run);
            }
        }
        std::sort(limits.begin(), limits.end());
        for (const int limit : limits) {
            if (limit + 2 * kMargin >= best.height)
                break;
            Arrangement tried = Arrange(limit);
            if (tried.width <= width && tried.height < best.height) {
                best = std::move(tried);
                break; // the lowest limit that fits gives the lowest page
            }
        }
    }
    return m_fitted.emplace(width, std::move(best)).first->second;
}

ColumnFlowLayout::Arrangement ColumnFlowLayout::Placed(const QRect& rect) const {
    // Columns filled to the page's height: a page with room below keeps its own columns,
    // one too low goes on beside itself only as far as it must.
    Arrangement filled = Arrange(std::max(0, rect.height() - 2 * kMargin));
    if (filled.width <= rect.width() && filled.height <= rect.height())
        return filled;
    return Fit(rect.width());
}

QSize ColumnFlowLayout::sizeHint() const {
    const Arrangement a = Arrange(INT_MAX);
    return {a.width, a.height};
}

QSize ColumnFlowLayout::minimumSize() const {
    // As narrow as the page's own columns, as low as any arrangement gets.
    const Arrangement own = Arrange(INT_MAX, true);
    return {own.width, Fit(INT_MAX).height};
}

int ColumnFlowLayout::heightForWidth(int width) const {
    return Fit(width).height;
}

void ColumnFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // A copy: placing a group can invalidate the layout, and with it what Fit keeps.
    const Arrangement a = Placed(rect);
    std::vector<int> widths;
    std::vector<int> lacking; // of a squeezed column, to its groups' own widths
    for (const std::vector<int>& column : a.columns) {
        int least = 0;
        int own = 0;
        for (const int i : column) {
            const QLayoutItem* item = m_items[static_cast<std::size_t>(i)];
            least = std::max(least, ItemWidth(item, a.squeezed));
            own = std::max(own, ItemWidth(item, false));
        }
        widths.push_back(least);
        lacking.push_back(own - least);
    }
    // Squeezed, the room beyond the minimum goes to the columns in proportion to what
    // they lack, as a row of columns shares it.
    long long spare = std::max(0, rect.width() - a.width);
    long long lack = 0;
    for (const int l : lacking)
        lack += l;
    if (a.squeezed && lack > 0)
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] +=
                static_cast<int>(std::min<long long>(lacking[c], spare * lacking[c] / lack));

    int x = rect.x() + kMargin;
    for (std::size_t c = 0; c < a.columns.size(); ++c) {
        int y = rect.y() + kMargin;
        for (const int i : a.columns[c]) {
            QLayoutItem* item = m_items[static_cast<std::size_t>(i)];
            const int height = item->sizeHint().height();
            item->setGeometry(QRect(x, y, widths[c], height));
            y += height + kSpacing;
        }
        x += widths[c] + kSpacing;
    }
}

} // namespace q7::ui::kit
