#pragma once
// The picture loader on Qt's image readers (JPEG, BMP, icons, PNG) and our own metafile
// readers (WMF, EMF), chosen by the file's extension.

#include "pictures/Picture.h"

#include <functional>

class QImage;

namespace q7 {

class QtPictureLoader : public PictureLoader {
  public:
    Result<Picture> Load(const std::string& path) override;
    // Asked while a metafile is drawn (it may serve the window's events); when it says
    // no, the drawing ends and the load fails. Unset: drawn to the end.
    void SetKeepGoing(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }

  private:
    std::function<bool()> m_keepGoing;
};

// A picture of the image; transparent parts are shown on white.
Picture PictureFromImage(const QImage& image);

} // namespace q7
