#pragma once
// The emulator's module model on the fake port, with the tests' generator, a bar that
// remembers and a log whose last line can be rewritten, as in the window.

#include "diagnostics/CardVerify.h"
#include "diagnostics/TestRandom.h"
#include "q7test/ModuleOnPort.h"

#include <algorithm>
#include <string>
#include <vector>

namespace q7test {

struct DiagnosticsWorld {
    ModuleOnPort m;
    q7::TestRandom random;
    RecordingProgress bar;
    std::vector<std::string> lines;
    q7::TestRun run{m.w.engine, random, bar,
                    q7::LineLog{[this](std::string_view t) { lines.emplace_back(t); },
                                [this](std::string_view t) {
                                    if (lines.empty())
                                        lines.emplace_back(t);
                                    else
                                        lines.back() = std::string(t);
                                }}};

    explicit DiagnosticsWorld(q7emu::Faults faults = {}, q7emu::Modes modes = {}) {
        m.module = q7emu::ModuleModel(*q7emu::FindProfile("vireon-240x320"), faults, modes);
    }

    q7::LogSink Sink() { return run.log.append; }
    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::size_t WritesOf(Byte sub) const {
        return static_cast<std::size_t>(
            std::count_if(m.w.port.writes.begin(), m.w.port.writes.end(), [sub](const auto& w) {
                return w.size() >= 2 && w[0] == '@' && w[1] == sub;
            }));
    }
    void NoPort() { m.w.port.Close(); }
};

} // namespace q7test
