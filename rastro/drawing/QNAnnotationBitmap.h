#pragma once

#include "rastro/drawing/QNBitmap.h"

class QNImage;

// An empty 24-bit top-down section of an image's size, for drawing annotations apart from the image.
class QNAnnotationBitmap : public QNBitmap {
public:
    QNAnnotationBitmap();
    ~QNAnnotationBitmap() override;

    // False for a null image or one without pixels; true when the section's pixels were had. The image's
    // pixels are not copied.
    bool create(const QNImage* theImage);
};
