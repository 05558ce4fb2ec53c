#pragma once
// A named builder case: the bytes a builder produced and the hex text they must read.

#include "link/Bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace q7test {

struct BytesCase {
    std::string name;
    q7::CommandBytes actual;
    std::string expectedHex;
};

inline std::string CaseName(const testing::TestParamInfo<BytesCase>& info) {
    return info.param.name;
}

class BytesCaseTest : public testing::TestWithParam<BytesCase> {};

} // namespace q7test
