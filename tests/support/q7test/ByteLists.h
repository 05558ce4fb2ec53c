#pragma once
// Byte strings written the short way in tests: B({'Q', 15}), B("text"), Cat(a, b).

#include "link/Bytes.h"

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
inline q7::ByteString Cat(q7::ByteString a, const q7::ByteString& b) {
    q7::Append(a, b);
    return a;
}

} // namespace q7test
