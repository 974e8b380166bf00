#pragma once

#include "tergum/interface/Tergum.h"
#include "tergum/model/Image16.h"
#include "tergum/settings/ManufacturerProfile.h"

namespace tergum {

// The choice of the threshold that splits the working image into tissue and background.
class ThresholdSelection {
public:
    // The type comes from the manufacturer profile (the whole text, then its first word): Otsu, minimum
    // plus 1 (the value stays as passed), minimum plus 5, custom (minimum plus the profile's offset),
    // or minimum entropy (minimum entropy, default and not found). Otsu is chosen instead for an
    // original image of a "Fischer" device and whenever ForceOtsu is set; a forced type of Otsu or
    // minimum entropy overrides both. value (the caller passes 1) receives the threshold, at least 1;
    // the type used is returned: Otsu or minimum entropy when one of them ran, else the profile's.
    static ThresholdType SetThresholdBehaviour(const TgmImage& image, const Image16& working, int& value,
                                               ThresholdType forced);
};

} // namespace tergum
