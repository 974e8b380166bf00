/*
 * Derives display windows from pixel statistics, recolours single grey samples under annotation
 * strokes and describes the sample layout of an image. The record filled by getImageInfo supplies,
 * field by field, the arguments that setShadowEffectToPixel takes after the pixel pointer, so one
 * record can serve a whole stroke. No state is kept between calls, and a null pointer argument is
 * logged and reported through the return value.
 */
#include "rastro/model/QNImageUtils.h"

#include <climits>
#include <cstdint>
#include <new>

#include "rastro/base/ClampedInt.h"
#include "rastro/image/QNImage.h"
#include "rastro/model/QNImageInfo.h"
#include "rastro/model/QNImageModel.h"

namespace {

template <class T> void Shadow(void* pixel, int threshold, int bright, int dark) {
    T& sample = *static_cast<T*>(pixel);
    sample = static_cast<T>(sample < threshold ? bright : dark);
}

} // namespace

QNImageUtils::QNImageUtils() { setClassName("QNImageUtils"); }

QNImageUtils::~QNImageUtils() = default;

bool QNImageUtils::convertPixelStatisticsToWindowLevel(const QNImageModel* theImageModel, int* theStatistics,
                                                       int* theWLValues) const {
    if (!theImageModel || !theStatistics || !theWLValues) {
        logWarning("convertPixelStatisticsToWindowLevel : Invalid Argument theImageModel == NULL || theStatistics == "
                   "NULL || theWLValues == NULL");
        return false;
    }
    // The difference is taken in 64 bits because maximum minus minimum can exceed an int, while
    // half of it still fits. Statistics {0, 1000, 400, 0} get a deviation of 500, hence a width of
    // 1250.
    if (theStatistics[3] == 0)
        theStatistics[3] = static_cast<int>((std::int64_t{theStatistics[1]} - theStatistics[0]) / 2);
    int width = Truncated(theStatistics[3] * 2.5);
    int centre = theStatistics[2];
    double slope = 1.0, intercept = 0.0;
    // The intercept moves both ends of the window alike, so it enters the centre but not the
    // width. With slope 2 and intercept -1024, width 1250 and centre 400 become 2500 and -224.
    if (theImageModel->getRescaleSlopeIntercept(slope, intercept, true)) {
        width = Truncated(width * slope);
        centre = Truncated(slope * centre + intercept);
    }
    theWLValues[0] = width;
    theWLValues[1] = centre;
    return true;
}

bool QNImageUtils::setShadowEffectToPixel(void* thePixPtr, bool isSigned, int /*theBitsStored*/, int theBytesPerPixel,
                                          int /*theMaxValue*/, int theMinValue, int theRange, int /*theWidth*/,
                                          int /*theHeight*/, int /*theStep*/) const {
    if (!thePixPtr) {
        logWarning("setShadowEffectToPixel : Invalid Argument thePixPtr == NULL");
        return false;
    }
    // For unsigned bytes (minimum 0, range 255) the threshold is 219, bright is 255 and dark is
    // 71: a sample of 100 turns 255, one of 230 turns 71.
    const int threshold = Truncated(theMinValue + theRange * 0.86);
    const int bright = static_cast<int>(std::int64_t{theMinValue} + theRange);
    const int dark = Truncated(theMinValue + theRange * 0.28);
    if (theBytesPerPixel == 1) {
        if (isSigned)
            Shadow<std::int8_t>(thePixPtr, threshold, bright, dark);
        else
            Shadow<std::uint8_t>(thePixPtr, threshold, bright, dark);
    } else if (theBytesPerPixel == 2) {
        if (isSigned)
            Shadow<std::int16_t>(thePixPtr, threshold, bright, dark);
        else
            Shadow<std::uint16_t>(thePixPtr, threshold, bright, dark);
    }
    // True as well for other sample sizes, where nothing was written.
    return true;
}

QNImageInfo* QNImageUtils::getImageInfo(const QNImage* theSource) const {
    if (!theSource) {
        logWarning("getImageInfo : Invalid Argument theSource == NULL");
        return nullptr;
    }
    QNImageInfo* info = new (std::nothrow) QNImageInfo{};
    if (!info)
        return nullptr;
    const int bytes = theSource->getBytesPerPixel();
    const int bits = 8 * bytes;
    // One byte gives 255 and two give 65535. Sizes outside 1 to 31 bits give 0, which keeps the
    // shifts defined and the results within an int; minimum, maximum and range are then all 0.
    const std::int64_t span = bits > 0 && bits < 32 ? (std::int64_t{1} << bits) - 1 : 0;
    info->isSigned = theSource->isSigned();
    info->bitsStored = theSource->getBitsStored();
    info->bytesPerPixel = bytes;
    if (info->isSigned && bits > 0 && bits < 32) {
        info->maxValue = static_cast<int>((std::int64_t{1} << (bits - 1)) - 1);
        info->minValue = static_cast<int>(-(std::int64_t{1} << (bits - 1)));
    } else {
        info->maxValue = static_cast<int>(span);
        info->minValue = 0;
    }
    info->range = static_cast<int>(span);
    info->width = theSource->getWidth();
    info->height = theSource->getHeight();
    info->step = theSource->getStepBytes();
    return info;
}
