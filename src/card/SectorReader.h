#pragma once
// The one reader of a raw card sector: "@R" with the sector's three address bytes, then
// as many one-byte reads as it takes to complete the 512 bytes; bytes beyond them are
// discarded and counted. Every user of card
// sectors goes through it ("Read Sect", the card-backed simulations, "Read Sectors",
// the write-and-verify tests), so a refusal and a short sector mean the same everywhere.

#include "link/Engine.h"
#include "protocol/ModuleConstants.h"

#include <cstdint>

namespace q7 {

// Empty one-byte reads in a row after which a sector that stopped short is given up: at
// about 2 ms a read, a silent module costs some 200 ms, never a hang.
inline constexpr int kSectorEmptyReads = 100;
// Bytes taken off the line after a whole sector before the reader gives up waiting for
// quiet: bounds a module that never stops sending.
inline constexpr std::size_t kSectorSurplusMax = 4096;

// "@R", byte AdH, word AdL.
CommandBytes BuildReadSector(std::uint32_t sector);

struct SectorRead {
    enum class Kind {
        Ok,       // bytes holds the 512 bytes of the sector
        Refused,  // a lone 0x15, or four bytes starting with 0x15
        Short,    // the module stopped before 512 bytes; bytes holds what came
        NoModule, // no port open (No Display, a lost device): nothing was asked
    };
    Kind kind = Kind::NoModule;
    ByteString bytes;
    // Bytes that came beyond the 512 of the sector, discarded. The stray bytes of a
    // faulty module: a transfer that must not shift its sectors fails on them.
    std::size_t surplus = 0;
    Transaction transaction; // the "@R" itself
    bool Ok() const { return kind == Kind::Ok; }
};

// Sends "@R" through sendcmd with `options` (the log line is the caller's choice: "Read
// Sect" logs it without an outcome, the simulations not at all) and completes the
// sector. The completion stops on a lost device and when the waits are stopped. After a
// whole sector it reads on until the line is quiet for three byte times: what came is
// counted in `surplus`, so that a late byte can never open the next sector.
SectorRead ReadSector(Engine& engine, std::uint32_t sector, const SendOptions& options,
                      const LogSink& sink);

// True for the two refusal forms of a sector read.
bool IsSectorRefusal(const ByteString& reply);

} // namespace q7
