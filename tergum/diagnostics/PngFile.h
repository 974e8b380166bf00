#pragma once

#include <filesystem>

#include "tergum/diagnostics/RgbRaster.h"

namespace tergum {

// Writes a picture as a 24-bit RGB PNG file readable by the owner alone (mode 0600). The file is
// written beside the target under a temporary name and renamed over it when complete, so that no
// partial picture is left and a link at the target's name is replaced, never followed.
class PngFile {
public:
    static bool Write(const RgbRaster& picture, const std::filesystem::path& target);
};

} // namespace tergum
