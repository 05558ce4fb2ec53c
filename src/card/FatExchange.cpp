/*
 * Waits for single reply bytes and supplies the figures and wording that end a FAT transfer.
 * Nothing here reports a failure itself: the write path tests the WaitEnd from AwaitByte and
 * passes Lost or Stopped on to StoppedText.
 */
#include "card/FatExchange.h"

#include "link/NumberText.h"

namespace q7::fat {

WaitResult AwaitByte(LineExchange& line, bool pumpFirst, int pauseMs) {
    ByteString got;
    switch (line.ReadMore(got, ReadRule{.count = 1,
                                        .emptyReads = kWaitAttempts,
                                        .afterDrain = true,
                                        .pumpFirst = pumpFirst,
                                        .pauseMs = pauseMs})) {
    case ReadEnd::Count:
        return {WaitEnd::Byte, got[0]};
    case ReadEnd::Stopped:
        return {WaitEnd::Stopped, 0};
    case ReadEnd::Lost:
        return {WaitEnd::Lost, 0};
    // Running out of reads becomes None, which the caller words as its own timeout.
    case ReadEnd::EmptyReads:
    case ReadEnd::Quiet:
    case ReadEnd::Deadline:
        break;
    }
    return {WaitEnd::None, 0};
}

std::int64_t BlockCount(std::uint64_t size, unsigned blockSize) {
    if (blockSize == 0)
        return 1;
    // Rounds up: 101 bytes in blocks of 50 give 150 / 50 = 3.
    return static_cast<std::int64_t>((size + blockSize - 1) / blockSize);
}

double SecondsSince(Clock& clock, std::uint32_t startTick) {
    return static_cast<double>(clock.TickMs() - startTick) / 1000.0;
}

std::string EndLineTail(NumberFormat& numbers, double seconds, std::uint64_t bytes,
                        const std::string& outcome) {
    // Prevents a division by zero; the printed time keeps its real value. 960 bytes in 2 s give
    // 4800 Baud.
    const double divisor = seconds < 0.001 ? 0.001 : seconds;
    const double rate = static_cast<double>(bytes) / divisor * 10.0;
    return FormatNumber(numbers, seconds, 3, 3) + " Secs, Throughput " +
           FormatNumber(numbers, rate, 6, 1) + " Baud " + outcome;
}

std::string StoppedText(const char* transfer, WaitEnd end) {
    // Any end but Lost reads as stopped, so callers rule out Byte and None first.
    return std::string(transfer) +
           (end == WaitEnd::Lost ? " aborted, the device was lost" : " aborted, stopped");
}

} // namespace q7::fat
