/*
 * Converts the panel's raster to a complete picture file in memory, then passes the finished bytes
 * to the whole-file writer. WriteBmpFile checks the dimensions first, because BmpBytes turns them
 * into unsigned numbers and computes all sizes from them.
 */
#include "sim/Bmp.h"

#include "link/WholeFile.h"

#include <utility>

namespace q7 {

ByteString BmpBytes(const SimPanel& panel) {
    const auto w = static_cast<std::uint32_t>(panel.Width());
    const auto h = static_cast<std::uint32_t>(panel.Height());
    // Rounds three bytes per pixel up to a multiple of 4: five pixels take 15 bytes, and 18 / 4 *
    // 4 gives 16.
    const std::uint32_t rowSize = (w * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = rowSize * h;
    const std::uint32_t headers = 14 + 40;

    ByteString out;
    out.reserve(headers + imageSize);
    out.push_back('B');
    out.push_back('M');
    AppendLe32(out, headers + imageSize);
    AppendLe32(out, 0); // reserved
    AppendLe32(out, headers);
    AppendLe32(out, 40);
    AppendLe32(out, w);
    AppendLe32(out, h); // positive height: rows stored bottom-up
    AppendLe16(out, 1); // planes
    AppendLe16(out, 24);
    AppendLe32(out, 0); // no compression
    AppendLe32(out, imageSize);
    AppendLe32(out, 2835); // 72 dpi in pixels per metre
    AppendLe32(out, 2835);
    AppendLe32(out, 0);
    AppendLe32(out, 0);

    // The test looks at the row before decrementing it, so the unsigned counter runs from h - 1 to
    // 0 and a height of 0 makes no pass.
    for (std::uint32_t row = h; row-- > 0;) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const PcColor c = panel.At(static_cast<int>(x), static_cast<int>(row));
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (std::uint32_t pad = w * 3; pad < rowSize; ++pad)
            out.push_back(0);
    }
    return out;
}

Status WriteBmpFile(const std::string& path, const SimPanel& panel) {
    if (panel.Width() <= 0 || panel.Height() <= 0)
        return Fail("The simulated screen is empty, nothing to save");
    return WriteFileWhole(path, BmpBytes(panel));
}

} // namespace q7
