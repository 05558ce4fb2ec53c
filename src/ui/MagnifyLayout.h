#pragma once
// How big the screen area is and whether the view may be stretched, from the raster
// size and the room the main window has for it.

namespace q7::ui {

struct MagnifyLayoutResult {
    int areaWidth = 0;
    int areaHeight = 0;
    // False: the raster does not fit; it is shown unstretched in a scrolling area and
    // "Magnify Screen" is unchecked and hidden.
    bool fits = false;
};

// Stretching only ever enlarges: a raster larger than the room in either direction
// does not fit. rasterWidth 0 means no raster yet: the area keeps the whole available room.
// All sizes are truncated as the window does it; the arithmetic is exact integers, so
// a 4:3 raster in a 4:3 room fills it to the pixel.
MagnifyLayoutResult MagnifyLayout(int rasterWidth, int rasterHeight, int availableWidth,
                                  int availableHeight);

// The largest whole factor by which the raster fits the room, at least 1: every panel
// pixel becomes the same square of screen pixels (128 in 293 is 2, not 2.29).
int WholeZoom(int rasterWidth, int rasterHeight, int roomWidth, int roomHeight);

} // namespace q7::ui
