/*
 * Draws a picture into the simulated panel, scaled or at its own size, and builds the image
 * command from what the panel then holds. StretchPicture and PlacePicture set pixels and notify
 * the panel once at the end; ReadBackRectangle turns a rectangle of them into 16-bit values, and
 * BuildImageCommand puts the header before those bytes. Only the panel links drawing to sending,
 * so the picture has to be drawn before the command is built.
 */
#include "pictures/PictureUpload.h"

#include "link/Coordinates.h"

#include <algorithm>
#include <cctype>

namespace q7 {

FileFilters PictureFileFilters() {
    return {
        {"All", "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.vxi"},
        {"JPEG Image File", "*.jpg"},
        {"JPEG Image File", "*.jpeg"},
        {"Bitmaps", "*.bmp"},
        {"Icons", "*.ico"},
        {"Enhanced Metafiles", "*.emf"},
        {"Metafiles", "*.wmf"},
        {"PNG Images", "*.png"},
        {"Q7 Vexel Image(s)", "*.vxi"},
    };
}

std::string LowerExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: in "a.b/c" the dot is at 1 and the
    // slash at 3, so the result is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot + 1));
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool IsImageSetPath(std::string_view path) {
    return LowerExtension(path) == "vxi";
}

void StretchPicture(SimPanel& panel, const Picture& picture, const ImageRectangle& rect) {
    if (picture.Empty() || rect.width <= 0 || rect.height <= 0)
        return;
    const long long sw = picture.width;
    const long long sh = picture.height;
    for (int r = 0; r < rect.height; ++r) {
        // With 2 source rows and 4 destination rows, r = 0 to 3 gives 2/8, 6/8, 10/8 and 14/8, so
        // rows 0, 0, 1, 1. The result stays below sh, and the product is formed in 64 bits.
        const int sy = static_cast<int>((2LL * r + 1) * sh / (2LL * rect.height));
        for (int c = 0; c < rect.width; ++c) {
            const int sx = static_cast<int>((2LL * c + 1) * sw / (2LL * rect.width));
            panel.SetPixel(rect.x + c, rect.y + r, picture.At(sx, sy));
        }
    }
    panel.Notify();
}

void PlacePicture(SimPanel& panel, const Picture& picture, int x, int y) {
    for (int r = 0; r < picture.height; ++r)
        for (int c = 0; c < picture.width; ++c)
            panel.SetPixel(x + c, y + r, picture.At(c, r));
    panel.Notify();
}

ByteString ReadBackRectangle(const SimPanel& panel, const ImageRectangle& rect) {
    ByteString bytes;
    if (rect.width <= 0 || rect.height <= 0)
        return bytes;
    bytes.reserve(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 2);
    for (int r = 0; r < rect.height; ++r) {
        for (int c = 0; c < rect.width; ++c) {
            const int x = rect.x + c;
            const int y = rect.y + r;
            const Rgb565 v = panel.Inside(x, y) ? ColorToRgb565(panel.At(x, y)) : Rgb565{0xFFFF};
            bytes.push_back(static_cast<Byte>(v >> 8));
            bytes.push_back(static_cast<Byte>(v & 0xFF));
        }
    }
    return bytes;
}

BuiltCommand BuildImageCommand(const SimPanel& panel, const ImageRectangle& rect, int deviceClass) {
    BuiltCommand built;
    // Checked before the first byte is pushed, so a refusal returns a message and an empty
    // command.
    if (auto refusal = CoordinateRefusal({{"x", rect.x, Axis::X},
                                          {"y", rect.y, Axis::Y},
                                          {"Width", rect.width, Axis::X},
                                          {"Height", rect.height, Axis::Y}},
                                         deviceClass)) {
        built.messages.push_back(std::move(*refusal));
        return built;
    }
    CommandBytes& b = built.bytes;
    b.push_back('I');
    for (const ByteString& field :
         {EncodeX(rect.x, deviceClass), EncodeY(rect.y, deviceClass),
          EncodeX(rect.width, deviceClass), EncodeY(rect.height, deviceClass)})
        b.insert(b.end(), field.begin(), field.end());
    b.push_back(0x10);
    const ByteString pixels = ReadBackRectangle(panel, rect);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return built;
}

} // namespace q7
