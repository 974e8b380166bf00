#pragma once

#include "rastro/base/QNObject.h"

class QNImage;
class QNImageModel;
struct QNImageInfo;

// Stateless helpers over images and their model: pixel statistics to a window, the shadow that keeps
// annotations readable on grey images, and the image-info record.
class QNImageUtils : public QNObject {
public:
    QNImageUtils();
    ~QNImageUtils() override;

    // Statistics {minimum, maximum, mean, deviation} to a window {width, centre}: width 2.5 deviations
    // around the mean, in modality values when the model has a rescale (its display slope). A deviation of
    // 0 is first replaced, in the caller's statistics, by (maximum - minimum) / 2.
    bool convertPixelStatisticsToWindowLevel(const QNImageModel* theImageModel, int* theStatistics,
                                             int* theWLValues) const;
    // One grey pixel under an annotation stroke: below 86 % of the range it becomes the brightest value,
    // else 28 % of the range (samples of 1 or 2 bytes, read with their sign; others are left alone). The
    // arguments after the pointer are the image-info record's fields in order.
    bool setShadowEffectToPixel(void* thePixPtr, bool isSigned, int theBitsStored, int theBytesPerPixel,
                                int theMaxValue, int theMinValue, int theRange, int theWidth, int theHeight,
                                int theStep) const;
    // A new record (the caller deletes it) of the image's sample facts; null for a null image.
    QNImageInfo* getImageInfo(const QNImage* theSource) const;
};
