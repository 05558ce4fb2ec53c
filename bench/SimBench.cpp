// The simulator through sendcmd in No Display mode, with the log, on a 240 x 320 panel
// (device class 1). Each benchmark reports the time the same bytes take on the line at
// 282353 baud (10 bits a byte) as "line_us" and the ratio as "times_faster".
//
// The BM_Raster entries time each drawing primitive alone beside a plain reference
// loop that writes the same pixels into a 32-bit-per-pixel buffer, the loop a C
// programmer would write and the compiler vectorises: "ref_us", and "x_ref" the
// primitive's time over the loop's (goal: at most 2).
//
//   bench_sim [--rom=FILE] [benchmark options]
// The text benchmarks need a ROM image: --rom, else $Q7_BENCH_ROM, else the bundled
// Vireon-240x320.Q7Rom beside the executable (Disp/H/). Without one it stops.

#include "commands/GraphicsCommands.h"
#include "commands/TextCommands.h"
#include "link/LogModel.h"
#include "q7test/FakeSimHost.h"
#include "q7test/Fakes.h"
#include "script/ScriptRunner.h"
#include "sim/CommandSimulator.h"
#include "sim/Raster.h"
#include "sim/RomImage.h"
#include "sim/SimPanel.h"
#include "sim/TextRender.h"
#include "sim/ToneGenerator.h"

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using q7::Byte;
using q7::ByteString;

// Loaded once in main; every world draws with a copy.
q7::RomImage g_rom;

struct SimWorld {
    q7test::FakeWorld w;
    q7::RomImage rom;
    q7::SimPanel panel;
    q7test::FakeSimHost host{w};
    q7::CommandSimulator simulator{
        q7::DisplayState{panel, rom, w.engine.Link(), w.engine.Settings()}, host};
    q7::LogModel log{[](std::string_view t) { return static_cast<int>(t.size()) * 7; }};
    q7::LogSink sink = [this](std::string_view line) { log.Append(line); };

    SimWorld() {
        rom = g_rom;
        w.engine.AttachSimulator(&simulator);
        w.engine.Link().deviceClass = 1;
        w.engine.Link().width = w.engine.Link().horizontalResolution = 240;
        w.engine.Link().height = w.engine.Link().verticalResolution = 320;
        panel.SetSize(240, 320);
    }
    void Send(const ByteString& command) { w.engine.sendcmd(command, q7::SendOptions{}, sink); }
    void Forget() {
        // Keeps the recording and the log from growing without bound across iterations.
        if (w.script.recorded.size() > (1u << 24))
            w.script.ClearRecording();
        if (log.Lines().size() > 100000)
            log.Clear();
    }
};

// Adds the line time of one command and how many times faster the simulation is,
// from the wall time the loop took.
void Report(benchmark::State& state, std::chrono::steady_clock::duration spent,
            std::size_t bytesPerCommand, double commandsPerIteration) {
    const double commands = static_cast<double>(state.iterations()) * commandsPerIteration;
    const double simUs = std::chrono::duration<double, std::micro>(spent).count() / commands;
    const double lineUs = static_cast<double>(bytesPerCommand) * 10.0 / 282353.0 * 1e6;
    state.counters["sim_us"] = simUs;
    state.counters["line_us"] = lineUs;
    state.counters["times_faster"] = lineUs / simUs;
    state.SetItemsProcessed(static_cast<std::int64_t>(commands));
}

// Times the benchmark loop on the wall clock.
class LoopTimer {
  public:
    LoopTimer() : m_start(std::chrono::steady_clock::now()) {}
    std::chrono::steady_clock::duration Spent() const {
        return std::chrono::steady_clock::now() - m_start;
    }

  private:
    std::chrono::steady_clock::time_point m_start;
};

ByteString FullScreenImage() {
    ByteString c{'I'};
    q7::Append(c, q7::EncodeX(0, 1));
    q7::Append(c, q7::EncodeY(0, 1));
    q7::Append(c, q7::EncodeX(240, 1));
    q7::Append(c, q7::EncodeY(320, 1));
    c.push_back(0x10); // 16-bit colour
    for (int i = 0; i < 240 * 320; ++i) {
        c.push_back(static_cast<Byte>(i >> 8));
        c.push_back(static_cast<Byte>(i));
    }
    return c;
}

void BM_FullScreenImage(benchmark::State& state) {
    SimWorld s;
    const ByteString image = FullScreenImage();
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(image);
        s.Forget();
    }
    Report(state, timer.Spent(), image.size(), 1);
}
BENCHMARK(BM_FullScreenImage)->Unit(benchmark::kMicrosecond);

void BM_FullScreenRectangle(benchmark::State& state) {
    SimWorld s;
    const ByteString rect = q7::BuildRectangle({{0, 0}, {240, 320}, {0, 200, 80}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(rect);
        s.Forget();
    }
    Report(state, timer.Spent(), rect.size(), 1);
}
BENCHMARK(BM_FullScreenRectangle)->Unit(benchmark::kMicrosecond);

// "E" with the back colour.
void BM_EraseScreen(benchmark::State& state) {
    SimWorld s;
    const ByteString erase{'E'};
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(erase);
        s.Forget();
    }
    Report(state, timer.Spent(), erase.size(), 1);
}
BENCHMARK(BM_EraseScreen)->Unit(benchmark::kMicrosecond);

// A filled circle of radius 100 in the middle of the panel.
void BM_Circle100(benchmark::State& state) {
    SimWorld s;
    const ByteString circle = q7::BuildCircle({120, 160, 100, {0, 200, 80}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(circle);
        s.Forget();
    }
    Report(state, timer.Spent(), circle.size(), 1);
}
BENCHMARK(BM_Circle100)->Unit(benchmark::kMicrosecond);

void BM_String44Magnified(benchmark::State& state) {
    SimWorld s;
    const ByteString text = q7::BuildUnformattedString(
        {0, 40, 1, false, {255, 255, 255}, 2, 2, "The quick brown fox jumps over the lazy dog."},
        1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(text);
        s.Forget();
    }
    Report(state, timer.Spent(), text.size(), 1);
}
BENCHMARK(BM_String44Magnified)->Unit(benchmark::kMicrosecond);

// The lightest commands show the engine's own cost per transaction.
void BM_PutPixel(benchmark::State& state) {
    SimWorld s;
    const ByteString pixel = q7::BuildPutPixel({{120, 160}, {255, 255, 0}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(pixel);
        s.Forget();
    }
    Report(state, timer.Spent(), pixel.size(), 1);
}
BENCHMARK(BM_PutPixel);

void BM_DiagonalLine(benchmark::State& state) {
    SimWorld s;
    const ByteString line = q7::BuildLine({{0, 0}, {239, 319}, {255, 0, 0}}, 1);
    const LoopTimer timer;
    for (auto _ : state) {
        s.Send(line);
        s.Forget();
    }
    Report(state, timer.Spent(), line.size(), 1);
}
BENCHMARK(BM_DiagonalLine);

// 5000 commands of every drawing kind at random places, run as a loaded script.
ByteString MixedScript(std::size_t& bytes) {
    std::mt19937 random(5000);
    auto r = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ByteString script;
    for (int i = 0; i < 5000; ++i) {
        const q7::PcColor colour{static_cast<std::uint8_t>(r(256)),
                                 static_cast<std::uint8_t>(r(256)),
                                 static_cast<std::uint8_t>(r(256))};
        switch (i % 6) {
        case 0:
            q7::Append(script, q7::BuildCircle({r(240), r(320), 1 + r(40), colour}, 1));
            break;
        case 1:
            q7::Append(script, q7::BuildLine({{r(240), r(320)}, {r(240), r(320)}, colour}, 1));
            break;
        case 2:
            q7::Append(script, q7::BuildRectangle({{r(240), r(320)}, {r(240), r(320)}, colour}, 1));
            break;
        case 3:
            q7::Append(script,
                       q7::BuildTriangle(
                           {{r(240), r(320)}, {r(240), r(320)}, {r(240), r(320)}, colour}, 1));
            break;
        case 4:
            q7::Append(script, q7::BuildPutPixel({{r(240), r(320)}, colour}, 1));
            break;
        default:
            q7::Append(script, q7::BuildUnformattedString(
                                   {r(200), r(300), r(4), false, colour, 1, 1, "Hello"}, 1));
            break;
        }
    }
    bytes = script.size();
    script.push_back(0x0C);
    return script;
}

void BM_MixedScript5000(benchmark::State& state) {
    SimWorld s;
    std::size_t bytes = 0;
    const ByteString script = MixedScript(bytes);
    q7::ScriptRunner runner(s.w.engine, s.w.script, s.sink);
    const LoopTimer timer;
    for (auto _ : state) {
        s.w.script.loaded = script;
        s.w.script.nextPos = 1;
        s.w.script.setscrpstat(q7::ScriptStatus::Loaded);
        runner.Run();
        s.Forget();
    }
    // Per command: the average command's line time.
    Report(state, timer.Spent(), bytes / 5000, 5000);
}
BENCHMARK(BM_MixedScript5000)->Unit(benchmark::kMillisecond);

// ---- Each primitive beside a plain loop doing the same pixel work.

constexpr int kW = 240;
constexpr int kH = 320;

using Plain = std::vector<std::uint32_t>;

std::uint32_t PlainOf(q7::PcColor c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// A colour that changes with every iteration, so no iteration repeats the last one's
// stores.
q7::PcColor ColourOf(long i) {
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 3),
            static_cast<std::uint8_t>(i * 7)};
}

// Times `primitive` on a 240 x 320 panel and `reference` on a plain buffer of the same
// size, each `batch` times an iteration; the iteration time is the primitive's.
template <typename Primitive, typename Reference>
void SideBySide(benchmark::State& state, int batch, Primitive primitive, Reference reference) {
    using Clock = std::chrono::steady_clock;
    q7::SimPanel panel;
    panel.SetSize(kW, kH);
    Plain plain(static_cast<std::size_t>(kW) * kH);
    double primitiveSeconds = 0;
    double referenceSeconds = 0;
    long i = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < batch; ++k)
            primitive(panel, ColourOf(++i));
        benchmark::DoNotOptimize(panel.Pixels().data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int k = 0; k < batch; ++k)
            reference(plain.data(), PlainOf(ColourOf(++i)));
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        const double p = std::chrono::duration<double>(t1 - t0).count();
        primitiveSeconds += p;
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(p);
    }
    const double n = static_cast<double>(state.iterations()) * batch;
    state.counters["prim_us"] = 1e6 * primitiveSeconds / n;
    state.counters["ref_us"] = 1e6 * referenceSeconds / n;
    state.counters["x_ref"] = referenceSeconds > 0 ? primitiveSeconds / referenceSeconds : 0;
}

void PlainBox(std::uint32_t* p, int x1, int y1, int x2, int y2, std::uint32_t c) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            p[y * kW + x] = c;
}

// Bresenham's line from the first point up to, not including, the second.
void PlainLine(std::uint32_t* p, int x1, int y1, int x2, int y2, std::uint32_t c) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    const int steps = std::max(dx, dy);
    int err = steps / 2;
    int x = x1;
    int y = y1;
    for (int i = 0; i < steps; ++i) {
        p[y * kW + x] = c;
        if (dx >= dy) {
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        } else {
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

// Row spans of a disc of radius r around (cx, cy), one square root a row.
void PlainDisc(std::uint32_t* p, int cx, int cy, int r, std::uint32_t c) {
    for (int y = cy - r; y < cy + r; ++y) {
        const double dy = y + 0.5 - cy;
        const int half = static_cast<int>(std::sqrt(static_cast<double>(r) * r - dy * dy));
        for (int x = cx - half; x < cx + half; ++x)
            p[y * kW + x] = c;
    }
}

// The ring the outline primitive draws: the disc's pixels with a left, right, upper or
// lower neighbour outside it, from one square root a row.
void PlainRing(std::uint32_t* p, int cx, int cy, int r, std::uint32_t c) {
    struct Row {
        int l = 1;
        int r = 0;
    };
    auto row = [&](int y) {
        const double dy = y + 0.5 - cy;
        const double q = static_cast<double>(r) * r - dy * dy;
        if (q < 0)
            return Row{};
        const int half = static_cast<int>(std::sqrt(q));
        return Row{cx - half, cx + half - 1};
    };
    Row above = row(cy - r - 1);
    Row here = row(cy - r);
    for (int y = cy - r; y < cy + r; ++y) {
        const Row below = row(y + 1);
        const int il = std::max({here.l + 1, above.l, below.l});
        const int ir = std::min({here.r - 1, above.r, below.r});
        const bool edgeRow = above.l > above.r || below.l > below.r || il > ir;
        const int leftEnd = edgeRow ? here.r : il - 1;
        for (int x = here.l; x <= leftEnd; ++x)
            p[y * kW + x] = c;
        if (!edgeRow)
            for (int x = ir + 1; x <= here.r; ++x)
                p[y * kW + x] = c;
        above = here;
        here = below;
    }
}

void BM_RasterErase(benchmark::State& state) {
    SideBySide(
        state, 1, [](q7::SimPanel& panel, q7::PcColor c) { panel.FillAll(c); },
        [](std::uint32_t* p, std::uint32_t c) { PlainBox(p, 0, 0, kW, kH, c); });
}
BENCHMARK(BM_RasterErase)->UseManualTime();

void BM_RasterFullScreenBox(benchmark::State& state) {
    SideBySide(
        state, 1, [](q7::SimPanel& panel, q7::PcColor c) { q7::FillBox(panel, 0, 0, kW, kH, c); },
        [](std::uint32_t* p, std::uint32_t c) { PlainBox(p, 0, 0, kW, kH, c); });
}
BENCHMARK(BM_RasterFullScreenBox)->UseManualTime();

// Not the full width: a fill row by row.
void BM_RasterBox200x100(benchmark::State& state) {
    SideBySide(
        state, 4,
        [](q7::SimPanel& panel, q7::PcColor c) { q7::FillBox(panel, 20, 50, 220, 150, c); },
        [](std::uint32_t* p, std::uint32_t c) { PlainBox(p, 20, 50, 220, 150, c); });
}
BENCHMARK(BM_RasterBox200x100)->UseManualTime();

void BM_RasterFrameBox(benchmark::State& state) {
    SideBySide(
        state, 16, [](q7::SimPanel& panel, q7::PcColor c) { q7::FrameBox(panel, 0, 0, kW, kH, c); },
        [](std::uint32_t* p, std::uint32_t c) {
            PlainBox(p, 0, 0, kW, 1, c);
            PlainBox(p, 0, kH - 1, kW, kH, c);
            PlainBox(p, 0, 0, 1, kH, c);
            PlainBox(p, kW - 1, 0, kW, kH, c);
        });
}
BENCHMARK(BM_RasterFrameBox)->UseManualTime();

void BM_RasterCircle100(benchmark::State& state) {
    SideBySide(
        state, 1,
        [](q7::SimPanel& panel, q7::PcColor c) { q7::DrawEllipse(panel, 20, 60, 220, 260, c, c); },
        [](std::uint32_t* p, std::uint32_t c) { PlainDisc(p, 120, 160, 100, c); });
}
BENCHMARK(BM_RasterCircle100)->UseManualTime();

void BM_RasterCircleOutline100(benchmark::State& state) {
    SideBySide(
        state, 4,
        [](q7::SimPanel& panel, q7::PcColor c) {
            q7::DrawEllipseOutline(panel, 20, 60, 220, 260, c);
        },
        [](std::uint32_t* p, std::uint32_t c) { PlainRing(p, 120, 160, 100, c); });
}
BENCHMARK(BM_RasterCircleOutline100)->UseManualTime();

void BM_RasterDiagonalLine(benchmark::State& state) {
    SideBySide(
        state, 8,
        [](q7::SimPanel& panel, q7::PcColor c) { q7::DrawLine(panel, 0, 0, 239, 319, c); },
        [](std::uint32_t* p, std::uint32_t c) { PlainLine(p, 0, 0, 239, 319, c); });
}
BENCHMARK(BM_RasterDiagonalLine)->UseManualTime();

// 1000 single pixels at random places.
void BM_RasterPutPixel1000(benchmark::State& state) {
    static const std::vector<q7::Point> points = [] {
        std::mt19937 random(1000);
        std::vector<q7::Point> v;
        for (int i = 0; i < 1000; ++i)
            v.push_back({static_cast<int>(random() % kW), static_cast<int>(random() % kH)});
        return v;
    }();
    SideBySide(
        state, 1,
        [](q7::SimPanel& panel, q7::PcColor c) {
            for (const q7::Point& pt : points)
                q7::PutPixel(panel, pt.x, pt.y, c);
        },
        [](std::uint32_t* p, std::uint32_t c) {
            for (const q7::Point& pt : points)
                p[pt.y * kW + pt.x] = c;
        });
}
BENCHMARK(BM_RasterPutPixel1000)->UseManualTime();

// A full-panel image command through the simulator beside the plain decode loop: the
// big-endian 5-6-5 words turned into 24-bit pixels row by row.
void BM_RasterFullPanelImage(benchmark::State& state) {
    static SimWorld world;
    static const ByteString image = FullScreenImage();
    static const std::size_t header = image.size() - static_cast<std::size_t>(kW) * kH * 2;
    SideBySide(
        state, 1, [](q7::SimPanel&, q7::PcColor) { world.simulator.Simulate(image); },
        [](std::uint32_t* p, std::uint32_t) {
            const Byte* from = image.data() + header;
            for (int i = 0; i < kW * kH; ++i, from += 2) {
                const unsigned v = static_cast<unsigned>(from[0] << 8 | from[1]);
                p[i] = ((v >> 11 & 0x1F) << 19) | ((v >> 5 & 0x3F) << 10) | ((v & 0x1F) << 3);
            }
        });
}
BENCHMARK(BM_RasterFullPanelImage)->UseManualTime();

// A triangle over most of the panel: the scanline fill and its outline.
void BM_RasterTriangle(benchmark::State& state) {
    static const q7::Point v[3] = {{10, 10}, {230, 100}, {60, 310}};
    SideBySide(
        state, 1, [](q7::SimPanel& panel, q7::PcColor c) { q7::FillPolygon(panel, v, c); },
        [](std::uint32_t* p, std::uint32_t c) {
            for (int y = 10; y <= 310; ++y) {
                double l = 1e9;
                double r = -1e9;
                for (int e = 0; e < 3; ++e) {
                    q7::Point a = v[e];
                    q7::Point b = v[(e + 1) % 3];
                    if (a.y > b.y)
                        std::swap(a, b);
                    if (y < a.y || y >= b.y)
                        continue;
                    const double x = a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y);
                    l = std::min(l, x);
                    r = std::max(r, x);
                }
                for (int x = static_cast<int>(std::ceil(l)); x <= static_cast<int>(r); ++x)
                    p[y * kW + x] = c;
            }
            for (int e = 0; e < 3; ++e)
                PlainLine(p, v[e].x, v[e].y, v[(e + 1) % 3].x, v[(e + 1) % 3].y, c);
        });
}
BENCHMARK(BM_RasterTriangle)->UseManualTime();

// 44 characters of font 1, each pixel 2 x 2, transparent.
void BM_RasterString44Magnified(benchmark::State& state) {
    static constexpr std::string_view kText = "The quick brown fox jumps over the lazy dog.";
    const q7::RomFont* font = q7::FontOf(g_rom, 1);
    if (!font) {
        state.SkipWithError("the ROM image has no font 1");
        return;
    }
    SideBySide(
        state, 1,
        [](q7::SimPanel& panel, q7::PcColor c) {
            q7::DrawUnformattedString(panel, g_rom, 0, 40, 0x11, c, 2, 2, kText, false);
        },
        [font](std::uint32_t* p, std::uint32_t c) {
            // Proportional: each glyph's own width, wrapping as the primitive does.
            int x = 0;
            int y = 40;
            for (const char ch : kText) {
                const int i = static_cast<unsigned char>(ch) - font->firstChar;
                if (i < 0 || i >= font->charCount)
                    continue;
                const int cw = font->widths[static_cast<std::size_t>(i)];
                const Byte* glyph = font->glyphs.data() + static_cast<std::size_t>(i) *
                                                              font->cellHeight * font->bytesPerRow;
                for (int r = 0; r < font->cellHeight; ++r)
                    for (int k = 0; k < cw; ++k)
                        if ((glyph[r * font->bytesPerRow + k / 8] >> (7 - k % 8)) & 1)
                            for (int d = 0; d < 2; ++d)
                                for (int e = 0; e < 2; ++e)
                                    if (x + 2 * k + e < kW && y + 2 * r + d < kH)
                                        p[(y + 2 * r + d) * kW + x + 2 * k + e] = c;
                x += 2 * cw;
                if (x + font->cellWidth * 2 > kW) {
                    x = 0;
                    y += font->cellHeight * 2;
                }
            }
        });
}
BENCHMARK(BM_RasterString44Magnified)->UseManualTime();

// The ROM image the text benchmarks draw with.
std::string RomPath(int& argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--rom=")) {
            path = a.substr(6);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (path.empty())
        if (const char* env = std::getenv("Q7_BENCH_ROM"))
            path = env;
    if (path.empty()) {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path folder =
            ec ? std::filesystem::path(argv[0]).parent_path() : self.parent_path();
        path = (folder / "Disp/H/Vireon-240x320.Q7Rom").string();
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    const std::string romPath = RomPath(argc, argv);
    const auto load = q7::load_Rom(romPath, g_rom);
    if (!load) {
        // Without fonts the text benchmarks draw nothing and look many times too fast.
        std::fprintf(stderr, "bench_sim: cannot use the ROM image %s: %s\n", romPath.c_str(),
                     load.Message().c_str());
        std::fprintf(stderr, "bench_sim: give one with --rom=FILE or Q7_BENCH_ROM\n");
        return 1;
    }
    return RunBenchmarks(argc, argv);
}
