#pragma once
// PNG reading and writing through Qt's image codecs (Qt Gui only, no display needed).

#include "runner/ImageFiles.h"

namespace q7 {

class QtImageFiles : public ImageFiles {
  public:
    Result<RgbImage> ReadPng(const std::string& path) override;
    Status WritePng(const std::string& path, const RgbImage& image) override;
};

} // namespace q7
