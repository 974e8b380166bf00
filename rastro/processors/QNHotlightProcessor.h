#pragma once

#include <cstdint>
#include <memory>

#include "rastro/base/QNObject.h"

class DICOMDataObject;
class QNHotlight;
class QNImage;
class QNPresentationState;
class QNWLLookupTable;

// The hot-light glass: the area under it shown with its own window and level. The window is applied to the
// modality values of the area, giving an 8-bit hot-light image; after the display image is made, the
// hot-light image is laid over it where the glass lies (only inside the ellipse of an elliptic glass). On a
// mammogram only the breast tissue is windowed: pixels outside the tissue edges of their row keep the low
// 8 bits of their value. It owns its window-level table object.
class QNHotlightProcessor : public QNObject {
public:
    QNHotlightProcessor();
    QNHotlightProcessor(const QNHotlightProcessor&) = delete;
    QNHotlightProcessor& operator=(const QNHotlightProcessor&) = delete;
    ~QNHotlightProcessor() override;

    // The data set of the current image (borrowed): its Modality tells a mammogram, and the tissue edges
    // are found with it.
    void setDICOMDataObject(DICOMDataObject* theDataSet) { itsDataSet = theDataSet; }

    // The hot-light image of the glass's image area (L, T, R, B) on a grey modality image of 8 or 16 bits:
    // a new 8-bit image of |R - L| + 2 x |B - T| + 2 pixels (the caller's) whose pixel (x - L, y - T) holds
    // the windowed value of image pixel (x, y) for every pixel of the area on the image; the rest is 0. Null
    // when no pixel of the area lies on the image, when the window gives no table, for a null argument or
    // another colour model (each logged as a warning). A QNException is logged and passed on, also when the
    // image cannot be had ("Failed to create the HotLight Image").
    QNImage* getHotLightImage(QNImage* theSource, QNPresentationState* thePresentationState,
                              const QNHotlight* theHotlight);

    // A new display image: a copy of the display image with the hot-light image laid over the glass's image
    // area as far as both images reach (for an area that starts left of or above the image, from as far into
    // the hot-light image as the area was cut off). The hot-light image is taken over and deleted on every
    // path. Null, with a warning, for a null argument; null when nothing of the area lies on the image.
    // Failures are logged and passed on.
    QNImage* mergeHotlightImageWithSourceImage(std::unique_ptr<QNImage> theHotlightImage, QNImage* theSourceImage,
                                               const QNHotlight* theHotlight);

    // The table object the windows are obtained from.
    const QNWLLookupTable& getLookupTable() const { return *itsLookupTable; }

private:
    template <class T> QNImage* getHotLightImageT(QNImage* theSource, QNPresentationState* thePresentationState,
                                                  const QNHotlight* theHotlight);
    QNImage* mergeImages(std::unique_ptr<QNImage> theHotlightImage, QNImage* theSourceImage,
                         const QNHotlight* theHotlight);

    DICOMDataObject* itsDataSet;
    std::unique_ptr<QNWLLookupTable> itsLookupTable;
};
