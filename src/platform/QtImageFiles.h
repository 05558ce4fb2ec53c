#pragma once
// PNG reading and writing through Qt's image codecs (Qt Gui only, no display needed).

#include "link/Color.h"
#include "runner/ImageFiles.h"

#include <QImage>

#include <span>

namespace q7 {

// width x height pixels, row by row from the top, as a picture Qt can draw or encode.
QImage RgbQImage(int width, int height, std::span<const PcColor> pixels);

class QtImageFiles : public ImageFiles {
  public:
    Result<RgbImage> ReadPng(const std::string& path) override;
    Status WritePng(const std::string& path, const RgbImage& image) override;
};

} // namespace q7
