// The script interpreter on any script object, in No Display mode or against a module
// that acknowledges everything, on the fakes with virtual time. A script may loop for
// ever on purpose, so a run is paused after a bounded number of commands.
#include "ClassSetup.h"
#include "FuzzTarget.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "script/ScriptRunner.h"
#include "sim/CommandSimulator.h"

namespace {

constexpr int kMaxCommands = 2000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q7fuzz::InputReader in(data, size);
    const q7::Byte config = in.Next();
    const q7fuzz::ClassModel& model = q7fuzz::PickClassModel(config);

    q7test::FakeWorld w;
    q7::SimPanel panel;
    q7fuzz::SetUpLink(model, w.engine.Link(), panel);
    q7test::FakeSimHost host{w};
    q7::CommandSimulator sim{
        q7::DisplayState{panel, q7fuzz::RomOf(model), w.engine.Link(), w.engine.Settings()}, host};
    w.engine.AttachSimulator(&sim);
    if (config & 0x80) {
        (void)w.port.Open("/dev/ttyFAKE");
        w.engine.Link().deviceConnected = true;
        w.AckEverything();
        w.port.replyDelayMs = 2;
    }

    q7::ScriptRunner runner{w.engine, w.script, [](std::string_view) {}};
    w.pump.onPump = [&] {
        if (w.pump.calls == kMaxCommands)
            runner.Pause();
    };
    const auto rest = in.Rest();
    w.script.loaded.assign(rest.begin(), rest.end());
    w.script.nextPos = 1;
    w.script.SetCounter(0);
    w.script.SetAddressLabel(0);
    w.script.setscrpstat(q7::ScriptStatus::Loaded);
    runner.Run();
    // Steps from where the run stopped: the position must still be one the runner takes.
    for (int i = 0; i < 8 && w.script.status != q7::ScriptStatus::NoScript; ++i)
        runner.Step();
    return 0;
}
