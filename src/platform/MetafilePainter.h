#pragma once
// Plays the records of a metafile onto a white picture of its own size with QPainter,
// without antialiasing (the module's pixels are hard-edged).

#include "pictures/Metafile.h"

#include <QImage>

#include <functional>
#include <string_view>

namespace q7 {

// The painter's work on the shapes of one picture, in pixels of outline (a fill's cost
// grows with the scan lines its edges cross): a second or two of drawing. Shapes past
// it are left out.
inline constexpr double kMaxOutlineWork = 16.0 * 1024 * 1024;
inline constexpr std::string_view kDrawingStopped = "the drawing was stopped";

QImage RenderMetafile(const Metafile& metafile);

// The same, asking keepGoing every few records (it may serve the window's events).
// Fails with kDrawingStopped when it says no, and with a message naming the limit when
// the shapes ask for more than kMaxOutlineWork.
Result<QImage> RenderMetafile(const Metafile& metafile, const std::function<bool()>& keepGoing);

} // namespace q7
