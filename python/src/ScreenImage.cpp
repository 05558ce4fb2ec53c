/*
 * Converts a panel's picture between the simulated panel, the runner's RgbImage with one color per
 * pixel, and a flat run of three bytes per pixel. FromRgb and ToRgb do the conversions, and the
 * panel functions and both savers go through them; LoadPicture fills the flat form straight from
 * Qt's image.
 */
#include "ScreenImage.h"

#include "platform/QtImageFiles.h"
#include "runner/ScreenCompare.h"
#include "sim/Bmp.h"

#include <QImage>
#include <QImageReader>

#include <cstring>

namespace q7 {

ScreenImage ScreenImage::FromPanel(const SimPanel& panel) {
    return FromRgb(ImageOfPanel(panel));
}

ScreenImage ScreenImage::FromRgb(const RgbImage& picture) {
    ScreenImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.rgb.reserve(picture.pixels.size() * 3);
    for (const PcColor& c : picture.pixels) {
        image.rgb.push_back(c.r);
        image.rgb.push_back(c.g);
        image.rgb.push_back(c.b);
    }
    return image;
}

RgbImage ScreenImage::ToRgb() const {
    RgbImage picture{width, height, {}};
    // The pixel count comes from the bytes, not from width and height, so the loop stays inside
    // rgb; 7 bytes give 2 pixels.
    picture.pixels.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = PcColor{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return picture;
}

void ScreenImage::ToPanel(SimPanel& panel) const {
    panel.Assign(width, height, ToRgb().pixels);
}

Status SavePng(const std::string& path, const ScreenImage& image) {
    QtImageFiles files;
    return files.WritePng(path, image.ToRgb());
}

Status SaveBmp(const std::string& path, const ScreenImage& image) {
    SimPanel panel;
    image.ToPanel(panel);
    return WriteBmpFile(path, panel);
}

Result<ScreenImage> LoadPicture(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // A golden picture is a screen: a bound far above any panel keeps a hostile file from
    // asking for gigabytes.
    reader.setAllocationLimit(64);
    QImage picture = reader.read();
    if (picture.isNull())
        return Fail("Cannot read " + path + ": " + reader.errorString().toStdString());
    picture = picture.convertToFormat(QImage::Format_RGB888);
    ScreenImage image;
    image.width = picture.width();
    image.height = picture.height();
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    // Copied row by row because QImage pads rows to a multiple of 4 bytes: at width 5 a row has 15
    // bytes of color in 16, and one big copy would slant the picture.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3,
                    picture.constScanLine(y), static_cast<std::size_t>(image.width) * 3);
    return image;
}

} // namespace q7
