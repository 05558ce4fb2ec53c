#include "sim/Bmp.h"

#include "link/WholeFile.h"

#include <utility>

namespace q7 {

namespace {

void Put16(ByteString& out, unsigned v) {
    out.push_back(static_cast<Byte>(v & 0xFF));
    out.push_back(static_cast<Byte>((v >> 8) & 0xFF));
}

void Put32(ByteString& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

ByteString BmpBytes(const SimPanel& panel) {
    const auto w = static_cast<std::uint32_t>(panel.Width());
    const auto h = static_cast<std::uint32_t>(panel.Height());
    const std::uint32_t rowSize = (w * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = rowSize * h;
    const std::uint32_t headers = 14 + 40;

    ByteString out;
    out.reserve(headers + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, headers + imageSize);
    Put32(out, 0); // reserved
    Put32(out, headers);
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h); // positive height: rows stored bottom-up
    Put16(out, 1); // planes
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, imageSize);
    Put32(out, 2835); // 72 dpi in pixels per metre
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);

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

bool WriteBmpFile(const std::string& path, const SimPanel& panel, std::string& error) {
    if (panel.Width() <= 0 || panel.Height() <= 0) {
        error = "The simulated screen is empty, nothing to save";
        return false;
    }
    const ByteString bytes = BmpBytes(panel);
    if (auto failure = WriteFileWhole(path, bytes)) {
        error = std::move(*failure);
        return false;
    }
    return true;
}

} // namespace q7
