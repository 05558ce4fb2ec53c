#pragma once
// What the two FAT block transfers share: waiting for one byte that only starts to count
// once the bytes just written have had time to leave, and the elapsed time and throughput
// of the end line. The quick read mode and the busy cursor are LineExchange's.

#include "link/Engine.h"
#include "link/LineExchange.h"
#include "link/Progress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace q7::fat {

inline constexpr Byte kAck = 0x06;
inline constexpr Byte kNak = 0x15;
// Reads in a row that may come back empty before a wait gives up.
inline constexpr int kWaitAttempts = 100;

enum class WaitEnd { Byte, None, Lost, Stopped };
struct WaitResult {
    WaitEnd end = WaitEnd::None;
    Byte byte = 0;
};

// Up to kWaitAttempts counted one-byte reads until one byte comes; reads only count once
// the bytes written last on `line` have left it (at 4800 baud a 50-byte block needs
// 105 ms just to go out, longer than a whole acknowledgement wait). pumpFirst lets the
// window process its events before each read; pauseMs sleeps after each empty read.
WaitResult AwaitByte(LineExchange& line, bool pumpFirst, int pauseMs);

// Block count of the progress bar: 1 with no handshaking, else the size in blocks,
// rounded up (0 for an empty file).
std::int64_t BlockCount(std::uint64_t size, unsigned blockSize);

// Seconds since `startTick` on the monotonic clock.
double SecondsSince(Clock& clock, std::uint32_t startTick);

// "<t> Secs, Throughput <rate> Baud <outcome>": t with "%3.3n", bytes ÷ t × 10 with
// "%6.1n", where t counts as at least 1 ms.
std::string EndLineTail(NumberFormat& numbers, double seconds, std::uint64_t bytes,
                        const std::string& outcome);

// The line for a loop that ended because the device went away or the waits were stopped.
std::string StoppedText(const char* transfer, WaitEnd end);

} // namespace q7::fat
