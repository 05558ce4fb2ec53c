#include "platform/QtEventPump.h"

#include <QCoreApplication>

namespace q7 {

void QtEventPump::ProcessEvents() {
    // Without an application object there is no event loop to serve.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace q7
