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

} // namespace q7
