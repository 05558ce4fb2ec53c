#pragma once
// What GUI tests read off a main window, whatever services it runs on.

#include "ui/LogList.h"
#include "ui/MultiRowTabs.h"
#include "ui/TForm1.h"

#include <string>

// Whether the tab holding the page named `page` is shown in the tab rows.
inline bool TabShown(const q7::ui::TForm1& form, const char* page) {
    q7::ui::MultiRowTabs* tabs = form.Tabs();
    // Pages sit in a scroll area (viewport, then the area itself).
    const QWidget* area = tabs->findChild<QWidget*>(page)->parentWidget()->parentWidget();
    return tabs->IsTabVisible(tabs->IndexOf(area));
}

// The log's last line, empty when the log is.
inline std::string LastLogLine(const q7::ui::TForm1& form) {
    return std::string(form.Log()->Model().Back());
}
