#pragma once

#include <vector>

#include "tergum/model/BinaryMask.h"
#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The operations on contours: extraction from masks, chain codes, thinning, reordering, clipping,
// densifying, trimming, bounds, scaling back to the input image, segment intersection, arc-length
// resampling and the dilated skin line. Chain codes are Freeman codes with y pointing up: 0 +x,
// 1 +x -y, 2 -y, 3 -x -y, 4 -x, 5 -x +y, 6 +y, 7 +x +y.
class ContourOps {
public:
    // The boundary of the first object in raster order (pixels equal to 1 after a non-zero start),
    // traced with a direction memory, eight- or four-connected, clockwise or counter-clockwise; a
    // single pixel gives one point. The walk keeps its state on the heap.
    static void TraceContour(const BinaryMask& mask, bool eightConnected, bool clockwise, Contour& out);

    // The inner-boundary chain: the mask's pixels that Erode3x3 removes, walked 4-connected from the
    // first such pixel at least 4 pixels inside every border. Only the first chain.
    static void BoundaryChain(const BinaryMask& mask, Contour& out);

    // One code per step, n - 1 codes; a step of (0, 0) gives 0.
    static void ChainCode(const Contour& contour, std::vector<int>& codes);

    // Drops the corner points of a 4-connected chain, treating it as closed; an empty contour stays
    // empty.
    static void EightConnect(Contour& contour);

    // Starts the contour after the largest step longer than 70 pixels (the first of equal ones); the
    // step from the last point back to the first is not considered.
    static void ReorderAtGap(Contour& contour);

    // Keeps the points with xMin <= x < xEnd and yMin <= y < yEnd, in order.
    static void ClipToBox(Contour& contour, double xMin, double yMin, double xEnd, double yEnd);

    // Points first..last inclusive, clipped to the contour; empty when nothing is left.
    static void SubRange(const Contour& contour, int first, int last, Contour& out);
    static void CopyContour(const Contour& contour, Contour& out) { out = contour; }

    // The polyline with the integer points inserted between far-apart neighbours, so that it is
    // 8-connected; inserted points keep the fractional part of the point they start from. Identical
    // consecutive points are taken once. Pairs with a coordinate that is not finite, or more than
    // 2^24 pixels apart, get no inserted points.
    static void Densify(const Contour& contour, Contour& out);

    // The part between the top row and the bottom row: first = the last index of the first half on the
    // smallest y (0 if none), last = the first index of the second half on the largest y (n - 1 if
    // none), each within 0.0001. An empty contour gives first = last = 0 and nothing.
    static void TrimTopBottom(const Contour& contour, int& first, int& last, Contour& out);

    // Minima start at the largest double, maxima at the smallest positive one.
    static void ContourBounds(const Contour& contour, double& minX, double& minY, double& maxX, double& maxY);

    static void ClampContour(Contour& contour, double maxX, double maxY);

    // The index of the point nearest to p (the first of equal ones); -1 for an empty contour.
    static int NearestPointIndex(const Contour& contour, const PointD& p);
    // As NearestPointIndex, but of equally near points one with the corner's x wins over one without.
    static int NearestCornerIndex(const Contour& contour, const PointD& corner);
    // The first index of a point exactly equal to p; -1 when none is.
    static int FindPointIndex(const Contour& contour, const PointD& p);

    // Working-image to input-image coordinates: x moves half a pixel toward 0 (except points on the
    // last column, on either chest-wall side), then x and y are multiplied by the scales.
    static void ScaleToInput(Contour& contour, double scaleX, double scaleY, int chestWallSide, int workingWidth);

    // Whether the segments a0..a1 and b0..b1 cross (nearly parallel ones never do), and where.
    static bool SegmentIntersection(const PointD& a0, const PointD& a1, const PointD& b0, const PointD& b1,
                                    PointD& point);

    // count points spaced equally along the contour after smoothing over window pixels of arc length;
    // the first and last points stay (with closed, the last becomes the first). Wrong arguments (an
    // empty contour, a negative window, fewer than 2 points asked) write ".\TGmContourOps50Wrong Args :"
    // to standard output and give nothing (the first point when one point was asked). A contour of one
    // distinct point gives count copies of it.
    static void ResampleContour(const Contour& contour, int window, int count, bool closed, Contour& out);

    // ResampleContour of points 0..split (split + 1 points) when split > 0, and of the rest with its own
    // point count (rests of fewer than 3 points are copied), joined at the split point.
    static void SmoothContour(const Contour& contour, int split, int window, Contour& out);

    // The skin line moved outward: the closed contour is drawn into a width x height mask, padded,
    // dilated by radius, filled, and its inner boundary chain (in working coordinates, reversed for a
    // right chest wall) is opened at the chest wall between the points nearest the top and bottom
    // chest-wall corners. Pictures "DilateContourInput" ... "DilateContourPoints" on the working image.
    static void DilatedSkinLine(Contour& contour, int radius, int width, int height, const Image16& workingImage,
                                int chestWallSide);
};

} // namespace tergum
