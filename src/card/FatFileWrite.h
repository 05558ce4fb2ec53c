#pragma once
// WriteFatFile: a PC file into a file on the module's FAT card. "@t" with the name and
// size, then the bytes in blocks, each but the last acknowledged by the module, and one
// final byte. Logs the start, the end with the throughput and, on request, every block.

#include "link/Engine.h"
#include "link/Progress.h"
#include "link/Result.h"

#include <cstdint>
#include <string>

namespace q7 {

// The size field holds 32 bits: a larger file is refused before anything is sent.
inline constexpr std::uint64_t kFatFileMaxBytes = 0xFFFFFFFFull;

// handshake: the "@t" handshake byte (BuildWriteHandshake). resetProgress: the bar's
// maximum becomes this file's block count and it starts at 0; otherwise it counts on
// from where it stands (a series of files on one bar). logAll: one line per block.
// Succeeds when the module acknowledged the whole file with a final 0x06; a failure's
// message is the line or message already reported (the bar is then red).
Status WriteFatFile(Engine& engine, const std::string& pcPath, Byte handshake,
                    const std::string& cardName, ProgressSink& progress, bool resetProgress,
                    bool logAll, const LogSink& sink);

} // namespace q7
