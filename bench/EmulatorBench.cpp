// The emulator's module model on the inputs that once cost it quadratic or exponential
// work: one long command arriving in pieces (framed as it comes; goal: linear in its
// size, "MB_per_s" about the same at 1 and at 8 MiB), and the card listing's name
// patterns with many stars against a long name (goal: microseconds, not minutes).
//
//   bench_emulator [benchmark options]

#include "ModuleModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using q7::Byte;
using q7::ByteString;

const q7emu::ModuleProfile& Vireon() {
    return *q7emu::FindProfile("vireon-240x320");
}

// A text command of `bytes` characters, in 4 KiB pieces as a pseudo-terminal hands it on.
void BM_LongTextInPieces(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    ByteString text = {'S', 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1};
    text.insert(text.end(), bytes, 'a');
    text.push_back(0x00);
    for (auto _ : state) {
        q7emu::ModuleModel model(Vireon());
        std::size_t units = 0;
        for (std::size_t at = 0; at < text.size(); at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, text.size() - at);
            units += model.Receive(std::span<const Byte>(text).subspan(at, n)).size();
        }
        benchmark::DoNotOptimize(units);
    }
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LongTextInPieces)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// An image whose length its header gives, in 4 KiB pieces.
void BM_LongImageInPieces(benchmark::State& state) {
    ByteString image = {'I', 0, 0, 0, 0, 0x08, 0x00, 0x08, 0x00, 0}; // 2048 x 2048
    image.resize(image.size() + 2048 * 2048 * 2, 0x5A);
    for (auto _ : state) {
        q7emu::ModuleModel model(Vireon());
        std::size_t units = 0;
        for (std::size_t at = 0; at < image.size(); at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, image.size() - at);
            units += model.Receive(std::span<const Byte>(image).subspan(at, n)).size();
        }
        benchmark::DoNotOptimize(units);
    }
    state.counters["MB_per_s"] = benchmark::Counter(
        static_cast<double>(image.size()) * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LongImageInPieces)->Unit(benchmark::kMillisecond);

// "@d" with N stars and a "b" against a card holding a 200-character name of "a".
void BM_ListingStars(benchmark::State& state) {
    q7emu::ModuleModel model(Vireon());
    model.PutFile(std::string(200, 'a'), {});
    ByteString command = {'@', 'd'};
    command.insert(command.end(), static_cast<std::size_t>(state.range(0)), '*');
    command.insert(command.end(), {'b', 0x00});
    for (auto _ : state)
        benchmark::DoNotOptimize(model.Receive(command));
}
BENCHMARK(BM_ListingStars)->Arg(7)->Arg(200000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
