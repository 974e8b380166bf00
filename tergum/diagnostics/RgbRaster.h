#pragma once

#include <cstdint>
#include <vector>

#include "tergum/model/Image16.h"

namespace tergum {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// A 24-bit picture (RGB bytes, rows without padding) with the few drawing operations the diagnostic
// pictures use: pen width 1, lines through the detector's own line routine, rectangle outlines and
// small ellipse outlines. Drawing outside the picture is clipped.
class RgbRaster {
public:
    // The overlay colours by index: 0 red, 1 orange, 2 yellow, 3 green, 5 purple, any other blue.
    static Rgb Colour(int index);

    RgbRaster() = default;
    RgbRaster(int width, int height); // black

    // The picture of a grey image: each sample v becomes trunc((v - min) x (255 / (max - min))) over
    // the image's own minimum and maximum, in all three channels (black when the image is flat).
    static RgbRaster FromGrey(const Image16& image);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::uint8_t* Data() const { return bytes_.data(); }
    Rgb At(int x, int y) const;

    void Set(int x, int y, Rgb colour);
    // A line between two points given in pixel coordinates (rounded to the nearest pixel).
    void DrawLine(double x0, double y0, double x1, double y1, Rgb colour);
    // The outline of the rectangle from (x, y) to (x + width, y + height), both corners included.
    void DrawRectangle(double x, double y, double width, double height, Rgb colour);
    // The outline of the ellipse inscribed in the box from (left, top), width x height.
    void DrawEllipse(double left, double top, double width, double height, Rgb colour);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace tergum
