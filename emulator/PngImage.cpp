/*
 * Turns the panel's pixels into a complete PNG held in memory. EncodePng first lays the rows out
 * as raw bytes, then packs them with zlib, and then wraps header, packed data and end mark in
 * chunks through PutChunk. The chunks must follow the signature in that order, and a failed step
 * returns before any of them is written.
 */
#include "PngImage.h"

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace q7emu {
namespace {

// Shifting out the top byte first gives the same order on any host: 320 becomes 00 00 01 40.
void PutBigEndian(q7::ByteString& out, std::uint32_t value) {
    out.push_back(static_cast<q7::Byte>(value >> 24));
    out.push_back(static_cast<q7::Byte>(value >> 16));
    out.push_back(static_cast<q7::Byte>(value >> 8));
    out.push_back(static_cast<q7::Byte>(value));
}

// Length, type, data and the CRC over type and data.
void PutChunk(q7::ByteString& out, std::string_view type, const q7::ByteString& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The length field is not covered by the CRC, so the sum starts here, past it.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = ::crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

} // namespace

q7::Result<q7::ByteString> EncodePng(const q7::SimPanel& panel) {
    const int width = panel.Width();
    const int height = panel.Height();
    if (width <= 0 || height <= 0)
        return q7::Fail("the panel has no pixels");
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::vector<q7::PcColor>& pixels = panel.Pixels();
    // The loops below index by width and height alone, so a short pixel list has to stop here.
    if (pixels.size() < w * h)
        return q7::Fail("the panel's pixels do not fill it");

    // Each row: filter type 0 (none), then its pixels as R, G, B.
    q7::ByteString raw;
    raw.reserve(h * (1 + 3 * w));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < w; ++x) {
            const q7::PcColor& c = pixels[y * w + x];
            raw.push_back(c.r);
            raw.push_back(c.g);
            raw.push_back(c.b);
        }
    }
    // compressBound returns slightly more than its input, so half the range of uLong leaves room
    // for that sum.
    if (raw.size() > std::numeric_limits<uLong>::max() / 2)
        return q7::Fail("the panel is too large for a picture");
    uLongf packedSize = ::compressBound(static_cast<uLong>(raw.size()));
    q7::ByteString packed(packedSize);
    if (::compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                    Z_DEFAULT_COMPRESSION) != Z_OK)
        return q7::Fail("compressing the picture failed");
    // compress2 has replaced the bound in packedSize with the length really written.
    packed.resize(packedSize);

    q7::ByteString png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    q7::ByteString header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(),
                  {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter choice, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace q7emu
