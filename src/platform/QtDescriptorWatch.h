#pragma once
// The descriptor watch on the Qt event loop, for the window: a socket notifier per
// descriptor, and queued calls.

#include "link/DescriptorWatch.h"

#include <QObject>

namespace q7 {

class QtDescriptorWatch : public DescriptorWatch {
  public:
    std::unique_ptr<Watching> Watch(int fd, std::function<void()> readable) override;
    void Later(std::function<void()> task) override;

  private:
    // Owns the notifiers that outlive their watch by a moment, and gives queued calls a
    // context that ends with this object.
    QObject m_context;
};

} // namespace q7
