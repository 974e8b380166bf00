#pragma once

#include <cstdint>
#include <vector>

#include "rastro/base/QNObject.h"

class DICOMDataObject;
class QNImage;

// Burns the first graphics overlay plane of an image (repeating group 60xx) into the 8-bit display image:
// every set bit of the plane makes its pixel stand out from what lies around it (dark pixels become the
// brightest value, bright ones a dark grey; on 8 bits: below 219 → 255, else 71).
//
// The plane is read once per image. Only packed planes (Overlay Bits Allocated 1) are shown. The origin is
// read as the signed values it is; an origin below 1 is refused, overlay data shorter than the plane's
// rows x columns bits is refused, and bits that fall outside the image are dropped.
class QNOverlayProcessor : public QNObject {
public:
    QNOverlayProcessor();
    QNOverlayProcessor(const QNOverlayProcessor&) = delete;
    QNOverlayProcessor& operator=(const QNOverlayProcessor&) = delete;
    ~QNOverlayProcessor() override;

    // Reads the first even group from 6000 to 60FE when it holds Overlay Data and Overlay Type "G". What
    // cannot be read is logged and leaves the processor as it was; a plane that is refused, or a data set
    // without a graphics plane, leaves it without an overlay.
    void initializeOverlayProcessor(const DICOMDataObject* theDDO);
    // A new image with the overlay burnt in, or null: no overlay, or the overlay could not be applied (the
    // caller then keeps its image).
    QNImage* apply(QNImage* theSource);
    // A copy of the image with the plane's set bits burnt in; null (logged) when the copy fails.
    QNImage* getOverlayAppliedImage(QNImage* theSource);
    // Burns one sample of the image (as wide as its bits stored need: 1 or 2 bytes; other samples, and
    // samples wider than the image's pixels, are left alone).
    void setPixel(void* thePixelData, QNImage* theSource);

    bool isOverlayPresent() const { return itsOverlayPresent; }
    int getOriginRow() const { return itsOriginRow; }
    int getOriginColumn() const { return itsOriginColumn; }
    int getRows() const { return itsRows; }
    int getColumns() const { return itsColumns; }
    std::uint16_t getBitsAllocated() const { return itsBitsAllocated; }
    std::uint16_t getBitPosition() const { return itsBitPosition; }

private:
    // Reads the plane of the group into the processor; throws what cannot be read.
    void readPlane(const DICOMDataObject& theDDO, unsigned short theGroup);
    void clearOverlay();

    int itsOriginRow;
    int itsOriginColumn;
    int itsRows;
    int itsColumns;
    std::uint16_t itsBitsAllocated;
    std::uint16_t itsBitPosition;
    std::vector<std::uint8_t> itsOverlayData;
    bool itsOverlayPresent;
};
