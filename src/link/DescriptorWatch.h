#pragma once
// Tells the owner of a descriptor that input waits (or that the far end hung up) while
// nobody reads it: how the window takes in a reply that came late, or notices a device
// that went away between two commands. A program that reads its descriptors itself (the
// runner, the Python module) passes none, and its ports work all the same.

#include <functional>
#include <memory>

namespace q7 {

class DescriptorWatch {
  public:
    virtual ~DescriptorWatch() = default;

    // One descriptor being watched. Destroying it ends the watch; that is allowed from
    // inside its own call too.
    class Watching {
      public:
        virtual ~Watching() = default;
        // While off, no call comes even when input waits.
        virtual void SetEnabled(bool on) = 0;
    };

    // `readable` runs from the event loop, never from inside a port operation, each time
    // `fd` has input or has hung up, as long as the watch is on. Stop it before the
    // descriptor is closed.
    virtual std::unique_ptr<Watching> Watch(int fd, std::function<void()> readable) = 0;
    // Runs `task` once from the event loop, after the current call has returned.
    virtual void Later(std::function<void()> task) = 0;
};

// A notice the owner gets through a watch's Later: posted many times before it ran, it
// runs once; it does not run when it is gone by then, nor when `wanted` says no then.
class QueuedNotice {
  public:
    QueuedNotice() = default;
    QueuedNotice(const QueuedNotice&) = delete;
    QueuedNotice& operator=(const QueuedNotice&) = delete;

    void Set(std::function<void()> notify) { m_notify = std::move(notify); }
    bool IsSet() const { return static_cast<bool>(m_notify); }
    // Nothing without a watch or a function to call.
    void Post(DescriptorWatch* watch, std::function<bool()> wanted);

  private:
    std::function<void()> m_notify;
    bool m_pending = false;
    std::shared_ptr<QueuedNotice*> m_self = std::make_shared<QueuedNotice*>(this);
};

} // namespace q7
