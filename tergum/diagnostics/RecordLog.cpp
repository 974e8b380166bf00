/*
 * Writes the fields of the input image, the algorithm settings and the result to the diagnostics
 * log, one line per value. Each method first asks Diagnostics::Passes with the severity its lines
 * use, so nothing is formatted when they would be dropped. Inputs go out at severity 1 and results
 * at severity 0, which needs a higher debug level.
 */
#include "tergum/diagnostics/RecordLog.h"

#include "tergum/diagnostics/Diagnostics.h"

namespace tergum {

namespace {

// Takes a plain int, so a value outside the known types is still logged, under the unknown name.
const char* PixelTypeName(int pixelType) {
    switch (pixelType) {
    case TgmUnsigned16:
        return "TgmUnsigned16";
    case TgmSigned16:
        return "TgmSigned16";
    default:
        return "TgmPixelDataTypeUnknown";
    }
}

const char* PointTypeName(int type) {
    switch (type) {
    case TgmNipple:
        return "Nipple";
    case TgmBottom:
        return "Bottom";
    case TgmExtremePoint:
        return "ExtremePoint";
    case TgmNippleBottom:
        return "NippleBottom";
    case TgmNippleTop:
        return "NippleTop";
    default:
        // An unrecognised type gives an empty name rather than null, because the result is passed
        // to a %s format.
        return "";
    }
}

const char* Flag(bool value) { return value ? "true" : "false"; }

} // namespace

void RecordLog::Image(const TgmImage& image) {
    if (!Diagnostics::Passes(1))
        return;
    Diagnostics::Log(1, "---TgmImage------------");
    Diagnostics::Log(1, "nx = %d", image.nx);
    Diagnostics::Log(1, "ny = %d", image.ny);
    // Two-way fields are tested against 0, so any other value prints the second name, even one
    // outside the enumeration.
    Diagnostics::Log(1, "photoInterpretation = %s", image.photoInterpretation != 0 ? "TgmMonochrome2" : "TgmMonochrome1");
    Diagnostics::Log(1, "pixelType = %s", PixelTypeName(image.pixelType));
    Diagnostics::Log(1, "imageType = %s", image.imageType != 0 ? "TgmDerived" : "TgmOriginal");
    // A null manufacturer is logged as empty text, since passing null to %s is undefined.
    Diagnostics::Log(1, "manufacturer =%s", image.manufacturer != nullptr ? image.manufacturer : "");
    Diagnostics::Log(1, "Chest Wall Side = %s", image.chestWallSide != 0 ? "TgmRight" : "TgmLeft");
    Diagnostics::Log(1, "Has pixel padding = %s", Flag(image.hasPixelPadding != 0));
    Diagnostics::Log(1, "Pixel padding value = %d", image.pixelPaddingValue);
    Diagnostics::Log(1, "Pixel padding range = %d", image.pixelPaddingRange);
}

void RecordLog::Algorithm(const TgmAlgorithm& algorithm) {
    if (!Diagnostics::Passes(1))
        return;
    Diagnostics::Log(1, "---TgmAlgorithm------------");
    Diagnostics::Log(1, "Quality = %f", algorithm.quality);
    Diagnostics::Log(1, "DetectNipple = %s", Flag(algorithm.detectNipple != 0));
    Diagnostics::Log(1, "DetectBottom = %s", Flag(algorithm.detectBottom != 0));
    Diagnostics::Log(1, "Dilation = %f", algorithm.dilation);
}

void RecordLog::Result(const TgmResult& result) {
    if (!Diagnostics::Passes(0))
        return;
    Diagnostics::Log(0, "---TgmResult------------");
    Diagnostics::Log(0, "NumSkinLinePoints = %d", result.numSkinLinePoints);
    // The pointer is tested along with the count, so a result with a count but no array logs the
    // count and no points.
    for (int i = 0; i < result.numSkinLinePoints && result.skinLinePoints != nullptr; ++i)
        Diagnostics::Log(0, "Point[%d]= [ %d, %d ]", i, result.skinLinePoints[i].x, result.skinLinePoints[i].y);
    for (int i = 0; i < result.numAnatomicalPoints && result.anatomicalPoints != nullptr; ++i) {
        const AnatomicalPoint& point = result.anatomicalPoints[i];
        Diagnostics::Log(0, "AnatomicalPoint = %s", PointTypeName(point.type));
        Diagnostics::Log(0, "IsDetected = %s", Flag(point.isDetected != 0));
        // Coordinates are logged only for a detected point. The index printed is the constant 0,
        // not i, so the type name logged just before tells the points apart.
        if (point.isDetected != 0)
            Diagnostics::Log(0, "Point[%d]= [ %d, %d ]", 0, point.x, point.y);
    }
    Diagnostics::Log(0, "Area = [ %d, %d, %u, %u ]", result.area.x, result.area.y, result.area.width,
                     result.area.height);
}

} // namespace tergum
