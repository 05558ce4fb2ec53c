#include "platform/QtDescriptorWatch.h"

#include <QMetaObject>
#include <QSocketNotifier>

namespace q7 {

namespace {

class QtWatching : public DescriptorWatch::Watching {
  public:
    QtWatching(int fd, std::function<void()> readable, QObject* owner)
        : m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, owner)) {
        // The notifier is only ever deleted later (below), so the function it calls
        // outlives a watch that ends inside the call.
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                         [call = std::move(readable)] { call(); });
    }
    ~QtWatching() override {
        // Off now, so the closed descriptor (or the next one with its number) never
        // fires it; deleted once the event loop is out of any signal of its own.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    QtWatching(const QtWatching&) = delete;
    QtWatching& operator=(const QtWatching&) = delete;

    void SetEnabled(bool on) override { m_notifier->setEnabled(on); }

  private:
    QSocketNotifier* m_notifier; // owned by the watch's context until deleted
};

} // namespace

std::unique_ptr<DescriptorWatch::Watching>
QtDescriptorWatch::Watch(int fd, std::function<void()> readable) {
    return std::make_unique<QtWatching>(fd, std::move(readable), &m_context);
}

void QtDescriptorWatch::Later(std::function<void()> task) {
    QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

} // namespace q7
