// Every command simulation on any command bytes, per device class: the first byte picks
// the class and its panel, whether a module is attached (no replies made up) and whether
// the panel is turned; the rest is cut into commands with the length rules of what the
// panels send, and each is simulated in turn, so drawing state carries from one to the
// next. Bytes no rule measures are simulated alone.
#include "ClassSetup.h"
#include "FuzzTarget.h"
#include "protocol/CommandLength.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "sim/CommandSimulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q7fuzz::InputReader in(data, size);
    const q7::Byte config = in.Next();
    const q7fuzz::ClassModel& model = q7fuzz::PickClassModel(config);

    q7test::FakeWorld w;
    q7::SimPanel panel;
    q7::LinkState& link = w.engine.Link();
    q7fuzz::SetUpLink(model, link, panel);
    link.deviceConnected = config & 0x40;
    q7test::FakeSimHost host{w};
    q7::CommandSimulator sim{
        q7::DisplayState{panel, q7fuzz::RomOf(model), link, w.engine.Settings()}, host};
    if (config & 0x80)
        sim.ChangeOrientation(247 + (config >> 3) % 4);

    std::span<const q7::Byte> rest = in.Rest();
    int commands = 0;
    while (!rest.empty() && commands++ < 256) {
        const q7::CommandLengthResult r =
            q7::CommandLength(rest, link.deviceClass, q7::LengthRules::AsSent);
        const std::size_t length =
            r.kind == q7::CommandLengthResult::Kind::Ok ? r.length : rest.size();
        const auto command = rest.first(
            r.kind == q7::CommandLengthResult::Kind::Unhandled ? std::size_t{1} : length);
        (void)sim.Simulate(command);
        rest = rest.subspan(command.size());
    }
    return 0;
}
