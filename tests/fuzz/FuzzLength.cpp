// Command-length framing under every rule set and device class. The first byte picks
// the class, the rules and the image format; the rest is a byte stream cut the way the
// interpreter and the module cut it. Checked: a measured command lies inside the bytes
// and measures the same on its own (or, as a bare "$", is undecided without the byte
// after it), and a length NeedMore gives lies beyond them.
#include "FuzzRoms.h"
#include "FuzzTarget.h"
#include "protocol/CommandLength.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q7fuzz::InputReader in(data, size);
    const q7::Byte config = in.Next();
    constexpr int kClasses[] = {0, 1, 2, 3, 4};
    constexpr q7::LengthRules kRules[] = {q7::LengthRules::Script, q7::LengthRules::AsSent,
                                          q7::LengthRules::Module};
    const int deviceClass = kClasses[config % 5];
    const q7::LengthRules rules = kRules[config / 5 % 3];
    const bool newImageFormat = config & 0x80;
    std::span<const q7::Byte> rest = in.Rest();
    using Kind = q7::CommandLengthResult::Kind;
    while (!rest.empty()) {
        const q7::CommandLengthResult r =
            q7::CommandLength(rest, deviceClass, rules, newImageFormat);
        if (r.kind == Kind::Unhandled) {
            if (r.message.empty())
                __builtin_trap();
            rest = rest.subspan(1);
            continue;
        }
        if (r.kind == Kind::NeedMore) {
            if (r.length != 0 && r.length <= rest.size())
                __builtin_trap();
            break;
        }
        if (r.length == 0 || r.length > rest.size())
            __builtin_trap();
        const q7::CommandLengthResult alone =
            q7::CommandLength(rest.first(r.length), deviceClass, rules, newImageFormat);
        // Only a bare "$" needs the byte after it (the next command's) to be measured.
        const bool lookahead = alone.kind == Kind::NeedMore && alone.length == 0;
        if (!lookahead && (alone.kind != Kind::Ok || alone.length != r.length))
            __builtin_trap();
        rest = rest.subspan(r.length);
    }
    return 0;
}
