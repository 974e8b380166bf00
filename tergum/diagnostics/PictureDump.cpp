/*
 * Draws overlays on a grey image or a black mask canvas and hands the result to
 * Diagnostics::SavePicture, which numbers and stores it. Each public method tests PicturesEnabled
 * before it builds a raster, so that calls left in the detection code cost little when pictures
 * are off. The drawing itself is shared by the helpers for circles, polylines and masks. Inputs
 * are only read; the drawing happens on a separate raster.
 */
#include "tergum/diagnostics/PictureDump.h"

#include <algorithm>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/diagnostics/RgbRaster.h"

namespace tergum {

namespace {

// Indexes handed to RgbRaster::Colour, not colour values themselves.
constexpr int kRed = 0;
constexpr int kYellow = 2;
constexpr int kGreen = 3;
constexpr int kBlue = 4;

// The ellipse is given by its top left corner and size: a point at (10, 20) gets the 4 x 4 box
// starting at (8, 18), which centres it on the point.
void Circle(RgbRaster& picture, const PointD& p, Rgb colour) { picture.DrawEllipse(p.x - 2, p.y - 2, 4, 4, colour); }

// Segments between consecutive points, with the closing one from the last point to the first.
void Polyline(RgbRaster& picture, const Contour& points, bool closed, Rgb colour, double scaleX = 1.0,
              double scaleY = 1.0) {
    // Starting at 1 pairs each point with its predecessor, so an empty or single-point contour
    // draws nothing. Callers that want a lone point to show draw a circle instead.
    for (std::size_t i = 1; i < points.size(); ++i)
        picture.DrawLine(points[i - 1].x * scaleX, points[i - 1].y * scaleY, points[i].x * scaleX,
                         points[i].y * scaleY, colour);
    if (closed && points.size() >= 2)
        picture.DrawLine(points.back().x * scaleX, points.back().y * scaleY, points.front().x * scaleX,
                         points.front().y * scaleY, colour);
}

void PaintMask(RgbRaster& picture, const BinaryMask& mask, Rgb colour) {
    // Limited to the area both have in common, so a mask larger than the picture is cut off and a
    // smaller one leaves the rest unpainted.
    const int width = std::min(picture.Width(), mask.Width());
    const int height = std::min(picture.Height(), mask.Height());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.Row(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0)
                picture.Set(x, y, colour);
        }
    }
}

// The picture of a mask: black, set pixels yellow.
RgbRaster MaskPicture(const BinaryMask& mask) {
    RgbRaster picture(mask.Width(), mask.Height());
    PaintMask(picture, mask, RgbRaster::Colour(kYellow));
    return picture;
}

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

void PictureDump::ImageWithContour(const char* name, const Image16& image, const Contour& contour, double scaleX,
                                   double scaleY) {
    if (!Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = RgbRaster::FromGrey(image);
    // Circle has no scale parameters, so the single point is scaled here, while Polyline scales
    // its points itself.
    if (contour.size() == 1)
        Circle(picture, {contour[0].x * scaleX, contour[0].y * scaleY}, RgbRaster::Colour(kRed));
    else
        Polyline(picture, contour, true, RgbRaster::Colour(kRed), scaleX, scaleY);
    Diagnostics::SavePicture(picture, name);
}

void PictureDump::ImageWithPoints(const char* name, const Image16& image, const Contour& points) {
    if (!Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = RgbRaster::FromGrey(image);
    for (const PointD& p : points)
        Circle(picture, p, RgbRaster::Colour(kRed));
    Diagnostics::SavePicture(picture, name);
}

void PictureDump::ImageWithCurvature(const char* name, const Image16& image, const Contour& contour,
                                     const std::vector<int>& curvature, int start, int end) {
    if (!Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = RgbRaster::FromGrey(image);
    // Segment i needs contour[i + 1] and curvature[i], so the end is limited by the contour size
    // less one and by the curvature size. With 10 points, 10 curvature values and an end of 20,
    // last is 9 and the final segment joins points 8 and 9. The signed type matters for an empty
    // contour: its limit is -1 and the loop does not run, where an unsigned size less one would
    // wrap to a huge number.
    const long long last = std::min<long long>({end, static_cast<long long>(contour.size()) - 1,
                                                static_cast<long long>(curvature.size())});
    for (long long i = std::max(start, 0); i < last; ++i) {
        const int k = curvature[static_cast<std::size_t>(i)];
        // Only the sign of the curvature selects the colour; its magnitude is not shown.
        const Rgb colour = RgbRaster::Colour(k > 0 ? kRed : k == 0 ? kGreen : kBlue);
        const PointD& a = contour[static_cast<std::size_t>(i)];
        const PointD& b = contour[static_cast<std::size_t>(i) + 1];
        picture.DrawLine(a.x, a.y, b.x, b.y, colour);
    }
    Diagnostics::SavePicture(picture, name);
}

void PictureDump::ImageWithPolyline(const char* name, const Image16& image, const Contour& points, bool open) {
    if (!Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = RgbRaster::FromGrey(image);
    // Polyline takes a closed flag, the opposite of this method's open flag.
    Polyline(picture, points, !open, RgbRaster::Colour(kRed));
    Diagnostics::SavePicture(picture, name);
}

void PictureDump::ImageWithMask(const char* name, const Image16& image, const BinaryMask& mask) {
    if (!Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = RgbRaster::FromGrey(image);
    PaintMask(picture, mask, RgbRaster::Colour(kRed));
    Diagnostics::SavePicture(picture, name);
}

void PictureDump::Mask(const char* name, const BinaryMask& mask) {
    if (mask.Empty() || !Diagnostics::PicturesEnabled())
        return;
    Diagnostics::SavePicture(MaskPicture(mask), name);
}

void PictureDump::TwoMasks(const char* name, const BinaryMask& first, const BinaryMask& second) {
    if (first.Empty() || !Diagnostics::PicturesEnabled())
        return;
    // The canvas takes the first mask's size, so pixels of the second mask beyond it are left out.
    RgbRaster picture(first.Width(), first.Height());
    PaintMask(picture, first, RgbRaster::Colour(kRed));
    // Painted last, so a pixel set in both masks ends up in the second mask's colour.
    PaintMask(picture, second, RgbRaster::Colour(kYellow));
    Diagnostics::SavePicture(picture, name);
}

void PictureDump::MaskWithPolyline(const char* name, const BinaryMask& mask, const Contour& points, bool open) {
    if (mask.Empty() || !Diagnostics::PicturesEnabled())
        return;
    RgbRaster picture = MaskPicture(mask);
    // An empty point list takes the Polyline branch, which draws nothing, and the mask is then
    // saved without an overlay.
    if (points.size() == 1)
        Circle(picture, points[0], RgbRaster::Colour(kGreen));
    else
        Polyline(picture, points, !open, RgbRaster::Colour(kGreen));
    Diagnostics::SavePicture(picture, name);
}

} // namespace tergum
