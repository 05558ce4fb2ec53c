/*
 * Turns the script buffer into list rows and keeps one row marked as the next command. Show
 * rebuilds the rows only when the load count or the device class differs from the last call;
 * otherwise it just searches the addresses and passes a row to Mark, which changes at most two
 * items. The plain text of a line is kept under its row number, so Mark can add or remove the
 * marker without listing the script again.
 */
#include "ui/panels/ScriptListingView.h"

#include "script/ScriptListing.h"

#include <QFontDatabase>

#include <algorithm>
#include <iterator>

namespace q7::ui {
namespace {

const QString kMarker = QStringLiteral("\u25B6 ");
const QString kNoMarker = QStringLiteral("  ");

} // namespace

ScriptListingView::ScriptListingView(QWidget* parent) : QListWidget(parent) {
    setObjectName("ScriptListing");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setMinimumHeight(120);
}

void ScriptListingView::Show(const ScriptBuffer& script, int deviceClass) {
    if (script.loadCount != m_loadCount || deviceClass != m_class) {
        m_loadCount = script.loadCount;
        m_class = deviceClass;
        clear();
        m_addressRows.clear();
        m_rowText.clear();
        // clear() has deleted the marked item. Without this reset, Mark would take an equal row
        // number as already marked and leave the new item plain.
        m_marked = -1;
        if (script.loadCount != 0) {
            const ScriptListing listing = ListScript(script.loaded, deviceClass, kMaxRows);
            for (const ListingLine& line : listing.lines) {
                if (line.address >= 0)
                    m_addressRows.emplace_back(line.address, static_cast<int>(m_rowText.size()));
                m_rowText.push_back(QString::fromStdString(line.text));
                addItem(kNoMarker + m_rowText.back());
            }
            if (listing.omitted > 0)
                addItem(QString("... %1 more lines: q7trellon-run --list lists them all")
                            .arg(listing.omitted));
        }
    }
    int row = -1;
    if (script.status != ScriptStatus::NoScript) {
        // The row of the next command, or of the raw bytes it lies in.
        const long address = static_cast<long>(script.nextPos - 1);
        // Finds the first entry past the address; the one before it covers the address. With rows
        // at 0, 4 and 9, address 6 stops at 9 and gives the row of 4.
        const auto after = std::upper_bound(
            m_addressRows.begin(), m_addressRows.end(), address,
            [](long value, const std::pair<long, int>& entry) { return value < entry.first; });
        if (after != m_addressRows.begin())
            row = std::prev(after)->second;
    }
    Mark(row);
}

void ScriptListingView::Mark(int row) {
    if (row == m_marked)
        return;
    if (m_marked >= 0 && m_marked < count()) {
        QListWidgetItem* old = item(m_marked);
        old->setText(kNoMarker + m_rowText[static_cast<std::size_t>(m_marked)]);
        old->setBackground(QBrush());
    }
    m_marked = row;
    if (row < 0 || row >= count())
        return;
    QListWidgetItem* now = item(row);
    now->setText(kMarker + m_rowText[static_cast<std::size_t>(row)]);
    now->setBackground(QColor("yellow"));
    scrollToItem(now);
}

} // namespace q7::ui
