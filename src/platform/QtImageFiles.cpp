/*
 * Converts between PNG files and arrays of RGB pixels, with Qt's codecs working on memory buffers
 * and ReadFileWhole and WriteFileWhole doing the file access. Reading limits the file's size, then
 * the picture's sides, before it decodes and copies the pixels. Writing builds a QImage through
 * RgbQImage and encodes that.
 */
#include "platform/QtImageFiles.h"

#include <cstring>

#include "link/WholeFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace q7 {

namespace {

// A golden larger than any panel is refused before it is decoded.
constexpr int kMaxSide = 8192;
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;

} // namespace

Result<RgbImage> QtImageFiles::ReadPng(const std::string& path) {
    Result<ByteString> bytes = ReadFileWhole(path, kMaxFileBytes);
    if (!bytes)
        return Fail(bytes.Message());
    QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                    static_cast<qsizetype>(bytes->size()));
    // The buffer reads from `data` without copying it, so `data` must outlive the buffer and the
    // reader.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Taken from the header, before any pixel is decoded. An invalid size passes the check, and
    // read() below reports the error.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        return Fail(path + ": larger than " + std::to_string(kMaxSide) + " pixels a side");
    QImage image;
    if (!reader.read(&image))
        return Fail(path + ": not a PNG picture (" + reader.errorString().toStdString() + ")");
    // Three bytes a pixel, whatever the file held, which the indexing below relies on: the pixel
    // at x = 2 is bytes 6, 7 and 8.
    image = image.convertToFormat(QImage::Format_RGB888);
    RgbImage out{image.width(), image.height(), {}};
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(PcColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    return out;
}

// `pixels` must hold at least width * height entries; the copy goes by the sizes alone.
QImage RgbQImage(int width, int height, std::span<const PcColor> pixels) {
    QImage image(width, height, QImage::Format_RGB888);
    // A pixel is three bytes, red, green, blue, as in the image's rows: rows copy whole.
    static_assert(sizeof(PcColor) == 3);
    const auto rowBytes = static_cast<std::size_t>(width) * sizeof(PcColor);
    // QImage pads rows to a multiple of four bytes: at width 5, 15 bytes of pixels sit in a
    // 16-byte row, so one copy of the whole block would shift later rows.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * width,
                    rowBytes);
    return image;
}

Status QtImageFiles::WritePng(const std::string& path, const RgbImage& image) {
    if (image.Empty())
        return Fail("Cannot write " + path + ": the screen is empty");
    const QImage picture = RgbQImage(image.width, image.height, image.pixels);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, so a failing encoder leaves a file already at `path` untouched.
    if (!picture.save(&buffer, "PNG"))
        return Fail("Cannot write " + path + ": the PNG encoder failed");
    const auto* data = reinterpret_cast<const Byte*>(encoded.constData());
    return WriteFileWhole(path,
                          std::span<const Byte>(data, static_cast<std::size_t>(encoded.size())));
}

} // namespace q7
