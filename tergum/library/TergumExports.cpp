// The three exported functions of libTergum.so.

#include <chrono>
#include <mutex>

#include "tergum/diagnostics/Diagnostics.h"
#include "tergum/engine/DetectionEngine.h"
#include "tergum/engine/ResultRecord.h"
#include "tergum/interface/Tergum.h"

namespace {

// The detector keeps process-wide state (settings key, diagnostics switches, the picture folder and
// number), so detections are taken one at a time.
std::mutex& DetectionLock() {
    // Created on the first call, and the language makes that creation safe when several threads
    // arrive together.
    static std::mutex lock;
    return lock;
}

// The limit is inclusive: a side of 32768 has 32767 as its last index, the largest value an
// int16_t holds.
const int kLargestSide = 32768;

bool ValidImage(const TgmImage* image) {
    // A null record ends the check at once, since the tests below read through the pointer. Those
    // tests do not stop at the first failure, so one call logs every problem of the record.
    if (image == nullptr) {
        tergum::Diagnostics::Log(0, "TGMImage image is a NULL pointer");
        return false;
    }
    bool valid = true;
    if (image->chestWallSide != TgmLeft && image->chestWallSide != TgmRight) {
        tergum::Diagnostics::Log(0, "Chest Wall Side is invalid");
        valid = false;
    }
    if (image->imageType != TgmOriginal && image->imageType != TgmDerived) {
        tergum::Diagnostics::Log(0, "Unsupported Image Type");
        valid = false;
    }
    if (image->photoInterpretation != TgmMonochrome1 && image->photoInterpretation != TgmMonochrome2) {
        tergum::Diagnostics::Log(0, "Unsupported Photometric Interpretation");
        valid = false;
    }
    if (image->pixelData == nullptr) {
        tergum::Diagnostics::Log(0, "pixelData is NULL");
        valid = false;
    }
    if (image->pixelType != TgmUnsigned16 && image->pixelType != TgmSigned16) {
        tergum::Diagnostics::Log(0, "Unsupported pixel type");
        valid = false;
    }
    // The result's coordinates are 16-bit: columns and rows up to 32767.
    if (image->nx > kLargestSide || image->ny > kLargestSide) {
        tergum::Diagnostics::Log(0, "Unsupported image size %d x %d", image->nx, image->ny);
        valid = false;
    }
    return valid;
}

bool ValidAlgorithm(const TgmAlgorithm* algorithm) {
    if (algorithm == nullptr) {
        tergum::Diagnostics::Log(0, "TGMAlgorithm algorithm is a NULL pointer");
        return false;
    }
    // Written so that a dilation that is not a number fails too.
    if (!(algorithm->dilation >= 0.0 && algorithm->dilation <= 1.0)) {
        tergum::Diagnostics::Log(0, "Unsupported Dilation : %f", algorithm->dilation);
        return false;
    }
    return true;
}

int Detect(TgmImage* image, TgmAlgorithm* algorithm, TgmResult* result, double* seconds) {
    // Taken before anything else, so that validation, which also logs, is covered by the lock as
    // well as the detection.
    std::lock_guard<std::mutex> guard(DetectionLock());
    if (seconds != nullptr)
        *seconds = 0.0;
    // The clock starts once the lock is held, so time spent waiting for another detection is not
    // counted. A steady clock is not disturbed by changes to the system time.
    const auto started = std::chrono::steady_clock::now();
    // The algorithm is checked only after a valid image, and the result pointer only after both,
    // so a bad image hides the messages of the later checks.
    bool valid = ValidImage(image) && ValidAlgorithm(algorithm);
    if (valid && result == nullptr) {
        tergum::Diagnostics::Log(0, "Output variable for results is equal to NULL");
        valid = false;
    }
    if (!valid)
        return TGM_PARAM_ERROR;
    // All three pointers are known to be non-null here, which the dereferences require.
    const int status = tergum::DetectionEngine::Detect(*image, *algorithm, *result);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds != nullptr)
        *seconds = elapsed;
    tergum::Diagnostics::Log(1, "TgmDetect () run in ( secs ) = %f", elapsed);
    return status;
}

} // namespace

extern "C" int TgmDetect(TgmImage* image, TgmAlgorithm* algorithm, TgmResult* result) {
    return Detect(image, algorithm, result, nullptr);
}

extern "C" int TgmA(TgmImage* image, TgmAlgorithm* algorithm, TgmResult* result, double* seconds) {
    return Detect(image, algorithm, result, seconds);
}

// Does not take DetectionLock, so a release never waits for a running detection; the caller must
// not release a record that a detection is still filling.
extern "C" int TgmFreeResult(TgmResult* result) {
    tergum::ResultRecord::Free(result);
    return 0;
}
