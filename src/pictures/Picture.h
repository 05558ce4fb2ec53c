#pragma once
// A decoded picture in 24-bit colour, and the platform service that decodes picture
// files into one.

#include "link/Color.h"
#include "link/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace q7 {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<PcColor> pixels; // row by row from the top, width x height

    Picture() = default;
    Picture(int w, int h, PcColor fill = PcColor{})
        : width(w), height(h),
          pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    PcColor At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    void Set(int x, int y, PcColor c) {
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] = c;
    }
};

// Decodes a picture file by its extension. A failure carries the message the user is
// shown (the decoder's own reason, or "Don't know how to handle image type ...").
class PictureLoader {
  public:
    virtual ~PictureLoader() = default;
    virtual Result<Picture> Load(const std::string& path) = 0;
};

} // namespace q7
