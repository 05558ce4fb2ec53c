// Every tab page fits the window at its start size, which fits a 1366 x 768 screen with a
// desktop panel and window frame: with no display and on modules of class 0 and 1 (whose
// panels show other controls), no page needs a scroll bar, sideways or down, in the plain
// layout and in the extended one, which adds groups to several pages; and no two group
// boxes of a page overlap.

#include "WindowHarness.h"

#include "ui/MultiRowTabs.h"
#include "ui/panels/ColumnFlow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

using q7::ByteString;

namespace {

// A class-0 module with a card, firmware 18: orientation, card status, sound.
void RespondAsClass0(WindowHarness& h) {
    h.port.respond = [](const ByteString& w) {
        switch (w[0]) {
        case 'V':
            return ByteString{0x00, 0x11, 0x12, 0x28, 0x28};
        case 'z':
            return ByteString{0xA8};
        default:
            return ByteString{0x06};
        }
    };
}

// The room a 1366 x 768 screen leaves a window: a desktop panel of 48 pixels, and a
// frame of a 32-pixel title bar and 4-pixel borders around the window's own area.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kDesktopPanel = 48;
constexpr int kTitleBar = 32;
constexpr int kBorder = 4;

} // namespace

class TabFitTest : public QObject {
    Q_OBJECT

  private slots:
    // Page columns a (three groups) and b (one); each group 100 x 50 and the layout's
    // margins 2, spacing 4. The height the page asks for at each width, and where the
    // groups go on a page of that width and `room` high, as "column: groups".
    void columnGoesOnBesideItselfWhileTheWidthAllows_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("room");
        QTest::addColumn<QStringList>("columns");
        // The page's own columns: 2 + 100 + 4 + 100 + 2 wide, 2 + 3 * 50 + 2 * 4 + 2 high.
        QTest::newRow("own columns") << 208 << 162 << 162 << QStringList{"a1 a2 a3", "b1"};
        QTest::newRow("narrower: squeezed, not split")
            << 150 << 162 << 162 << QStringList{"a1 a2 a3", "b1"};
        QTest::newRow("room for a third column")
            << 312 << 108 << 108 << QStringList{"a1 a2", "a3", "b1"};
        QTest::newRow("room for four") << 420 << 54 << 54 << QStringList{"a1", "a2", "a3", "b1"};
        // Wide enough to spread, but high enough not to: only as many columns as needed.
        QTest::newRow("room below: own columns")
            << 420 << 54 << 162 << QStringList{"a1 a2 a3", "b1"};
        QTest::newRow("room for two a column")
            << 420 << 54 << 130 << QStringList{"a1 a2", "a3", "b1"};
        // Too low even when spread: the lowest arrangement, and the page scrolls.
        QTest::newRow("too low for any") << 420 << 54 << 40 << QStringList{"a1", "a2", "a3", "b1"};
    }
    void columnGoesOnBesideItselfWhileTheWidthAllows() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, room);
        QFETCH(QStringList, columns);
        QWidget page;
        auto* flow = new q7::ui::kit::ColumnFlowLayout(&page);
        std::vector<QWidget*> groups;
        for (const char* name : {"a1", "a2", "a3", "", "b1"}) {
            if (!*name) {
                flow->NextColumn();
                continue;
            }
            auto* group = new QWidget(&page);
            group->setObjectName(name);
            group->setFixedSize(100, 50);
            flow->addWidget(group);
            groups.push_back(group);
        }
        QCOMPARE(flow->heightForWidth(width), height);
        page.resize(width, room);
        flow->setGeometry(QRect(0, 0, width, room));
        // Groups that share a left edge share a column; columns read left to right.
        std::map<int, QStringList> byLeft;
        for (QWidget* group : groups)
            byLeft[group->x()] << group->objectName();
        QStringList shown;
        for (const auto& [left, names] : byLeft)
            shown << names.join(' ');
        QCOMPARE(shown, columns);
        // A group hidden gives its room to the others.
        groups[0]->hide();
        groups[1]->hide();
        QCOMPARE(flow->heightForWidth(208), 54); // a3 and b1 side by side
    }

    void startSizeFitsASmallScreen() {
        WindowHarness h;
        h.Create();
        const QSize size = h.form->size();
        QVERIFY2(size.width() + 2 * kBorder <= kScreenWidth,
                 qPrintable(QString::number(size.width())));
        QVERIFY2(size.height() + kTitleBar + 2 * kBorder <= kScreenHeight - kDesktopPanel,
                 qPrintable(QString::number(size.height())));
    }

    void everyTabFitsTheStartSize_data() {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("module"); // -1: No Display, else the device class
        for (const bool extended : {false, true}) {
            const char* layout = extended ? ", extended" : "";
            QTest::newRow(qPrintable(QString("no display%1").arg(layout))) << extended << -1;
            QTest::newRow(qPrintable(QString("class-0 module%1").arg(layout))) << extended << 0;
            QTest::newRow(qPrintable(QString("class-1 module%1").arg(layout))) << extended << 1;
        }
    }
    void everyTabFitsTheStartSize() {
        QFETCH(bool, extended);
        QFETCH(int, module);
        WindowHarness h;
        QVERIFY(h.InstallRom());
        if (module == 0)
            RespondAsClass0(h);
        else
            RespondAsClass1(h);
        h.Create(extended);
        const QSize start = h.form->size();
        h.Find<QComboBox>("ComboBox1")->setEditText(module >= 0 ? "/dev/pts/9" : "No Display");
        QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
        QVERIFY(h.prompts.messages.empty());
        if (module >= 0)
            QCOMPARE(h.form->DeviceClass(), module);
        QCOMPARE(h.form->size(), start);
        q7::ui::MultiRowTabs* tabs = h.form->Tabs();
        int checked = 0;
        QStringList tooBig;
        QStringList overlaps;
        for (int i = 0; i < tabs->Count(); ++i) {
            if (!tabs->IsTabVisible(i))
                continue;
            tabs->SetCurrent(i);
            QApplication::processEvents();
            auto* area = qobject_cast<QScrollArea*>(tabs->Page(i));
            QVERIFY(area);
            QWidget* content = area->widget();
            const QSize has = area->maximumViewportSize();
            const int width = std::max(has.width(), content->minimumSizeHint().width());
            const QSize needs(width, content->hasHeightForWidth()
                                         ? content->heightForWidth(width)
                                         : content->minimumSizeHint().height());
            if (area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())
                tooBig << QString("%1 needs %2 x %3 of %4 x %5")
                              .arg(area->objectName())
                              .arg(needs.width())
                              .arg(needs.height())
                              .arg(has.width())
                              .arg(has.height());
            // What the page lays out: its group boxes, and the rows of loose controls.
            std::vector<std::pair<QString, QRect>> boxes;
            for (QWidget* box : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (box->isVisible())
                    boxes.emplace_back(box->objectName(), box->geometry());
            for (std::size_t a = 0; a < boxes.size(); ++a)
                for (std::size_t b = a + 1; b < boxes.size(); ++b)
                    if (boxes[a].second.intersects(boxes[b].second))
                        overlaps << QString("%1: %2 over %3")
                                        .arg(area->objectName(), boxes[a].first, boxes[b].first);
            ++checked;
        }
        QVERIFY(checked > 0);
        QVERIFY2(tooBig.isEmpty(), qPrintable(tooBig.join(", ")));
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(", ")));
    }
};

QTEST_MAIN(TabFitTest)
#include "TabFitTest.moc"
