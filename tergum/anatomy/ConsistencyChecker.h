#pragma once

#include <vector>

#include "tergum/anatomy/StraightSegment.h"
#include "tergum/interface/Tergum.h"
#include "tergum/model/BinaryMask.h"
#include "tergum/model/Contour.h"

namespace tergum {

// The checks that judge a found skin line: whether the mask fills its box, whether the line crosses
// itself, and, for one detection, the shape check (straight hardware edges or large empty areas) and the
// border check (an edge on the border opposite the chest wall, or a breast clipped at the bottom). The
// checker works on the skin line in input coordinates and the main component's mask.
class ConsistencyChecker {
public:
    // Whether the set pixels fill more than 0.96 of their bounding box (false for an empty mask).
    static bool BoxFill(const BinaryMask& mask);
    // Whether two segments of the line that are not neighbours cross (horizontal and vertical segments
    // never count); logs the first crossing.
    static bool SelfIntersects(const Contour& line);
    // The crossing test of two segments as the line check applies it.
    static bool SegmentsCross(const PointD& p0, const PointD& p1, const PointD& p2, const PointD& p3);
    // The runs of at least three equal steps in a row along the line.
    static std::vector<StraightSegment> StraightSegments(const Contour& line);

    ConsistencyChecker(const TgmImage& image, const Contour& skinLine, const BinaryMask& componentsMask);

    // Status 5: two or more straight segments along the border opposite the chest wall, or more than one
    // empty area larger than LargeEmptyAreaFactor of the mask. False for an inconsistent image.
    bool ShapeCheck() const;
    // Status 6: a straight segment along the border opposite the chest wall, or one along the bottom two
    // rows at least LargeBreastBtmClipFactor of the width long. False for an inconsistent image.
    bool BorderCheck() const;

    const std::vector<StraightSegment>& Segments() const { return segments_; }

private:
    // A line that does not reach the chest-wall column.
    bool Inconsistent() const;
    // The straight segments lying along column 0 and along the last column.
    int SegmentsAlongFirstColumn() const;
    int SegmentsAlongLastColumn() const;
    // Those along the border opposite the chest wall.
    int SegmentsAlongFarBorder() const;

    const TgmImage& image_;
    const Contour& skinLine_;
    const BinaryMask& componentsMask_;
    std::vector<StraightSegment> segments_;
    bool touchesFirstColumn_ = false;
    bool touchesLastColumn_ = false;
};

} // namespace tergum
