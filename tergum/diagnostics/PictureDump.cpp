#include "tergum/diagnostics/PictureDump.h"

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/RgbRaster.h"

namespace tergum {

namespace {

constexpr int kGreen = 3;

} // namespace

void PictureDump::Image(const char* name, const Image16& image) {
    if (image.Empty() || !Diagnostics::PicturesEnabled())
        return;
    Diagnostics::SavePicture(RgbRaster::FromGrey(image), name);
}

void PictureDump::ImageWithRectangle(const char* name, const Image16& image, double x, double y, double width,
                                     double height) {
    if (!Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = RgbRaster::FromGrey(image);
    picture.DrawRectangle(x, y, width, height, RgbRaster::Colour(kGreen));
    Diagnostics::SavePicture(picture, name);
}

} // namespace tergum
