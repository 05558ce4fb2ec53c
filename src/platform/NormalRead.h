#pragma once
// The normal read mode's time-outs, shared by every port: a read of n bytes returns when
// n have come, 300 ms after the last byte, or n + 1 ms after it began, whichever is
// first. The port supplies how to take what it holds and how to wait for more.

#include "link/Bytes.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

namespace q7 {

inline constexpr std::chrono::milliseconds kInterByteTimeout{300};

// A discard that follows this soon on a look at waiting input that found nothing (the
// engine does both right before each command) needs no look of its own; any later, or
// after any other operation, it looks again.
inline constexpr std::chrono::microseconds kEmptyLookValid{20};

// take(out, count) moves up to count - out.size() held bytes into out; wait(deadline)
// waits for input until deadline; usable() is false once the port is closed or lost.
template <typename Take, typename Wait, typename Usable>
ByteString ReadNormalMode(std::size_t count, Take take, Wait wait, Usable usable) {
    using Steady = std::chrono::steady_clock;
    ByteString out;
    const auto start = Steady::now();
    const auto total = start + std::chrono::milliseconds(static_cast<long long>(count) + 1);
    std::optional<Steady::time_point> lastByte;
    take(out, count);
    if (!out.empty())
        lastByte = start;
    while (out.size() < count && usable()) {
        auto limit = total;
        if (lastByte)
            limit = std::min(limit, *lastByte + kInterByteTimeout);
        const auto before = out.size();
        wait(limit);
        take(out, count);
        const auto now = Steady::now();
        if (out.size() > before)
            lastByte = now;
        else if (now >= limit)
            break;
    }
    return out;
}

} // namespace q7
