#pragma once
// An engine wired to the real port, clock and event pump; prompts and the log are
// recorded as in the unit tests.

#include "PtyPeer.h"

#include "link/Engine.h"
#include "platform/AnySerialPort.h"
#include "platform/QtDescriptorWatch.h"
#include "platform/QtEventPump.h"
#include "platform/QtNumberFormat.h"
#include "platform/SteadyClock.h"
#include "q7test/Fakes.h"

#include <functional>

namespace q7e2e {

// The real pump, counted, with an optional hook run before each call. `inner` stands in
// for the real one when set (a paced pump over it, as the runner has).
class CountingPump : public q7::EventPump {
  public:
    long calls = 0;
    std::function<void()> onPump;
    q7::EventPump* inner = nullptr;
    void ProcessEvents() override {
        ++calls;
        if (onPump)
            onPump();
        if (inner != nullptr)
            inner->ProcessEvents();
        else
            m_real.ProcessEvents();
    }
    q7::EventPump& Real() { return m_real; }

  private:
    q7::QtEventPump m_real;
};

struct RealWorld {
    q7::QtDescriptorWatch watch;
    q7::AnySerialPort port; // as the window has it: a device or a network name, watched
    CountingPump pump;
    q7::SteadyClock clock;
    q7test::FakePrompts prompts;
    q7::QtNumberFormat numbers{QLocale::c()};
    q7test::VectorLog log;
    q7::Engine engine{q7::Services{port, pump, clock, prompts, numbers}};

    RealWorld() {
        port.SetDescriptorWatch(&watch);
        engine.SetDefaultLog(log.Sink());
    }
    // As the runner has it: no watch, every read looks at the line itself. Before the open.
    void Unwatched() { port.SetDescriptorWatch(nullptr); }

    // Opens the port without the autobaud exchange, as a test of the port itself.
    bool OpenDirect(const std::string& path, int baud = 9600) {
        if (!port.Open(path))
            return false;
        engine.Link().portName = path;
        engine.Link().deviceConnected = true;
        engine.Link().baud = baud;
        return port.ReadSettings() && port.WriteSettings(baud);
    }
    void Send(const q7::CommandBytes& command, int timeoutOverride = -1) {
        q7::SendOptions options;
        if (timeoutOverride >= 0)
            options.timeoutMs = timeoutOverride;
        engine.sendcmd(command, options, log.Sink());
    }
    const std::string& LastLine() const {
        static const std::string none;
        return log.lines.empty() ? none : log.lines.back();
    }
};

} // namespace q7e2e
