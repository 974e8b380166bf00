#pragma once

#include "tergum/engine/RunState.h"
#include "tergum/interface/Tergum.h"
#include "tergum/model/BinaryMask.h"
#include "tergum/model/Contour.h"
#include "tergum/model/Image16.h"

namespace tergum {

// One run of the detection: reduce the image to the working image and smooth it, remove a collimator
// shutter, threshold it into the breast mask and prune it, build the breast components and contours,
// find the bottom of the breast, the nipple and the extreme point on the contour's curvature, shift the
// line outward, map everything back to the input image, judge the line and fill the result.
//
// Statuses: 1 (nothing written: a working image below 2 x 2 or flat, no component, no contour), 4 with
// the fallback frame result (reasons 2, 4, 5, 6) or the real line (reasons 1, 3), 5, 6 and 0. Reasons:
// 1 the jaggedness measure reached the quality limit; 2 the mask fills its box; 3 the final line crosses
// itself; 4 no mask or no component left after pruning; 5 no contour left after clipping; 6 the bottom
// point is not on the full contour.
class DetectionPipeline {
public:
    DetectionPipeline(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result, RunState& state);
    int Run();

private:
    // Steps up to the pruned mask; 0 to go on, another value is the run's status.
    int Threshold();
    // The rest, from the enlarged mask to the judged result.
    int Analyse();
    int Fallback(int reason);

    const TgmImage& image_;
    const TgmAlgorithm& algorithm_;
    TgmResult& result_;
    RunState& state_;
    Image16 working_;
    BinaryMask mask_;
};

} // namespace tergum
