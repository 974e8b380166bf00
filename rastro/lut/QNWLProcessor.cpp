/*
 * Maps an image through the linear window of a presentation state and answers a new display image.
 * The main entry point first obtains the shared table and keeps its values, levels and size in
 * members, then picks one road: grey shown as colour, auto-invert, the plain grey mapping, or
 * channel by channel for RGB. The mapping methods read those members, so they answer null until a
 * table has been obtained. The work on tables and pixels runs inside QNStepGuard::run, which is
 * handed a null of the result type as its fallback.
 */
#include "rastro/lut/QNWLProcessor.h"

#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/lut/QNTissueInversion.h"
#include "rastro/presentation/QNPresentationState.h"

namespace {

// The first stored value's place in the table: signed images start at -2^(bits stored - 1).
int TableOffset(const QNImage& image) {
    // With 12 stored bits and signed samples the offset is 1 << 11 = 2048, so stored value -2048
    // falls on entry 0 and stored value 0 on entry 2048. Unsigned images and bit counts outside 1
    // to 16 get 0.
    const int bits = image.getBitsStored();
    return image.isSigned() && bits >= 1 && bits <= 16 ? 1 << (bits - 1) : 0;
}

} // namespace

QNWLProcessor::QNWLProcessor()
    : itsAutoInvert(false), itsDICOMDataObject(nullptr), itsValues(nullptr), itsLevels(nullptr), itsSize(0) {
    setClassName("QNWLProcessor");
}

QNWLProcessor::~QNWLProcessor() = default;

void QNWLProcessor::initializeWLProcessor(DICOMDataObject* theDICOMDataObject) {
    itsDICOMDataObject = theDICOMDataObject;
}

QNImage* QNWLProcessor::apply(QNImage* theSource, const QNPresentationState* thePresentationState) {
    if (!theSource) {
        logWarning("apply: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!thePresentationState) {
        logWarning("apply: Invalid Argument thePresentationState == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "apply: ", "applying the window level", false, static_cast<QNImage*>(nullptr),
                            [&]() -> QNImage* {
        // The table comes first because the roads below read itsValues, itsLevels and itsSize. The
        // pointers belong to itsLookupTable, and a later get may give up the node behind them, so
        // the three are refreshed together.
        itsValues = itsLookupTable.get(theSource, thePresentationState);
        if (!itsValues)
            return nullptr;
        itsLevels = itsLookupTable.getLevels();
        itsSize = itsLookupTable.getSize();
        // Colour mapping is tested before auto-invert and so wins when both flags are set. A
        // source that is not grey gets null from applyColor.
        if (thePresentationState->isColorMapping())
            return applyColor(theSource);
        if (theSource->isGrayscale()) {
            itsAutoInvert = thePresentationState->isAutoInvert();
            // A null from applyAutoInvert does not end the call: the image then takes the plain
            // linear mapping below.
            if (itsAutoInvert)
                if (QNImage* inverted = applyAutoInvert(theSource))
                    return inverted;
            return applyLinearLUT(theSource);
        }
        // Colour: every channel through the same table; palette colour has no layout to map.
        if (theSource->getColorModel() == RGB_24 || theSource->getColorModel() == RGB_24_ALT)
            return QNProcessor::applyDisplayTable(theSource, itsLookupTable.getDisplayTable());
        return QNProcessor::clone(theSource);
    });
}

const std::uint8_t* QNWLProcessor::linearDisplayTable(QNImage* theSource,
                                                      const QNPresentationState* thePresentationState) {
    // These tests mirror the branches of apply: what passes is a 16-bit grey source that apply
    // would send to applyLinearLUT.
    if (!theSource || !thePresentationState || !theSource->isGrayscale() || theSource->getBytesPerPixel() != 2 ||
        thePresentationState->isColorMapping() || thePresentationState->isAutoInvert())
        return nullptr;
    return QNStepGuard::run(*this, "apply: ", "applying the window level", false,
                            static_cast<const std::uint8_t*>(nullptr), [&]() -> const std::uint8_t* {
        itsValues = itsLookupTable.get(theSource, thePresentationState);
        if (!itsValues)
            return nullptr;
        itsLevels = itsLookupTable.getLevels();
        itsSize = itsLookupTable.getSize();
        itsAutoInvert = false;
        // applyLinearLUT refuses to map without levels, so the display table is withheld in that
        // case too.
        return itsLevels ? itsLookupTable.getDisplayTable() : nullptr;
    });
}

QNImage* QNWLProcessor::applyLinearLUT(QNImage* theSource) {
    if (!theSource) {
        logWarning("applyLinearLUT: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsValues) {
        logWarning("applyLinearLUT: Invalid Data itsLookupTable == NULL");
        return nullptr;
    }
    if (!itsLevels) {
        logWarning("applyLinearLUT: Invalid Data itsLevels == NULL");
        return nullptr;
    }
    if (!theSource->isGrayscale()) {
        logError("applyLinearLUT: Invalid source image - non-grayscale image not supported for this method");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applyLinearLUT: ", "applying the window level", false,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        return QNProcessor::applyDisplayTable(theSource, itsLookupTable.getDisplayTable());
    });
}

QNImage* QNWLProcessor::applyAutoInvert(QNImage* theSource) {
    if (!theSource) {
        logWarning("applyAutoInvert: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsValues || itsSize <= 0) {
        logWarning("applyAutoInvert: Invalid Data itsLookupTable == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applyAutoInvert: ", "applying the window level", false,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        if (!itsScratchTable.prepare(*theSource))
            return nullptr;
        // applyAutoInvert and applyColor share this scratch table. Both prepare and refill it
        // before use, so neither depends on what the other left there.
        itsScratchTable.fillClamped(itsValues, itsSize, TableOffset(*theSource));
        return QNTissueInversion::applyInverting(theSource, itsScratchTable, QNTissueInversion::kStartBeforeEnd,
                                                 itsDICOMDataObject, *this);
    });
}

QNImage* QNWLProcessor::applyColor(QNImage* theSource) {
    if (!theSource) {
        logWarning("applyColor: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsValues || itsSize <= 0) {
        logWarning("applyColor: Invalid Argument itsLookupTable == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applyColor: ", "applying the window level", false, static_cast<QNImage*>(nullptr),
                            [&]() -> QNImage* {
        if (!theSource->isGrayscale() || !itsScratchTable.prepare(*theSource))
            return nullptr;
        itsScratchTable.fillClamped(itsValues, itsSize, TableOffset(*theSource));
        return QNProcessor::applyDisplayTable(theSource, itsScratchTable.data(), true);
    });
}
