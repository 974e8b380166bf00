#pragma once

#include "tergum/engine/RunState.h"
#include "tergum/interface/Tergum.h"

namespace tergum {

// The detection strategy around the pipeline (DetectionPipeline): a first run with the manufacturer's
// threshold type; with DetectionStrategy 2, a run whose line is too jagged (status 4, reason 1) is run
// again with Otsu and the better of the two kept; otherwise, when retry is allowed, a run that failed
// (status 1) or found no usable mask (status 4, reason 4 or 2) is retried with Otsu and then with
// minimum entropy, leaving out the type the first run used. The result is released before every retry.
class DetectionEngine {
public:
    // For validated records; never throws (a failure to allocate gives status 1).
    static int Detect(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result);

    // One pipeline run with the given state (the strategy's building block, open to tests).
    static int Run(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result, RunState& state);
};

} // namespace tergum
