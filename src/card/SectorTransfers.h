#pragma once
// "Write Sectors" and "Read Sectors": a PC file of any length to consecutive raw card
// sectors, and consecutive sectors into a PC file. Both log their lines through the
// sink and end with how they ended; a file that cannot be read or written is told apart
// from a transfer the module or the link broke off.

#include "link/Engine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace q7 {

struct TransferEnd {
    enum class Kind {
        Done,
        FileError, // the PC file could not be read or written: message says why
        Failed,    // the module or the link ended it; the log says why
    };
    Kind kind = Kind::Done;
    std::string message; // FileError only
    bool Ok() const { return kind == Kind::Done; }
};

TransferEnd Finished();

// Sends the file at path, 512 bytes to a sector ("@W", a short last block padded with
// 0x00), from startSector upwards, then logs "Total time = ". Stops with a line of its
// own before a sector past the last three-byte address (it would wrap to sector 0, the
// boot sector), when the port is lost and when the waits are stopped; a summary line
// counts the sectors the module did not acknowledge, and then the transfer failed.
TransferEnd WriteSectors(Engine& engine, const std::string& path, std::int64_t startSector,
                         const LogSink& log);

// Reads count sectors from start (through the sector reader, stale input discarded
// before each "@R") and streams them into path, when one is given, through a temporary
// file renamed over it at the end. A short sector logs "Error reading Sector " and
// stops; with keepPartial the sectors read before it are kept (renamed into place too),
// else the old file stays as it was. An error writing the file always leaves it intact.
TransferEnd ReadSectors(Engine& engine, const std::optional<std::string>& path, std::int64_t start,
                        std::int64_t count, bool keepPartial, const LogSink& log);

// The "Total time = " line of both: " %3.3n" of the seconds since startMs.
std::string TotalTimeLine(Engine& engine, std::uint32_t startMs);

} // namespace q7
