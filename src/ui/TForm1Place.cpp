// Where the main window and its torn-off screen were when the user last closed the
// window, restored at the next start: the user arranged them once and expects them back.

#include "ui/TForm1.h"
#include "ui/TForm4.h"

#include <QByteArray>
#include <QSplitter>

namespace q7::ui {

void TForm1::SaveWindowPlace() {
    if (!m_memory.Enabled())
        return;
    m_memory.SetValue("Window/geometry", saveGeometry());
    m_memory.SetValue("Window/splitter", m_splitter->saveState());
    m_memory.SetValue("Window/screenTornOff", m_tornOff);
    if (m_tornOff && m_screenWindow)
        m_memory.SetValue("Window/screenGeometry", m_screenWindow->saveGeometry());
}

void TForm1::RestoreWindowPlace() {
    // restoreGeometry keeps a window that no longer fits any screen on one.
    if (const QByteArray geometry = m_memory.Value("Window/geometry").toByteArray();
        !geometry.isEmpty())
        restoreGeometry(geometry);
    if (const QByteArray state = m_memory.Value("Window/splitter").toByteArray(); !state.isEmpty())
        m_splitter->restoreState(state);
    m_tearOffPending = m_memory.Value("Window/screenTornOff", false).toBool();
}

void TForm1::RestoreTornOffScreen() {
    // Only once a run, and only when the panel has a size to show.
    if (!m_tearOffPending || m_tornOff || !m_screenWindow || !m_displayShown ||
        m_panel.Width() == 0)
        return;
    m_tearOffPending = false;
    TearOff();
    if (const QByteArray geometry = m_memory.Value("Window/screenGeometry").toByteArray();
        !geometry.isEmpty())
        m_screenWindow->restoreGeometry(geometry);
}

} // namespace q7::ui
