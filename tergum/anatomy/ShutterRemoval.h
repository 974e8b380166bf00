#pragma once

#include <cstddef>
#include <cstdint>

#include "tergum/interface/Tergum.h"
#include "tergum/model/Image16.h"

namespace tergum {

// The removal of bright collimator (shutter) bands along the borders of the working image, when the
// image's manufacturer profile asks for it.
class ShutterRemoval {
public:
    // Decides from the profile (the whole manufacturer text, then its first word) and, for the "remove"
    // behaviour, runs three band passes in place: the rows from the side opposite the chest wall, the
    // columns from the top and the columns from the bottom. Dumps "ShutterRemoved" after a removal.
    // Returns whether the passes ran.
    static bool RemoveShutter(const TgmImage& image, Image16& working);

    // One band pass over lines of the given length, each walked from its starting border up to the
    // first two background samples in a row (below minimum + 1): lines whose band is short (under a
    // quarter of the length, at most longest) and of a mean brightness within 0.7 to 1.3 times the
    // running reference are filled with the minimum from the border, up to the first sample already at
    // or below it. Sample p of line l is origin[l x lineStep + p x positionStep].
    static void BandPass(std::uint16_t* origin, std::ptrdiff_t lineStep, std::ptrdiff_t positionStep, int lines,
                         int length, int longest, int minimum);
};

} // namespace tergum
