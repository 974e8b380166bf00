#pragma once

#include "tergum/model/Image16.h"

namespace tergum {

// The kinds of diagnostic pictures: each builds a 24-bit picture from its background and overlay and
// saves it as the next numbered picture of the run (Diagnostics::SavePicture). Each does nothing, and
// builds nothing, unless pictures are on.
class PictureDump {
public:
    // The grey picture of an image; nothing (and no number) for an empty image.
    static void Image(const char* name, const Image16& image);
    // The image with one rectangle outline in green.
    static void ImageWithRectangle(const char* name, const Image16& image, double x, double y, double width,
                                   double height);
};

} // namespace tergum
