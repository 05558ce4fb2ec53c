#include "ui/MagnifyLayout.h"

#include <algorithm>

namespace q7::ui {

MagnifyLayoutResult MagnifyLayout(int wr, int hr, int aw, int ah) {
    aw = std::max(aw, 0);
    ah = std::max(ah, 0);
    if (wr <= 0 || hr <= 0)
        return {aw, ah, false};
    // a = wr / hr; x * a = x * wr / hr and x / a = x * hr / wr, truncated.
    const long long w = wr;
    const long long h = hr;
    long long fw = 0;
    long long fh = 0;
    if (w < h) {
        fw = ah * w / h;
        fh = fw * h / w;
    } else {
        fh = aw * h / w;
        fw = fh * w / h;
    }
    const long long hFull = aw * h / w;
    const long long wFull = ah * w / h;
    // The fitted size above looks at one side only (the width for a wide raster), so a
    // raster taller than a short area would be "magnified" below its own size; it is
    // shown unstretched instead, like one that is too wide.
    if (w > fw || h > fh || w > aw || h > ah)
        return {aw, ah, false};
    if (aw < wFull)
        return {aw, static_cast<int>(hFull), true};
    return {static_cast<int>(wFull), ah, true};
}

int WholeZoom(int wr, int hr, int w, int h) {
    if (wr <= 0 || hr <= 0)
        return 1;
    return std::max(1, std::min(w / wr, h / hr));
}

} // namespace q7::ui
