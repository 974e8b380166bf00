#pragma once

#include "tergum/interface/Tergum.h"
#include "tergum/model/Contour.h"

namespace tergum {

// The filling and release of the result record. Coordinates are rounded as trunc(v + 0.5) and held at
// or below the image's last column and row.
class ResultRecord {
public:
    // The skin line (at least one point, input coordinates), its bounding box and the five anatomical
    // points: nipple tip, the two nipple base points (labels NippleTop then NippleBottom, swapped for a
    // right chest wall), bottom and extreme point; the extreme point without one comes from the box. The
    // record is overwritten without being released first, and logged.
    static void Fill(const TgmImage& image, const Contour& line, const Contour& nipple, const Contour& bottom,
                     const Contour& extreme, TgmResult& result);
    // The image frame as the skin line (from (0, 0) clockwise, reversed for a right chest wall) and no
    // landmarks.
    static void Fallback(const TgmImage& image, TgmResult& result);
    // Releases both arrays whose counts are not 0 and clears the box; null and released records are fine.
    static void Free(TgmResult* result);
};

} // namespace tergum
