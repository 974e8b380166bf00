#pragma once

#include <vector>

#include "tergum/model/BinaryMask.h"
#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The kinds of diagnostic pictures: each builds a 24-bit picture from its background and overlay and
// saves it as the next numbered picture of the run (Diagnostics::SavePicture). Each does nothing, and
// builds nothing, unless pictures are on. Backgrounds: a grey image scaled from its own minimum to its
// maximum, or a black picture of a mask's size. Overlays are drawn with a pen of width 1; a "circle"
// is the 4 x 4 ellipse around a point.
class PictureDump {
public:
    // The grey picture of an image; nothing (and no number) for an empty image.
    static void Image(const char* name, const Image16& image);
    // The image with one rectangle outline in green.
    static void ImageWithRectangle(const char* name, const Image16& image, double x, double y, double width,
                                   double height);
    // Red segments between consecutive points and from the last point back to the first; a single
    // point as a red circle. The points are scaled by (scaleX, scaleY) first, so that lines in input
    // coordinates can be shown on the working image.
    static void ImageWithContour(const char* name, const Image16& image, const Contour& contour,
                                 double scaleX = 1.0, double scaleY = 1.0);
    // Every point as a red circle.
    static void ImageWithPoints(const char* name, const Image16& image, const Contour& points);
    // The segment from point i to point i + 1 for each i in [start, end), red where curvature[i] is
    // positive, green where it is 0 and blue where it is negative.
    static void ImageWithCurvature(const char* name, const Image16& image, const Contour& contour,
                                   const std::vector<int>& curvature, int start, int end);
    // Red segments between consecutive points, closed unless open is set (two or more points).
    static void ImageWithPolyline(const char* name, const Image16& image, const Contour& points, bool open);
    // The set pixels of the mask painted red on the image.
    static void ImageWithMask(const char* name, const Image16& image, const BinaryMask& mask);
    // The set pixels in red, then in yellow when there are any; nothing for a mask of zero size.
    static void Mask(const char* name, const BinaryMask& mask);
    // The first mask's set pixels in red, then the second's in yellow when it has any.
    static void TwoMasks(const char* name, const BinaryMask& first, const BinaryMask& second);
    // As Mask, with a green polyline (closed unless open is set) or a single point as a green circle.
    static void MaskWithPolyline(const char* name, const BinaryMask& mask, const Contour& points, bool open);
};

} // namespace tergum
