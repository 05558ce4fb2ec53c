#pragma once
// The entry point every fuzz target defines; libFuzzer calls it, and so does the
// corpus replay of the normal test run.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
