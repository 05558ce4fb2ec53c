#pragma once
// The image command "I": a picture drawn into the simulated panel, then the rectangle
// read back from the panel and sent as 16-bit pixels, so that what goes out is what
// the panel shows.

#include "commands/BuiltCommand.h"
#include "link/Services.h"
#include "pictures/Picture.h"
#include "sim/SimPanel.h"

#include <string>
#include <string_view>

namespace q7 {

// The panel's spins.
struct ImageRectangle {
    int x = 0;
    int y = 0;
    int width = 20;
    int height = 50;
};

// The picture dialog's filters, in the order the user sees them.
FileFilters PictureFileFilters();

// ".vxi" in any case: the picture comes from an image set, at its own size.
bool IsImageSetPath(std::string_view path);
// The extension without its dot, lower-cased; empty when the name has none.
std::string LowerExtension(std::string_view path);

// Draws the picture scaled to fill the rectangle, aspect ratio not kept, clipped to the
// panel. Nearest neighbour: destination column c (0 <= c < width) takes source column
// floor((2c + 1) * sourceWidth / (2 * width)), the source pixel under the centre of the
// destination pixel; rows likewise. A picture of 1 x 1 fills the whole rectangle, and a
// picture the size of the rectangle is copied unchanged.
void StretchPicture(SimPanel& panel, const Picture& picture, const ImageRectangle& rect);

// Draws the picture unscaled with its top-left corner at (x, y), clipped to the panel.
void PlacePicture(SimPanel& panel, const Picture& picture, int x, int y);

// The rectangle's pixels row by row as Rgb565, high byte first. Positions outside the
// panel read as white (FF FF): the panel's own pixel read would give black there.
ByteString ReadBackRectangle(const SimPanel& panel, const ImageRectangle& rect);

// "I", x, y, width, height, 0x10 and the pixels read back. Refused (nothing built) when
// a header field does not fit its field on this device class: the module would take
// the cut header and then run the surplus pixel bytes as commands.
BuiltCommand BuildImageCommand(const SimPanel& panel, const ImageRectangle& rect, int deviceClass);

} // namespace q7
