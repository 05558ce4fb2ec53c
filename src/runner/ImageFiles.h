#pragma once
// PNG files for the runner's screens and goldens. The core has no image codec of its
// own; the platform layer reads and writes them, and tests hand in a fake.

#include "link/Result.h"
#include "runner/RgbImage.h"

#include <string>

namespace q7 {

class ImageFiles {
  public:
    virtual ~ImageFiles() = default;
    // A missing or unreadable file fails with a message naming it.
    virtual Result<RgbImage> ReadPng(const std::string& path) = 0;
    // Whole or not at all: a failure leaves neither half a file nor a damaged old one.
    virtual Status WritePng(const std::string& path, const RgbImage& image) = 0;
};

} // namespace q7
