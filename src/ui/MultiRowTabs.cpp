/*
 * Keeps a row of checkable buttons and a page stack in step, and places both by hand instead of
 * with a Qt layout. A page's index is at once its place in the three vectors, its button id and
 * its stack index, so pages are only appended. Clicks and calls from code meet in SetCurrent,
 * while adding, hiding and resizing end in LayOutTabs, which takes its positions from FlowTabs.
 */
#include "ui/MultiRowTabs.h"

#include <QFrame>
#include <QResizeEvent>

#include <algorithm>

namespace q7::ui {

MultiRowTabs::MultiRowTabs(QWidget* parent) : QWidget(parent) {
    m_bar = new QWidget(this);
    m_bar->setObjectName("TabRows");
    m_stack = new QStackedWidget(this);
    m_stack->setFrameShape(QFrame::StyledPanel);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked comes from user clicks only, so the setChecked call in SetCurrent does not lead
    // back here.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { SetCurrent(id); });
}

int MultiRowTabs::AddPage(QWidget* page, const QString& caption) {
    const int index = Count();
    auto* tab = new QToolButton(m_bar);
    tab->setText(caption);
    tab->setCheckable(true);
    tab->setAutoRaise(false);
    tab->setObjectName("TabButton" + page->objectName());
    m_group->addButton(tab, index);
    m_pages.push_back(page);
    m_tabs.push_back(tab);
    m_visible.push_back(true);
    m_stack->addWidget(page);
    // The stack has already made its first widget current, so this call just checks the button and
    // currentChanged is not emitted.
    if (index == 0)
        SetCurrent(0);
    LayOutTabs();
    return index;
}

int MultiRowTabs::IndexOf(const QWidget* page) const {
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

void MultiRowTabs::SetTabVisible(int index, bool visible) {
    if (index < 0 || index >= Count())
        return;
    m_visible[static_cast<std::size_t>(index)] = visible;
    m_tabs[static_cast<std::size_t>(index)]->setVisible(visible);
    // The flag is already cleared, so the search cannot pick the tab being hidden. When no other
    // tab is visible, the current page stays.
    if (!visible && Current() == index) {
        for (int i = 0; i < Count(); ++i)
            if (m_visible[static_cast<std::size_t>(i)]) {
                SetCurrent(i);
                break;
            }
    }
    LayOutTabs();
}

bool MultiRowTabs::IsTabVisible(int index) const {
    return index >= 0 && index < Count() && m_visible[static_cast<std::size_t>(index)];
}

void MultiRowTabs::SetCurrent(int index) {
    if (index < 0 || index >= Count())
        return;
    // After a click the button is checked already; for a call from code this checks it, and the
    // exclusive group unchecks the previous one.
    m_tabs[static_cast<std::size_t>(index)]->setChecked(true);
    if (m_stack->currentIndex() != index) {
        m_stack->setCurrentIndex(index);
        emit currentChanged(index);
    }
}

MultiRowTabs::TabFlow MultiRowTabs::FlowTabs(int width) const {
    TabFlow flow;
    flow.places.resize(m_tabs.size());
    int x = 0;
    int y = 0;
    int rows = m_tabs.empty() ? 0 : 1;
    int rowHeight = 0;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        if (!m_visible[i])
            continue;
        const QSize hint = m_tabs[i]->sizeHint();
        rowHeight = std::max(rowHeight, hint.height());
        // A tab that would cross the right edge starts a new row. With width 200 and tabs 90, 80
        // and 60 wide, all 24 high, the third would end at 230, so it goes to (0, 24) and the
        // height becomes 48. The test for x > 0 keeps a tab wider than the whole row from leaving
        // an empty row before it.
        if (x > 0 && x + hint.width() > width) {
            ++rows;
            x = 0;
            y += rowHeight;
        }
        flow.places[i] = QPoint(x, y);
        x += hint.width();
    }
    flow.height = rows * rowHeight;
    return flow;
}

void MultiRowTabs::LayOutTabs() {
    const int width = std::max(1, this->width());
    const TabFlow flow = FlowTabs(width);
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_visible[i])
            m_tabs[i]->setGeometry(QRect(flow.places[i], m_tabs[i]->sizeHint()));
    const int barHeight = flow.height;
    m_bar->setGeometry(0, 0, width, barHeight);
    m_stack->setGeometry(0, barHeight, width, std::max(0, height() - barHeight));
}

QSize MultiRowTabs::minimumSizeHint() const {
    // Flows the tabs at the present width, but at no less than 200, and leaves 100 pixels below
    // them for the page.
    return {200, FlowTabs(std::max(200, width())).height + 100};
}

void MultiRowTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutTabs();
}

} // namespace q7::ui
