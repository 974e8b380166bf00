#pragma once

#include <cstdint>
#include <memory>

#include "rastro/base/QNObject.h"
#include "rastro/lut/QNDisplayTable.h"
#include "rastro/lut/QNWLLookupTable.h"

class DICOMDataObject;
class QNImage;
class QNPresentationState;

// The window-level step of the grey pipeline, when no VOI lookup table applies: every stored value is
// mapped through the linear window of the presentation state (QNWLLookupTable, shared through the cache)
// into a new 8-bit MONOCHROME2 display image, in one pass over the source. Colour images (models 5 and 6)
// are mapped channel by channel into a colour copy; a grey image can be shown as RGB (the presentation
// state's colour-mapping flag); with auto-invert the grey scale is turned over inside the tissue only.
//
// Each renderer owns one processor. Failures answer null: argument faults as warnings, a QNException and
// lookup errors at error level; anything else is logged at fatal level and passed on.
class QNWLProcessor : public QNObject {
public:
    QNWLProcessor();
    QNWLProcessor(const QNWLProcessor&) = delete;
    QNWLProcessor& operator=(const QNWLProcessor&) = delete;
    ~QNWLProcessor() override;

    // Remembers the image's data set (borrowed) for the body-part detector of auto-invert.
    void initializeWLProcessor(DICOMDataObject* theDICOMDataObject);

    // A new image (owned by the caller) or null.
    QNImage* apply(QNImage* theSource, const QNPresentationState* thePresentationState);
    // The display table apply would map the 16-bit grey source through (its linear road: no colour mapping, no
    // auto-invert), obtained as apply obtains it; null when apply would take another road or has no table.
    // The table stays valid until the next call of either.
    const std::uint8_t* linearDisplayTable(QNImage* theSource, const QNPresentationState* thePresentationState);
    // The three ways apply maps an image, with the table last obtained.
    QNImage* applyColor(QNImage* theSource);
    QNImage* applyAutoInvert(QNImage* theSource);
    QNImage* applyLinearLUT(QNImage* theSource);

    QNWLLookupTable& getLookupTable() { return itsLookupTable; }
    bool isAutoInvert() const { return itsAutoInvert; }

private:
    QNWLLookupTable itsLookupTable;
    bool itsAutoInvert;
    DICOMDataObject* itsDICOMDataObject;
    const std::int32_t* itsValues;
    const std::int32_t* itsLevels;
    int itsSize;
    // Scratch for the tables of auto-invert and grey-to-RGB, kept between window changes.
    QNDisplayTable itsScratchTable;
};
