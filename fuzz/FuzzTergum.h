#pragma once

// What the skin-line detector's targets share: the library's state as a process without a settings file has
// it, and the check of a detection's result against the image it was made for.

#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzEntry.h"
#include "tergum/interface/Tergum.h"
#include "tergum/library/TergumLibrary.h"
#include "tergum/registry/SettingsRegistry.h"

namespace fuzz {

// What the detector's targets may hold beside eight times their input: an image of up to 2^17 pixels that
// the target fills from the input, and the detector's working images and masks.
constexpr long long kTergumAllowance = 8ll << 20;

// The library loaded without a settings file: every setting at its default, no diagnostics.
inline void InitTergum() {
    unsetenv(tergum::SettingsRegistry::kFileVariable);
    tergum::TergumLibrary::Load();
    SetAllocationAllowance(kTergumAllowance);
}

[[noreturn]] inline void BadResult(const char* what, int status, int value) {
    std::fprintf(stderr, "==TERGUM== status %d: %s (%d)\n", status, what, value);
    std::abort();
}

// A status of the interface; for a filled result, five landmarks, a skin line of at least one point, and
// every point, detected landmark and the box inside the image; for the others, nothing filled.
inline void CheckTergumResult(int status, const TgmImage& image, const TgmResult& result) {
    const bool filled = status == TGM_OK || status == TGM_WARN_UNRELIABLE || status == TGM_WARN_SHAPE ||
                        status == TGM_WARN_BORDER;
    if (!filled) {
        if (status != TGM_ERROR && status != TGM_PARAM_ERROR)
            BadResult("unknown status", status, status);
        if (result.numSkinLinePoints != 0 || result.numAnatomicalPoints != 0)
            BadResult("points without a result", status, result.numSkinLinePoints);
        return;
    }
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < image.nx && y < image.ny; };
    if (result.numAnatomicalPoints != 5 || !result.anatomicalPoints)
        BadResult("landmark count", status, result.numAnatomicalPoints);
    if (result.numSkinLinePoints < 1 || !result.skinLinePoints)
        BadResult("skin-line point count", status, result.numSkinLinePoints);
    for (int i = 0; i < result.numSkinLinePoints; ++i)
        if (!inside(result.skinLinePoints[i].x, result.skinLinePoints[i].y))
            BadResult("skin-line point outside the image", status, i);
    for (int i = 0; i < 5; ++i) {
        const AnatomicalPoint& point = result.anatomicalPoints[i];
        if (point.isDetected && !inside(point.x, point.y))
            BadResult("landmark outside the image", status, point.type);
    }
    if (!inside(result.area.x, result.area.y) || !inside(result.area.x + result.area.width, result.area.y + result.area.height))
        BadResult("box outside the image", status, result.area.width);
}

} // namespace fuzz
