/*
 * Decides how many pipeline runs an image gets and which run's result the caller receives. The
 * runs share one RunState, which carries the forced threshold type in and brings the reason, the
 * jaggedness measure and the type used out, so values of an earlier run must be copied before the
 * next one starts. Detect turns an exception into status 1 and frees what had been stored in the
 * result.
 */
#include "tergum/engine/DetectionEngine.h"

#include <cfloat>
#include <new>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/engine/DetectionPipeline.h"
#include "tergum/engine/ResultRecord.h"
#include "tergum/settings/Settings.h"

namespace tergum {

namespace {

// The second result of the quality re-run, released unless it is kept.
struct ScopedResult {
    // Starts zeroed, so releasing it is harmless when the run wrote nothing.
    TgmResult record{};
    ~ScopedResult() { ResultRecord::Free(&record); }
};

// The reason counts only beside TGM_WARN_UNRELIABLE, since the other statuses leave an earlier
// run's reason in the state.
bool Retryable(int status, int reason) {
    return status == TGM_ERROR || (status == TGM_WARN_UNRELIABLE && (reason == 4 || reason == 2));
}

int Strategy(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result) {
    RunState state;
    int status = DetectionEngine::Run(image, algorithm, result, state);

    if (Settings::Get(IntegerSetting::DetectionStrategy) == 2 && status == TGM_WARN_UNRELIABLE && state.reason == 1) {
        // Copied now because the next run resets the measure.
        const double firstMeasure = state.measure;
        state.forcedType = ThresholdType::Otsu;
        ScopedResult second;
        const int secondStatus = DetectionEngine::Run(image, algorithm, second.record, state);
        if (secondStatus == TGM_OK || (secondStatus == TGM_WARN_UNRELIABLE && state.measure < firstMeasure) ||
            secondStatus == TGM_WARN_SHAPE) {
            ResultRecord::Free(&result);
            result = second.record;
            // The arrays now belong to result; emptying the record stops the destructor from
            // deleting them.
            second.record = TgmResult{};
            return secondStatus;
        }
        return TGM_WARN_UNRELIABLE;
    }

    if (algorithm.retry == 0 || !Retryable(status, state.reason))
        return status;
    const ThresholdType firstType = state.typeUsed;
    if (firstType != ThresholdType::Otsu) {
        Diagnostics::Log(0, "Retrying with Otsu threshold type");
        ResultRecord::Free(&result);
        state.forcedType = ThresholdType::Otsu;
        status = DetectionEngine::Run(image, algorithm, result, state);
    }
    // The status is the Otsu run's if there was one, otherwise still the first run's.
    if (Retryable(status, state.reason) && firstType != ThresholdType::MinEntropy) {
        Diagnostics::Log(0, "Retrying with MinEntropy threshold type");
        ResultRecord::Free(&result);
        state.forcedType = ThresholdType::MinEntropy;
        return DetectionEngine::Run(image, algorithm, result, state);
    }
    return status;
}

} // namespace

int DetectionEngine::Run(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result, RunState& state) {
    return DetectionPipeline(image, algorithm, result, state).Run();
}

int DetectionEngine::Detect(const TgmImage& image, const TgmAlgorithm& algorithm, TgmResult& result) {
    try {
        return Strategy(image, algorithm, result);
    } catch (const std::bad_alloc&) {
        Diagnostics::Log(0, "Out of memory while detecting, return TGM_ERROR");
    } catch (...) {
        Diagnostics::Log(0, "Detection failed, return TGM_ERROR");
    }
    ResultRecord::Free(&result);
    return TGM_ERROR;
}

} // namespace tergum
