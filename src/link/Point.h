#pragma once
// A place on the panel in pixels, as the builders send it and the simulator draws it.

namespace q7 {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace q7
