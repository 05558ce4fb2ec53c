#include "ScreenImage.h"

#include "link/WholeFile.h"
#include "sim/Bmp.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace q7 {

ScreenImage ScreenImage::FromPanel(const SimPanel& panel) {
    ScreenImage image;
    image.width = panel.Width();
    image.height = panel.Height();
    image.rgb.reserve(panel.Pixels().size() * 3);
    for (const PcColor& c : panel.Pixels()) {
        image.rgb.push_back(c.r);
        image.rgb.push_back(c.g);
        image.rgb.push_back(c.b);
    }
    return image;
}

void ScreenImage::ToPanel(SimPanel& panel) const {
    std::vector<PcColor> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = PcColor{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    panel.Assign(width, height, std::move(pixels));
}

Status SavePng(const std::string& path, const ScreenImage& image) {
    if (image.width <= 0 || image.height <= 0)
        return Fail("Cannot write " + path + ": the picture is empty");
    const QImage picture(image.rgb.data(), image.width, image.height, image.width * 3,
                         QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return Fail("Cannot write " + path + ": the PNG writer failed");
    return WriteFileWhole(path, ByteString(bytes.begin(), bytes.end()));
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
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3,
                    picture.constScanLine(y), static_cast<std::size_t>(image.width) * 3);
    return image;
}

ScreenDiff CompareScreens(const ScreenImage& actual, const ScreenImage& golden, int tolerance,
                          const std::vector<ScreenRect>& masks) {
    ScreenDiff result;
    result.diff = actual;
    if (actual.width != golden.width || actual.height != golden.height) {
        result.sizeDiffers = true;
        result.differing = static_cast<long>(actual.width) * actual.height;
        result.box = ScreenRect{0, 0, actual.width, actual.height};
        return result;
    }
    auto masked = [&](int x, int y) {
        return std::any_of(masks.begin(), masks.end(), [&](const ScreenRect& m) {
            return x >= m.x && y >= m.y && x < m.x + m.w && y < m.y + m.h;
        });
    };
    int x0 = actual.width, y0 = actual.height, x1 = -1, y1 = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * actual.width + x) * 3;
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs |= std::abs(int(actual.rgb[i + c]) - int(golden.rgb[i + c])) > tolerance;
            Byte* out = result.diff.rgb.data() + i;
            if (differs && !masked(x, y)) {
                ++result.differing;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
                out[0] = 255;
                out[1] = 0;
                out[2] = 0;
            } else {
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<Byte>(out[c] / 4);
            }
        }
    }
    if (result.differing > 0)
        result.box = ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return result;
}

} // namespace q7
