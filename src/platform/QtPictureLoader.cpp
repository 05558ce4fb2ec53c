#include "platform/QtPictureLoader.h"

#include "link/WholeFile.h"
#include "pictures/Metafile.h"
#include "pictures/PictureUpload.h"
#include "platform/MetafilePainter.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <filesystem>

namespace q7 {
namespace {

// Metafiles larger than this are not read: a drawing of that size is not a picture
// for a module's screen.
constexpr std::size_t kMaxMetafileBytes = 64u << 20;
// JPEG, BMP and icon files larger than this are not read: Qt's own limit for a decoded
// picture is as large.
constexpr std::uintmax_t kMaxImageFileBytes = std::uintmax_t{256} << 20;

} // namespace

Picture PictureFromImage(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    Picture picture(flat.width(), flat.height());
    for (int y = 0; y < flat.height(); ++y) {
        const uchar* row = flat.constScanLine(y);
        for (int x = 0; x < flat.width(); ++x)
            picture.Set(x, y, PcColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    return picture;
}

Result<Picture> QtPictureLoader::Load(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "wmf" || ext == "emf") {
        Result<ByteString> bytes = ReadFileWhole(path, kMaxMetafileBytes);
        if (!bytes)
            return Fail(bytes.Message());
        Result<Metafile> metafile = ext == "wmf" ? ReadWmf(*bytes) : ReadEmf(*bytes);
        if (!metafile)
            return Fail("Cannot read " + path + ": " + metafile.Message());
        const Result<QImage> drawn = RenderMetafile(*metafile, m_keepGoing);
        if (!drawn)
            return Fail("Cannot draw " + path + ": " + drawn.Message());
        return PictureFromImage(*drawn);
    }
    const char* format = ext == "jpg" || ext == "jpeg" ? "jpeg"
                         : ext == "bmp"                ? "bmp"
                         : ext == "ico"                ? "ico"
                         : ext == "png"                ? "png"
                                                       : nullptr;
    if (!format)
        return Fail("Don't know how to handle image type " +
                    (ext.empty() ? std::string("(no extension)") : "." + ext));
    // A pipe would make the reader wait for a writer, a device never end.
    if (const Status regular = CheckRegularFile(path); !regular)
        return Fail(regular.Message());
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > kMaxImageFileBytes && !ec)
        return Fail("Cannot read " + path + ": larger than 256 MiB");
    // The extension decides: a PNG named ".jpg" is a damaged JPEG. Qt's allocation
    // limit stays as it is, so a header claiming a huge picture is refused.
    QImageReader reader(QString::fromStdString(path), format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull())
        return Fail("Cannot read " + path + ": " + reader.errorString().toStdString());
    return PictureFromImage(image);
}

} // namespace q7
