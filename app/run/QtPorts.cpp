/*
 * Runs Qt's pending events on request.
 */
#include "QtPorts.h"

#include <QCoreApplication>

namespace {
// Qt keeps references to these, so they must outlive m_app.
int g_argc = 1;
char g_name[] = "q7trellon-run";
char* g_argv[] = {g_name, nullptr};
} // namespace

QtPorts::QtPorts() : m_app(std::make_unique<QCoreApplication>(g_argc, g_argv)) {}

// Deleting m_app needs QCoreApplication complete.
QtPorts::~QtPorts() = default;

void QtPorts::ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
