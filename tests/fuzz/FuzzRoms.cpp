/*
 * Reads the bundled ROM images from the folder compiled in as Q7_FUZZ_ROM_DIR and keeps the parsed
 * ones for the life of the process, turning a failed read or parse into an empty value instead of
 * an error.
 */
#include "FuzzRoms.h"

#include "link/WholeFile.h"

#include <map>

namespace q7fuzz {

const std::vector<std::string>& BundledRomNames() {
    // Text inputs choose a ROM by index into this list, so reordering it changes what saved inputs
    // mean.
    static const std::vector<std::string> names{"Dv-96-K1.Q7Rom", "Dv-128-K1.Q7Rom",
                                                "Dv-160-K1.Q7Rom", "Dv-320-K2.Q7Rom",
                                                "Vireon-240x320.Q7Rom"};
    return names;
}

q7::ByteString BundledRomBytes(const std::string& name) {
    auto bytes = q7::ReadFileWhole(std::string(Q7_FUZZ_ROM_DIR) + "/" + name, q7::kRomLargeSize);
    return bytes ? *bytes : q7::ByteString{};
}

const q7::RomImage& BundledRom(const std::string& name) {
    static std::map<std::string, q7::RomImage> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const q7::ByteString bytes = BundledRomBytes(name);
        q7::RomParse parsed = q7::ParseRomImage(bytes);
        // A failed parse is cached too and not retried. Map nodes do not move, so references
        // already returned stay valid.
        it = cache.emplace(name, parsed.ok ? parsed.image : q7::RomImage{}).first;
    }
    return it->second;
}

} // namespace q7fuzz
