#pragma once
// The emulator's module model behind the fake port: every write goes to the model and
// its replies come back on the port, on virtual time. For targets that link q7emucore.

#include "ModuleModel.h"
#include "link/Progress.h"
#include "q7test/Fakes.h"

#include <string>

namespace q7test {

struct ModuleOnPort {
    FakeWorld w;
    q7emu::ModuleModel module;
    // Rewrites what the model answers (faults a test injects); gets the PC's bytes too.
    std::function<void(const ByteString& written, ByteString& reply)> tamper;

    explicit ModuleOnPort(const char* profile = "vireon-240x320", int baud = 115200)
        : module(*q7emu::FindProfile(profile)) {
        (void)w.port.Open("emu");
        w.engine.Link().deviceConnected = true;
        w.engine.Link().baud = baud;
        w.engine.Link().portName = "emu";
        w.port.respond = [this](const ByteString& written) {
            ByteString reply;
            for (const q7emu::Framed& unit : module.Receive(written))
                q7::Append(reply, unit.reply);
            if (tamper)
                tamper(written, reply);
            return reply;
        };
    }
    ModuleOnPort(const ModuleOnPort&) = delete;
    ModuleOnPort& operator=(const ModuleOnPort&) = delete;

    // The PC's writes after the first `from`.
    std::vector<ByteString> WritesFrom(std::size_t from) const {
        return {w.port.writes.begin() + static_cast<long>(from), w.port.writes.end()};
    }
};

// A progress bar that remembers what it was told.
struct RecordingProgress : q7::ProgressSink {
    std::int64_t maximum = -1;
    std::int64_t position = 0;
    q7::ProgressColour colour = q7::ProgressColour::Lime;
    std::vector<std::int64_t> positions;
    void SetMaximum(std::int64_t m) override { maximum = m; }
    void SetPosition(std::int64_t p) override {
        position = p;
        positions.push_back(p);
    }
    void SetColour(q7::ProgressColour c) override { colour = c; }
    std::int64_t Position() const override { return position; }
    bool Red() const { return colour == q7::ProgressColour::Red; }
};

} // namespace q7test
