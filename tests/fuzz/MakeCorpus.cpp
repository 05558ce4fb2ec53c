// Writes the seed corpus of each fuzz target into FOLDER/<target>/: the starting
// corpus of a fuzzing run.
#include "SeedCorpus.h"

#include "link/WholeFile.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const std::string& target : q7fuzz::TargetNames()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : q7fuzz::SeedsOf(target)) {
            const q7::Status written = q7::WriteFileWhole((folder / name).string(), bytes);
            if (!written) {
                std::fprintf(stderr, "%s\n", written.Message().c_str());
                return 1;
            }
        }
    }
    return 0;
}
