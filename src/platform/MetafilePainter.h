#pragma once
// Plays the records of a metafile onto a white picture of its own size with QPainter,
// without antialiasing (the module's pixels are hard-edged).

#include "pictures/Metafile.h"

#include <QImage>

namespace q7 {

QImage RenderMetafile(const Metafile& metafile);

} // namespace q7
