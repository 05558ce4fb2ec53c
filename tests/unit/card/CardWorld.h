#pragma once
// An engine on the fake port with the emulator's module model answering, on virtual
// time: the card's sectors live in the model.

#include "ModuleModel.h"
#include "q7test/Fakes.h"

#include <functional>

namespace q7test {

struct CardWorld {
    FakeWorld w;
    q7emu::ModuleModel module;
    // Rewrites the module's answer to one command (a refusal, a short sector).
    std::function<void(const ByteString& command, ByteString& reply)> tamper;

    explicit CardWorld(const char* profile = "dv-128-k1") : module(*q7emu::FindProfile(profile)) {
        (void)w.port.Open("/dev/pts/9");
        w.engine.Link().deviceConnected = true;
        w.engine.Link().deviceClass = module.DeviceClass();
        w.port.respond = [this](const ByteString& written) {
            ByteString out;
            for (q7emu::Framed& unit : module.Receive(written)) {
                if (tamper)
                    tamper(unit.command, unit.reply);
                q7::Append(out, unit.reply);
            }
            return out;
        };
    }

    // The "@R" and "@W" commands the port saw, by sub-opcode.
    std::vector<ByteString> Writes(Byte sub) const {
        std::vector<ByteString> found;
        for (const ByteString& write : w.port.writes)
            if (write.size() >= 2 && write[0] == '@' && write[1] == sub)
                found.push_back(write);
        return found;
    }
    static ByteString Pattern(std::size_t n, Byte seed) {
        ByteString bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<Byte>(seed + i * 7);
        return bytes;
    }
    void PutSector(std::uint32_t sector, const ByteString& bytes) {
        module.WriteSector(sector, bytes);
    }
    ByteString CardSector(std::uint32_t sector) const {
        const auto s = module.ReadSector(sector);
        return ByteString(s.begin(), s.end());
    }
};

} // namespace q7test
