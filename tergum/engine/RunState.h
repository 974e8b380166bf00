#pragma once

#include <cfloat>

#include "tergum/settings/ManufacturerProfile.h"

namespace tergum {

// What the detection strategy and each pipeline run share.
struct RunState {
    // Default: the threshold type comes from the manufacturer profile; Otsu or MinEntropy force it.
    ThresholdType forcedType = ThresholdType::Default;
    // The skin line's jaggedness; the largest finite double until a run measures it.
    double measure = DBL_MAX;
    double qualityLimit = 1.025;
    // Why a run returned status 4 (see DetectionEngine); 0 until one does, and kept across runs.
    int reason = 0;
    // The threshold type the run applied; Default until thresholding has run.
    ThresholdType typeUsed = ThresholdType::Default;
};

} // namespace tergum
