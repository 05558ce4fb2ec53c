// Runs a fuzz target without libFuzzer: over its seeds, every prefix of each seed and
// each seed with one byte changed at every position (at about a thousand positions
// spread over a larger seed; one over 64 KiB only as it is), then over the files in the
// folders given on the command line (the inputs kept as regressions, or a corpus a
// fuzzing run found). Exits 0 when nothing crashed. With Q7_FUZZ_LAST=FILE each input is written to
// FILE before it runs, so the one that crashed is left there (to keep it in corpus/<target>/).
#include "FuzzTarget.h"
#include "SeedCorpus.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The -max_len of scripts/fuzz.
constexpr std::size_t kMaxVariedSeed = 65536;

void Run(const q7::ByteString& bytes) {
    if (const char* last = std::getenv("Q7_FUZZ_LAST")) {
        std::ofstream out(last, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    std::size_t runs = 0;
    for (const auto& [name, seed] : q7fuzz::SeedsOf(Q7_FUZZ_TARGET)) {
        Run(seed);
        ++runs;
        // Beyond the fuzzing runs' input limit a seed stands for itself only.
        if (seed.size() > kMaxVariedSeed)
            continue;
        const std::size_t stride = 1 + seed.size() / 1024;
        for (std::size_t n = 0; n < seed.size(); n += stride) {
            Run(q7::ByteString(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n)));
            ++runs;
        }
        for (std::size_t i = 0; i < seed.size(); i += stride)
            for (q7::Byte flip : {q7::Byte{0x00}, q7::Byte{0xFF}, q7::Byte{0x80}}) {
                q7::ByteString changed = seed;
                changed[i] = flip;
                Run(changed);
                ++runs;
            }
    }
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        for (const auto& file : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!file.is_regular_file())
                continue;
            std::ifstream in(file.path(), std::ios::binary);
            Run(q7::ByteString(std::istreambuf_iterator<char>(in), {}));
            ++runs;
        }
    }
    std::printf("%s: %zu inputs replayed\n", Q7_FUZZ_TARGET, runs);
    return 0;
}
