// Every tab page fits the window's width at its start size: no page needs a sideways
// scroll bar, in the plain and the extended layout, with no display and on a class-1
// module.

#include "WindowHarness.h"

#include "ui/MultiRowTabs.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using q7::ByteString;

// Opens the main window once per data row, walks its tabs and collects the scroll-area pages whose
// horizontal scroll bar appears. The rows cross two flags: one picks the extended layout, the
// other the text typed into the port box before the connect button is clicked. Pages are judged
// only after the window size is confirmed as 1024 by 665.
class TabFitTest : public QObject {
    Q_OBJECT

  private slots:
    void everyTabFitsItsWidth_data() {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("module");
        QTest::newRow("no display") << false << false;
        QTest::newRow("no display, extended") << true << false;
        QTest::newRow("class-1 module") << false << true;
        QTest::newRow("class-1 module, extended") << true << true;
    }
    void everyTabFitsItsWidth() {
        QFETCH(bool, extended);
        QFETCH(bool, module);
        WindowHarness h;
        QVERIFY(h.InstallRom());
        RespondAsClass1(h);
        h.Create(extended);
        h.Find<QComboBox>("ComboBox1")->setEditText(module ? "/dev/pts/9" : "No Display");
        QTest::mouseClick(h.Find<QPushButton>("Button1"), Qt::LeftButton);
        QVERIFY(h.prompts.messages.empty());
        QCOMPARE(h.form->size(), QSize(1024, 665));
        q7::ui::MultiRowTabs* tabs = h.form->Tabs();
        int checked = 0;
        // Pages that are too wide are gathered rather than failed on the spot, so one run names
        // them all with needed and available widths.
        QStringList tooWide;
        for (int i = 0; i < tabs->Count(); ++i) {
            if (!tabs->IsTabVisible(i))
                continue;
            tabs->SetCurrent(i);
            // Showing or hiding a scroll bar is part of layout, so pending events run before its
            // visibility is read.
            QApplication::processEvents();
            auto* area = qobject_cast<QScrollArea*>(tabs->Page(i));
            QVERIFY(area);
            if (area->horizontalScrollBar()->isVisible())
                tooWide << QString("%1 needs %2 of %3")
                               .arg(area->objectName())
                               .arg(area->widget()->minimumSizeHint().width())
                               .arg(area->viewport()->width());
            ++checked;
        }
        // Without this, a window with no visible tabs would pass with nothing measured.
        QVERIFY(checked > 0);
        QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(", ")));
    }
};

QTEST_MAIN(TabFitTest)
#include "TabFitTest.moc"
