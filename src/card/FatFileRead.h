#pragma once
// ReadFatFile: a file of the module's FAT card into a PC file. "@a" with the name and a
// block size; the module answers the size and then sends a block for every
// acknowledgement, and a final 0x06. The PC file appears only after the whole transfer
// succeeded.

#include "link/Engine.h"
#include "link/Progress.h"
#include "link/Result.h"

#include <string>

namespace q7 {

// blockSize: bytes per acknowledgement, 0 to 255 (0: the whole file after the first).
// doubleAck: with 1 < blockSize < size, two acknowledgements at the start, so that the
// module may send its first two blocks back to back; the PC then stays one ahead.
// resetProgress and logAll as for WriteFatFile. A failure's message is the line or
// message already reported (the bar is then red, the PC file untouched).
Status ReadFatFile(Engine& engine, const std::string& pcPath, int blockSize,
                   const std::string& cardName, ProgressSink& progress, bool resetProgress,
                   bool logAll, bool doubleAck, const LogSink& sink);

} // namespace q7
