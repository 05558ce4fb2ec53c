// The emulator's framing and module model on any byte stream, drawing on its screen with
// the model's bundled ROM and card in memory. The first byte picks the model, a fault
// and whether the line goes quiet (a module reset) between chunks; the second the chunk
// size the stream arrives in.
#include "FuzzRoms.h"
#include "FuzzTarget.h"
#include "ModuleModel.h"
#include "ModuleScreen.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q7fuzz::InputReader in(data, size);
    const q7::Byte config = in.Next();
    const std::size_t chunk = 1 + in.Next();
    const auto profiles = q7emu::Profiles();
    const q7emu::ModuleProfile& profile = profiles[config % profiles.size()];

    q7emu::Faults faults;
    switch (config >> 4 & 7) {
    case 1:
        faults.silent = true;
        break;
    case 2:
        faults.nak = true;
        break;
    case 3:
        faults.garbage = true;
        break;
    case 4:
        faults.dropAfter = 3;
        break;
    default:
        break;
    }
    q7emu::ModuleModel model(profile, faults);
    const std::string rom = profile.romName.empty()
                                ? ""
                                : std::string(Q7_FUZZ_ROM_DIR) + "/" + std::string(profile.romName);
    q7emu::ModuleScreen screen(profile, rom);
    screen.SetCard({[&model](std::uint32_t sector) { return model.CardRead(sector); },
                    [&model](std::uint32_t sector, const q7emu::ModuleScreen::Sector& bytes) {
                        return model.CardWrite(sector, bytes);
                    },
                    1u << 16});
    model.SetCommandHook([&screen](std::span<const q7::Byte> command, q7::ByteString& reply) {
        screen.Handle(command, reply);
    });

    std::span<const q7::Byte> rest = in.Rest();
    while (!rest.empty()) {
        const auto part = rest.first(std::min(chunk, rest.size()));
        (void)model.Receive(part);
        if (config & 0x08)
            model.DropPartial();
        rest = rest.subspan(part.size());
    }
    return 0;
}
