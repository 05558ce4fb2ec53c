// Picture upload at its largest (500 x 500 pixels): the stretch into the panel, the
// image command read back from it, and playing a metafile of many shapes.

#include "pictures/Metafile.h"
#include "pictures/PictureUpload.h"
#include "platform/MetafilePainter.h"

#include "q7test/MetafileWriter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

q7::Picture Gradient(int w, int h) {
    q7::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Set(x, y,
                  q7::PcColor{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 99});
    return p;
}

void StretchIntoPanel(benchmark::State& state) {
    const q7::Picture picture = Gradient(1024, 768);
    q7::SimPanel panel;
    panel.SetSize(800, 600);
    for (auto _ : state) {
        q7::StretchPicture(panel, picture, {0, 0, 500, 500});
        benchmark::DoNotOptimize(panel.Pixels().data());
    }
}
BENCHMARK(StretchIntoPanel)->Unit(benchmark::kMillisecond);

void BuildImageCommand(benchmark::State& state) {
    q7::SimPanel panel;
    panel.SetSize(800, 600);
    for (auto _ : state) {
        const q7::BuiltCommand built = q7::BuildImageCommand(panel, {0, 0, 500, 500}, 1);
        benchmark::DoNotOptimize(built.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 500 * 500 * 2);
}
BENCHMARK(BuildImageCommand)->Unit(benchmark::kMillisecond);

// 10 000 filled ellipses and polygons on a 500 x 500 EMF.
void ReadAndPlayEmf(benchmark::State& state) {
    q7test::EmfWriter w;
    w.Brush(1, 0, {200, 30, 30}).Select(1);
    for (int i = 0; i < 5000; ++i) {
        const int x = (i * 37) % 480, y = (i * 53) % 480;
        w.Rec(42, {x, y, x + 20, y + 20});
        w.Rec(3, {0, 0, 0, 0, 3, x, y, x + 15, y, x, y + 15});
    }
    const q7::ByteString file = w.Finish(12500, 12500); // 500 x 500 pixels at 4 per mm
    for (auto _ : state) {
        const q7::Result<q7::Metafile> mf = q7::ReadEmf(file);
        const QImage image = q7::RenderMetafile(*mf);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(ReadAndPlayEmf)->Unit(benchmark::kMillisecond);

// About the most a metafile may ask of the painter: one self-crossing polygon over a
// 4096 x 4096 picture, the costliest shape to fill. 6000 such points come close to
// kMaxOutlineWork. Reference: drawn in under two seconds; past the budget the drawing
// is refused at once.
void PlayLargestPolygon(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    q7::ByteString p;
    for (std::int64_t v : {0, 0, 4096, 4096})
        q7test::Le32(p, v);
    q7test::Le32(p, static_cast<std::int64_t>(points));
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < 2 * points; ++i) {
        seed = seed * 1664525u + 1013904223u;
        q7test::Le32(p, static_cast<std::int64_t>(seed >> 20)); // 0 to 4095
    }
    q7test::EmfWriter w;
    w.Brush(1, 0, {200, 30, 30}).Select(1);
    w.Raw(3, p);                                          // POLYGON
    const q7::ByteString file = w.Finish(102400, 102400); // 4096 x 4096 pixels at 4 per mm
    for (auto _ : state) {
        const q7::Result<q7::Metafile> mf = q7::ReadEmf(file);
        if (!mf) {
            state.SkipWithError(mf.Message().c_str());
            break;
        }
        const q7::Result<QImage> image = q7::RenderMetafile(*mf, [] { return true; });
        if (!image) {
            state.SkipWithError(image.Message().c_str());
            break;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}
BENCHMARK(PlayLargestPolygon)
    ->Arg(1000)
    ->Arg(6000)
    ->Arg(12000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // fonts and painting
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
