#pragma once
// The picture loader on Qt's image readers (JPEG, BMP, icons, PNG) and our own metafile
// readers (WMF, EMF), chosen by the file's extension.

#include "pictures/Picture.h"

class QImage;

namespace q7 {

class QtPictureLoader : public PictureLoader {
  public:
    Result<Picture> Load(const std::string& path) override;
};

// A picture of the image; transparent parts are shown on white.
Picture PictureFromImage(const QImage& image);

} // namespace q7
