// Runs a fuzz target without libFuzzer: over its seeds, every prefix of each seed and
// each seed with one byte changed at every position, then over the files given on the
// command line (a corpus a fuzzing run found). Exits 0 when nothing crashed.
#include "FuzzTarget.h"
#include "SeedCorpus.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

void Run(const q7::ByteString& bytes) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    std::size_t runs = 0;
    for (const auto& [name, seed] : q7fuzz::SeedsOf(Q7_FUZZ_TARGET)) {
        Run(seed);
        for (std::size_t n = 0; n < seed.size(); ++n)
            Run(q7::ByteString(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n)));
        for (std::size_t i = 0; i < seed.size(); ++i)
            for (q7::Byte flip : {q7::Byte{0x00}, q7::Byte{0xFF}, q7::Byte{0x80}}) {
                q7::ByteString changed = seed;
                changed[i] = flip;
                Run(changed);
            }
        runs += 1 + 4 * seed.size();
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
