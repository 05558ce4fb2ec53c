#pragma once
// Byte strings written the short way in tests: B({'Q', 15}), B("text"), Text("name"),
// Size(n), Pattern(n, step, first), Cat(a, b).

#include "link/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace q7test {

// Each value's low 8 bits, in order.
inline q7::ByteString B(std::initializer_list<int> values) {
    q7::ByteString bytes;
    for (int v : values)
        bytes.push_back(static_cast<q7::Byte>(v));
    return bytes;
}
// The characters as bytes, with no terminating zero.
inline q7::ByteString B(std::string_view text) {
    return q7::ByteString(text.begin(), text.end());
}
// A text as a command sends it: its characters, then 0x00.
inline q7::ByteString Text(std::string_view text) {
    q7::ByteString bytes(text.begin(), text.end());
    bytes.push_back(0x00);
    return bytes;
}
// Four bytes, high first (file sizes, long addresses).
inline q7::ByteString Size(std::uint32_t n) {
    return {static_cast<q7::Byte>(n >> 24), static_cast<q7::Byte>(n >> 16),
            static_cast<q7::Byte>(n >> 8), static_cast<q7::Byte>(n)};
}
// n bytes first, first + step, first + 2 step ... (mod 256): file data that shows
// where a byte went astray.
inline q7::ByteString Pattern(std::size_t n, int step, int first) {
    q7::ByteString bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<q7::Byte>(first + static_cast<int>(i) * step);
    return bytes;
}
inline q7::ByteString Cat(q7::ByteString a, const q7::ByteString& b) {
    q7::Append(a, b);
    return a;
}

} // namespace q7test
