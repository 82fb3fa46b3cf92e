// A scanned or drawn page as raw 8-bit pixels, the form in which scanning gives pages and recognition takes them.
#pragma once

#include <cstddef>
#include <vector>

namespace docreg {

/// Rows top to bottom, each `width` pixels with no padding after it: one byte per pixel in grey (0 black, 255
/// white), three (red, green, blue) in colour.
struct PageImage {
    int width = 0;
    int height = 0;
    bool colour = false;
    std::vector<unsigned char> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    int bytesPerPixel() const { return colour ? 3 : 1; }
    size_t bytesPerLine() const { return static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel()); }
};

} // namespace docreg
