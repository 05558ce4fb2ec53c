/*
 * Paints card sectors on the simulated panel and moves whole screens between that panel and the
 * module. PaintSectors is the core: it pulls sectors through a SectorSource callback and so knows
 * nothing of the engine, while ReadSectorsToScreen binds it to the engine's reader, event pump and
 * stop request. CopyDisplayToScreen has the module put its screen on the card first and, once that
 * is acknowledged, reads it back along the same path. BuildScreenImage goes the other way and only
 * builds bytes for a caller to send.
 */
#include "card/ScreenTransfers.h"

#include "card/RawCardCommands.h"
#include "card/SectorReader.h"
#include "link/Color.h"
#include "link/Coordinates.h"
#include "sim/Raster.h"

namespace q7 {

// The returned function holds the engine by reference, so the engine must outlive it. A short
// sector comes back as a success with fewer bytes; the painter tells it apart by its size.
SectorSource EngineSectorSource(Engine& engine) {
    return [&engine](std::uint32_t sector) -> Result<ByteString> {
        SectorRead read =
            ReadSector(engine, sector, SendOptions{.log = false, .showOutcome = false}, {});
        switch (read.kind) {
        case SectorRead::Kind::Ok:
        case SectorRead::Kind::Short:
            return std::move(read.bytes);
        case SectorRead::Kind::Refused:
            return Fail(std::string(kScreenSectorNak));
        case SectorRead::Kind::NoModule:
            break;
        }
        return Fail({});
    };
}

std::string ShortSectorText(std::uint32_t sector, std::size_t bytes) {
    return "Sector " + std::to_string(sector) + " returned only " + std::to_string(bytes) +
           " of 512 bytes, is the uSD card ok?";
}

// 320 x 240 in one frame is 153600 bytes, exactly 300 sectors; 10 x 10 is 200 bytes and still
// takes one. The zero for an empty block also keeps PaintSectors out of its loop, where it divides
// by the width and the frame size.
std::int64_t SectorsFor(std::int64_t w, std::int64_t h, std::int64_t frames) {
    if (w <= 0 || h <= 0 || frames <= 0)
        return 0;
    const std::int64_t bytes = w * h * frames * 2;
    return (bytes + static_cast<std::int64_t>(kSectorBytes) - 1) /
           static_cast<std::int64_t>(kSectorBytes);
}

bool PaintSectors(const SectorSource& source, SimPanel& panel, const SectorBlock& b,
                  const std::function<void()>& between, const std::function<bool()>& stop,
                  const Report& report) {
    const std::int64_t sectors = SectorsFor(b.w, b.h, b.frames);
    const std::int64_t perFrame = static_cast<std::int64_t>(b.w) * b.h;
    const std::int64_t total = perFrame * b.frames;
    // Counts pixels over the whole transfer, not per sector, so a row or a frame may begin in the
    // middle of a sector.
    std::int64_t done = 0;
    for (std::int64_t i = 0; i < sectors; ++i) {
        // Three address bytes: a block that would wrap to sector 0 ends at the last one.
        if (static_cast<std::int64_t>(b.first) + i > static_cast<std::int64_t>(kLastSector))
            return false;
        const auto sector = static_cast<std::uint32_t>(b.first + i);
        const Result<ByteString> read = source(sector);
        if (!read) {
            if (!read.Message().empty() && report)
                report(read.Message());
            panel.Notify();
            return false;
        }
        const ByteString& bytes = *read;
        // The division drops an odd last byte, so half a pixel is never drawn, and the cap ignores
        // anything a source delivers beyond one sector.
        const std::size_t words = std::min(bytes.size(), kSectorBytes) / 2;
        // The total ends the last sector early: a 10 x 10 block takes 100 of its 256 words and
        // leaves the rest undrawn.
        for (std::size_t k = 0; k < words && done < total; ++k, ++done) {
            // Every frame lands on the same block. With w = 100 and h = 50, pixel 250 falls on
            // column 50 of row 2, and so does pixel 5250 of the second frame.
            const std::int64_t inFrame = done % perFrame;
            const auto v = static_cast<Rgb565>(bytes[2 * k] << 8 | bytes[2 * k + 1]);
            PutPixel(panel, b.x + static_cast<int>(inFrame % b.w),
                     b.y + static_cast<int>(inFrame / b.w), Rgb565ToColor(v));
        }
        if (bytes.size() < kSectorBytes) {
            panel.Notify();
            if (report)
                report(ShortSectorText(sector, bytes.size()));
            return false;
        }
        panel.Notify();
        // Events run before the stop test, so a stop requested while they are processed takes
        // effect before the next sector is asked for.
        if (between)
            between();
        if (stop && stop())
            return false;
    }
    return true;
}

bool ReadSectorsToScreen(Engine& engine, SimPanel& panel, int x, int y, std::uint32_t first, int w,
                         int h, const Report& report) {
    return PaintSectors(
        EngineSectorSource(engine), panel, SectorBlock{x, y, w, h, 1, first},
        [&engine] { engine.ProcessEvents(); }, [&engine] { return engine.StopRequested(); },
        report);
}

BuiltCommand BuildScreenImage(const SimPanel& panel, int deviceClass) {
    BuiltCommand built;
    const int w = panel.Width();
    const int h = panel.Height();
    if (auto refusal = CoordinateRefusal(
            {{"Screen width", w, Axis::X}, {"Screen height", h, Axis::Y}}, deviceClass)) {
        // The bytes stay empty here, so Sends() is false and the caller has only the message to
        // show.
        built.messages.push_back(std::move(*refusal));
        return built;
    }
    CommandBytes& c = built.bytes;
    c.reserve(8 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 2);
    c.push_back('I');
    for (const ByteString& field : {EncodeX(0, deviceClass), EncodeY(0, deviceClass),
                                    EncodeX(w, deviceClass), EncodeY(h, deviceClass)})
        c.insert(c.end(), field.begin(), field.end());
    c.push_back(0x10);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            // The high byte goes first, the same pixel order PaintSectors expects from the card.
            const Rgb565 v = ColorToRgb565(GetPixel(panel, column, row));
            c.push_back(static_cast<Byte>(v >> 8));
            c.push_back(static_cast<Byte>(v & 0xFF));
        }
    }
    return built;
}

bool CopyDisplayToScreen(Engine& engine, SimPanel& panel, std::int64_t startSector,
                         const Report& report) {
    const int w = panel.Width();
    const int h = panel.Height();
    const int cls = engine.Link().deviceClass;
    // The address travels as a high byte and a low word: sector 70000 is 0x11170, sent as 1 and
    // 0x1170. The masks would quietly fold a larger number into range, so the check of startSector
    // below must come before the send.
    const CopyScreenToCardPanel copy{0, 0, w, h, (startSector >> 16) & 0xFF, startSector & 0xFFFF};
    if (auto refusal = CheckFields(copy, cls)) {
        if (report)
            report(*refusal);
        return false;
    }
    const std::int64_t sectors = SectorsFor(w, h);
    if (startSector < 0 || startSector + sectors - 1 > static_cast<std::int64_t>(kLastSector)) {
        if (report)
            report("The start sector " + std::to_string(startSector) + " and the " +
                   std::to_string(sectors) + " sectors after it must lie within 0 to " +
                   std::to_string(kLastSector) + "; nothing was sent");
        return false;
    }
    Prompts& prompts = engine.GetPrompts();
    // Set only after the refusals, whose early returns would otherwise leave the prompts busy.
    // From here on the function has a single way out, which clears it.
    prompts.SetBusy(true);
    const Transaction t = engine.sendcmd(BuildCopyScreenToCard(copy, cls),
                                         SendOptions{.log = false, .showOutcome = true}, {});
    bool painted = false;
    if (!t.moduleAsked) {
        // No module: nothing was copied and nothing can be read back.
    } else if (!t.Acked()) {
        if (report)
            report(kCopyScreenToCardFailed);
    } else {
        // The range check above ensures that the cast keeps the value.
        painted = ReadSectorsToScreen(engine, panel, 0, 0, static_cast<std::uint32_t>(startSector),
                                      w, h, report);
    }
    prompts.SetBusy(false);
    return painted;
}

} // namespace q7
