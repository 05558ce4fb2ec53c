#include "ui/panels/ScriptListingView.h"

#include "script/ScriptListing.h"

#include <QFontDatabase>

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
        m_rowAddress.clear();
        m_rowText.clear();
        m_marked = -1;
        if (script.loadCount != 0) {
            const ScriptListing listing = ListScript(script.loaded, deviceClass);
            for (const ListingLine& line : listing.lines) {
                m_rowAddress.push_back(line.address);
                m_rowText.push_back(QString::fromStdString(line.text));
                addItem(kNoMarker + m_rowText.back());
            }
        }
    }
    const bool active = script.status != ScriptStatus::NoScript;
    int row = -1;
    if (active) {
        // The row of the next command, or of the raw bytes it lies in.
        const long address = static_cast<long>(script.nextPos - 1);
        for (std::size_t i = 0; i < m_rowAddress.size(); ++i) {
            if (m_rowAddress[i] >= 0 && m_rowAddress[i] <= address)
                row = static_cast<int>(i);
            if (m_rowAddress[i] > address)
                break;
        }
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
