#pragma once
// Plays the records of a metafile onto a white picture of its own size with QPainter,
// without antialiasing (the module's pixels are hard-edged).

#include "pictures/Metafile.h"

#include <QImage>

#include <functional>
#include <optional>

namespace q7 {

QImage RenderMetafile(const Metafile& metafile);

// The same, asking keepGoing every few records (it may serve the window's events) and
// ending the drawing when it says no: then there is no picture.
std::optional<QImage> RenderMetafile(const Metafile& metafile,
                                     const std::function<bool()>& keepGoing);

} // namespace q7
