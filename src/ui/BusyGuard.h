#pragma once
// The rule by which the window lets a handler start. The engine processes events while
// it waits, so a click can arrive while a handler's transaction waits for its reply:
// that click is refused. A handler the running one calls itself (the Tests tab
// pressing Fat tab buttons, a handler's own transactions one after another) runs at the
// same event-pump depth as its caller and goes through.
//
// The guard tells the two apart by counting how deep the window is inside "let the user
// interface process events": give the engine Pump(), which wraps the real pump.

#include "link/Services.h"

#include <string_view>

namespace q7::ui {

inline constexpr std::string_view kBusyRefused =
    "Busy: the previous command is still waiting, this one was not sent";

class BusyGuard {
  public:
    enum class Entry {
        Outermost, // nothing was running: the caller now owns the guard and calls Leave()
        Nested,    // called by the running handler itself: runs, owns nothing
        Refused,   // arrived through the event pump while the running handler waits
    };

    explicit BusyGuard(EventPump& inner) : m_pump(*this, inner) {}
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    EventPump& Pump() { return m_pump; }

    Entry Enter() {
        if (m_busy)
            return Refuses() ? Entry::Refused : Entry::Nested;
        m_busy = true;
        m_ownerDepth = m_depth;
        return Entry::Outermost;
    }
    // Ends what an Outermost entry began.
    void Leave() { m_busy = false; }

    bool Busy() const { return m_busy; }
    // True when a handler that started now would be refused.
    bool Refuses() const { return m_busy && m_depth > m_ownerDepth; }

    // Marks the scope as inside the event pump, as the wrapped pump does around the real
    // one: for callers whose waits do not go through Pump().
    class InPump {
      public:
        explicit InPump(BusyGuard& guard) : m_guard(guard) { ++m_guard.m_depth; }
        ~InPump() { --m_guard.m_depth; }
        InPump(const InPump&) = delete;
        InPump& operator=(const InPump&) = delete;

      private:
        BusyGuard& m_guard;
    };

    // Runs `handler` under the rule: false when it was refused. Callers that need to act
    // around the outermost run use Enter() and Leave() themselves.
    template <typename Handler> bool Run(Handler&& handler) {
        switch (Enter()) {
        case Entry::Refused:
            return false;
        case Entry::Nested:
            handler();
            return true;
        case Entry::Outermost:
            break;
        }
        // The guard is released even when the handler throws (a test's failed check).
        struct Release {
            BusyGuard& guard;
            ~Release() { guard.Leave(); }
        } release{*this};
        handler();
        return true;
    }

  private:
    class DepthPump : public EventPump {
      public:
        DepthPump(BusyGuard& guard, EventPump& inner) : m_guard(guard), m_inner(inner) {}
        void ProcessEvents() override {
            const InPump pumping(m_guard);
            m_inner.ProcessEvents();
        }

      private:
        BusyGuard& m_guard;
        EventPump& m_inner;
    };

    DepthPump m_pump;
    bool m_busy = false;
    int m_depth = 0;
    int m_ownerDepth = 0;
};

} // namespace q7::ui
