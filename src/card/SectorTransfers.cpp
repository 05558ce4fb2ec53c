/*
 * Streams a PC file to consecutive raw card sectors and back, one 512-byte block per command, so
 * file length does not drive memory use. WriteSectors carries on past sectors the module does not
 * acknowledge and judges them at the end, while ReadSectors stops at the first sector that is not
 * whole. Blocks read go into a FileReplacer, which takes the target's place only on Commit.
 * Trouble with the PC file returns at once with a message in TransferEnd; trouble with the link
 * goes to the log and ends as Failed.
 */
#include "card/SectorTransfers.h"

#include "link/WholeFile.h"

#include "card/SectorReader.h"
#include <optional>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace q7 {

namespace {

constexpr std::int64_t kLast = kLastSector;

TransferEnd FileError(std::string message) {
    return {TransferEnd::Kind::FileError, std::move(message)};
}

TransferEnd Failed() {
    return {TransferEnd::Kind::Failed, {}};
}

std::string PastLastLine(const char* what, std::int64_t sector) {
    return std::string(what) + " stopped before sector " + std::to_string(sector) +
           ": the card's sector addresses end at " + std::to_string(kLast) +
           " and the next would wrap to sector 0";
}

// Borrows the read command for its three address bytes and swaps the letter. The final resize
// pads: a last block of 100 bytes makes 105 and grows to 517. Size must not exceed 512, or the
// same resize would cut data off.
CommandBytes WriteSectorCommand(std::uint32_t sector, const Byte* data, std::size_t size) {
    CommandBytes c = BuildReadSector(sector);
    c[1] = 'W';
    c.insert(c.end(), data, data + size);
    c.resize(5 + kSectorBytes, 0x00);
    return c;
}

} // namespace

TransferEnd Finished() {
    return {};
}

std::string TotalTimeLine(Engine& engine, std::uint32_t startMs) {
    // The tick counter is monotonic (a transfer across midnight stays positive);
    // differences are taken unsigned across its wrap.
    const std::uint32_t spent = engine.GetClock().TickMs() - startMs;
    // A start of 0xFFFFFF00 and a reading of 0x100 differ by 0x200, which gives 0.512 seconds.
    return "Total time =  " + engine.Numbers().Fixed(spent / 1000.0, 3);
}

TransferEnd WriteSectors(Engine& engine, const std::string& path, std::int64_t startSector,
                         const LogSink& log) {
    const auto Log = [&log](const std::string& line) {
        if (log)
            log(line);
    };
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return FileError("Cannot read " + path + ": " + std::strerror(errno));
    if (startSector < 0 || startSector > kLast) {
        Log("Starting Sector must be from 0 to " + std::to_string(kLast) + ", not " +
            std::to_string(startSector) + "; nothing was sent");
        return Failed();
    }

    // Lets the loop tell a port lost on the way from one that was never open. Without a port from
    // the start, the loop runs through the file and counts nothing as unacknowledged.
    const bool portWasOpen = engine.PortOpen();
    const std::uint32_t startMs = engine.GetClock().TickMs();
    std::int64_t sector = startSector;
    std::int64_t sent = 0;
    std::int64_t unacknowledged = 0;
    Byte block[kSectorBytes];
    TransferEnd end = Finished();
    for (;;) {
        file.read(reinterpret_cast<char*>(block), sizeof block);
        // A short last block also puts the stream in a failed state, so the byte count decides
        // what to send and only bad() counts as a read error.
        const auto got = static_cast<std::size_t>(file.gcount());
        if (file.bad())
            return FileError("Cannot read " + path + ": " + std::strerror(errno));
        // Reached by an empty file and by one whose length is a multiple of 512; no sector of pure
        // padding is sent for them.
        if (got == 0)
            break;
        // Tested only once there is data to place, so a file that ends exactly in the last sector
        // finishes normally.
        if (sector > kLast) {
            Log(PastLastLine("Write Sectors", sector));
            end = Failed();
            break;
        }
        const Transaction t =
            engine.sendcmd(WriteSectorCommand(static_cast<std::uint32_t>(sector), block, got),
                           SendOptions{.log = false, .showOutcome = false}, log);
        // Comes before the count, so the sector under way when the port went is not reported as
        // sent.
        if (portWasOpen && !engine.PortOpen()) {
            Log("Write Sectors stopped at sector " + std::to_string(sector) +
                ": the port was lost");
            end = Failed();
            break;
        }
        ++sent;
        if (t.moduleAsked && !t.Acked())
            ++unacknowledged;
        // Closing the window stops every wait: the loop ends too.
        if (engine.StopRequested()) {
            Log("Write Sectors stopped after sector " + std::to_string(sector));
            end = Failed();
            break;
        }
        ++sector;
        if (got < sizeof block)
            break;
    }
    Log(TotalTimeLine(engine, startMs));
    // Applies however the loop ended: a file sent to its end still fails if one sector went
    // unacknowledged.
    if (unacknowledged > 0) {
        Log(std::to_string(unacknowledged) + " of " + std::to_string(sent) +
            " sectors were not acknowledged");
        end = Failed();
    }
    return end;
}

TransferEnd ReadSectors(Engine& engine, const std::optional<std::string>& path, std::int64_t start,
                        std::int64_t count, bool keepPartial, const LogSink& log) {
    const auto Log = [&log](const std::string& line) {
        if (log)
            log(line);
    };
    // Opened before any sector is asked for, so a target that cannot be written is known at once.
    // Without a path the sectors are read and checked, and their bytes dropped.
    std::optional<FileReplacer> file;
    if (path) {
        Result<FileReplacer> opened = FileReplacer::Begin(*path);
        if (!opened)
            return FileError(opened.Message());
        file.emplace(std::move(opened).Value());
    }
    // Subtracting on both sides keeps a huge count from overflowing the comparison, and start is
    // checked first. Starting at the last sector, a count of 1 passes and 2 is refused. A count of
    // zero or less skips both this check and the loop.
    if (count > 0 && (start < 0 || start > kLast || count - 1 > kLast - start)) {
        Log("Read Sectors: sectors from " + std::to_string(start) + " to " +
            std::to_string(start + (count - 1)) + " are outside 0 to " + std::to_string(kLast) +
            "; nothing was read");
        return Failed();
    }

    const std::uint32_t startMs = engine.GetClock().TickMs();
    // What was read before a failure or a stop stays only with keepPartial.
    const auto keepWhatCame = [&]() -> TransferEnd {
        if (file && keepPartial) {
            if (const Status kept = file->Commit(); !kept)
                return FileError(kept.Message());
        }
        return Failed();
    };
    std::uint64_t surplus = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const auto sector = static_cast<std::uint32_t>(start + i);
        // Closing the window stops every wait: the loop ends too.
        if (engine.StopRequested()) {
            Log("Read Sectors stopped before sector " + std::to_string(sector));
            return keepWhatCame();
        }
        // sendcmd discards what is pending first: a late byte of the last sector
        // never becomes the first of this one.
        const SectorRead read =
            ReadSector(engine, sector, SendOptions{.log = false, .showOutcome = false}, log);
        // Catches refusals and a missing module as well as short sectors: the line then shows 1 or
        // 4 bytes for a refusal and 0 for no module. The bytes of such a sector are not written,
        // so a kept file holds whole sectors only.
        if (!read.Ok()) {
            Log("Error reading Sector " + std::to_string(sector) +
                ",bytes read = " + std::to_string(read.bytes.size()));
            return keepWhatCame();
        }
        // The reader took them off the line: they are told once, at the end.
        surplus += read.surplus;
        if (file) {
            // Returns without a commit even with keepPartial, unlike the link failures above.
            if (const Status written = file->Write(read.bytes); !written)
                return FileError(written.Message());
        }
    }
    if (surplus > 0)
        Log("Read Sectors: " + std::to_string(surplus) +
            " bytes that came beyond their sectors were discarded");
    Log(TotalTimeLine(engine, startMs));
    // Success is reported only after the commit, since until then the target still has its old
    // content.
    if (file) {
        if (const Status written = file->Commit(); !written)
            return FileError(written.Message());
    }
    return Finished();
}

} // namespace q7
