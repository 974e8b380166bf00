/*
 * Maps stored values to an 8-bit display image through a VOI table or a sigmoid curve.
 * initializeValuesOfInterestLUT notes what the data set offers; applyVoiLUT then chooses the path,
 * copies window and polarity from the presentation state into members, and calls the step methods
 * that read them. The sigmoid path builds a value table first and spreads it over the display
 * table, while the sequence path fills the display table straight from the item's entries. Both
 * paths share one display table, which is prepared again before it is filled. Calling a step on
 * its own uses whatever the last applyVoiLUT left in the members.
 */
#include "rastro/lut/QNValuesOfInterestLUT.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rw/RWTPtrOrderedVector.h"
#include "rastro/base/QNException.h"
#include "rastro/image/QNLUTData.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/lut/QNTissueInversion.h"
#include "rastro/presentation/QNPresentationState.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

namespace {

bool IsMonochrome1(QNCOLORMODEL model) { return model == MONOCHROME1_8 || model == MONOCHROME1_16; }

} // namespace

QNValuesOfInterestLUT::QNValuesOfInterestLUT()
    : itsVOILUTSequence(nullptr), itsWindowWidth(1.0), itsWindowCenter(0.0), itsAutoInvert(false), itsInvert(false),
      itsSequencePresent(false), itsFunctionPresent(false), itsTableSize(0), itsDICOMDataObject(nullptr) {
    setClassName("QNValuesOfInterestLUT");
}

QNValuesOfInterestLUT::~QNValuesOfInterestLUT() = default;

// A null data set leaves the earlier state as it was. Otherwise the old findings are cleared
// before reading, so that a data set without VOI elements does not inherit those of the one before
// it.
void QNValuesOfInterestLUT::initializeValuesOfInterestLUT(DICOMDataObject* theDCMDataObject) {
    if (!theDCMDataObject) {
        logWarning("initializeValuesOfInterestLUT: Invalid Argument theDCMDataObject == NULL");
        return;
    }
    itsDICOMDataObject = theDCMDataObject;
    itsVOILUTFunction = "";
    itsFunctionPresent = false;
    itsSequencePresent = false;
    itsVOILUTSequence = nullptr;
    if (theDCMDataObject->GetVR(0x0028, 0x1056)) {
        RWCString function;
        theDCMDataObject->GetString(0x0028, 0x1056, function);
        // Upper case here lets the search for SIGMOID in applyVoiLUT match any spelling of case in
        // the data set.
        function.toUpper();
        itsVOILUTFunction = function;
        itsFunctionPresent = true;
    }
    VR* element = theDCMDataObject->GetVR(0x0028, 0x3010);
    itsVOILUTSequence = element ? element->GetAsSequenceVR() : nullptr;
    // A sequence element without items counts as absent, so applyVoiLUT can still turn to the
    // function.
    itsSequencePresent = itsVOILUTSequence && itsVOILUTSequence->Entries() > 0;
}

// Reads itsInvert, which applyVoiLUT sets for the image at hand. A MONOCHROME1 image with the
// state's flag clear gets itsInvert = true and so false here; with the state's flag set it gets
// itsInvert = false and so true. Colour models other than the four named give false.
bool QNValuesOfInterestLUT::invertsOutput(const QNImage& theImage) const {
    const QNCOLORMODEL model = theImage.getColorModel();
    return (IsMonochrome1(model) && !itsInvert) ||
           ((model == MONOCHROME2_8 || model == MONOCHROME2_16) && itsInvert);
}

QNImage* QNValuesOfInterestLUT::applyVoiLUT(QNImage* theImage, const QNPresentationState* thePresentationState) {
    if (!itsSequencePresent && !itsFunctionPresent)
        return nullptr;
    if (!theImage) {
        logWarning("applyVoiLUT: Invalid Argument theImage == NULL");
        return nullptr;
    }
    if (!thePresentationState) {
        logWarning("applyVoiLUT: Invalid Argument thePresentationState == NULL");
        return nullptr;
    }
    if (!theImage->isGrayscale())
        return nullptr;
    return QNStepGuard::run(*this, "applyVoiLUT: ", "applying VOI LUT on the source image", true,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        // The function is searched for the word rather than compared with it, so text around
        // SIGMOID does not matter. Another function, such as LINEAR, leaves sigmoid false.
        const bool sigmoid = itsFunctionPresent && itsVOILUTFunction.contains("SIGMOID");
        const bool plainWindow = thePresentationState->isWindowLevelInsteadOfVOILUT();
        bool useSigmoid = false, useSequence = false;
        // A function alone is applied when it is a sigmoid, even if the state asks for a plain
        // window. A sequence alone gives way to a plain window. With both, the sequence wins
        // unless a plain window is asked for, and then the sigmoid is used if the function names
        // it. The remaining cases answer null.
        if (!itsSequencePresent)
            useSigmoid = sigmoid;
        else if (!itsFunctionPresent)
            useSequence = !plainWindow;
        else if (plainWindow)
            useSigmoid = sigmoid;
        else
            useSequence = true;
        if (!useSigmoid && !useSequence)
            return nullptr;

        // The members must be set before either path starts: the curve reads the window, and the
        // polarity rule and the tissue inversion read the two flags.
        itsWindowWidth = thePresentationState->getWindowWidth();
        itsWindowCenter = thePresentationState->getWindowCenter();
        itsInvert = thePresentationState->isInvert() != IsMonochrome1(theImage->getColorModel());
        itsAutoInvert = thePresentationState->isAutoInvert();
        if (useSigmoid)
            return applySigmoid(theImage);

        // A negative index selects the first item; one past the end is refused below instead of
        // being moved to the last item.
        const std::size_t index = static_cast<std::size_t>(std::max(0, thePresentationState->getVOILUTIndex()));
        if (!itsVOILUTSequence || index >= itsVOILUTSequence->Entries()) {
            logWarning("applyVoiLUT: Invalid Data VOI LUT index %zu, the sequence holds %zu items", index,
                       itsVOILUTSequence ? itsVOILUTSequence->Entries() : 0);
            return nullptr;
        }
        return applyLUT(theImage, (*itsVOILUTSequence->GetSequenceArray())[index]);
    });
}

QNImage* QNValuesOfInterestLUT::applySigmoid(QNImage* theImage) {
    if (!theImage) {
        logWarning("applySigmoid: Invalid Argument theImage == NULL");
        return nullptr;
    }
    if (!createSigmoidLookUpTable(theImage))
        return nullptr;
    // If the tissue inversion yields no image, the same sigmoid table is applied again without it,
    // so the caller still gets a display image.
    if (itsAutoInvert)
        if (QNImage* inverted = applySigmoidAutoInvert(theImage))
            return inverted;
    return applySigmoidLUT(theImage);
}

// Fills a value for each stored value x as 255 / (1 + e^t) with t = -4 (x - centre) / width,
// truncated. At x = centre this is 127.5, stored as 127; half a width above the centre t is -2 and
// the result 224, half a width below it is 30. Must run before applySigmoidLUT or
// applySigmoidAutoInvert, which read the table it leaves.
bool QNValuesOfInterestLUT::createSigmoidLookUpTable(QNImage* theSource) {
    if (!theSource) {
        logWarning("createSigmoidLookUpTable: Invalid Argument theSource == NULL");
        return false;
    }
    return QNStepGuard::run(*this, "createSigmoidLookUpTable: ", "creating lookup table based on window level", true,
                            false, [&]() -> bool {
        const int bitsStored = theSource->getBitsStored();
        // The bit limits keep the shift and the table size in range, at most 65536 entries.
        // Infinite or NaN window values are refused because they would make the curve meaningless.
        if (bitsStored < 1 || bitsStored > 16 || !std::isfinite(itsWindowCenter) || !std::isfinite(itsWindowWidth)) {
            logWarning("createSigmoidLookUpTable: Invalid Data bits stored %d, window %f/%f", bitsStored,
                       itsWindowCenter, itsWindowWidth);
            return false;
        }
        const int size = 1 << bitsStored;
        // Table index 0 stands for the smallest stored value: for 12 bits that is 0 when unsigned
        // and -2048 when signed.
        const int first = theSource->isSigned() ? -(size / 2) : 0;
        // A window without width is as narrow as a window can be; a negative width gives the mirrored curve.
        const double width = itsWindowWidth != 0.0 ? itsWindowWidth : 1.0;
        std::unique_ptr<std::int32_t[]> values(new std::int32_t[static_cast<std::size_t>(size)]);
        // One level more than values: the extra one, set after the loop, closes the interval of
        // the last value. For unsigned 12-bit data it is 4096.
        std::unique_ptr<std::int32_t[]> levels(new std::int32_t[static_cast<std::size_t>(size) + 1]);
        const bool inverted = invertsOutput(*theSource);
        for (int i = 0; i < size; ++i) {
            const int x = first + i;
            // Each of t, e^t and 1 + e^t in single precision; the division and truncation in double.
            const float t = static_cast<float>(-4.0 * (x - itsWindowCenter) / width);
            const float power = static_cast<float>(std::exp(static_cast<double>(t)));
            const float denominator = static_cast<float>(1.0 + static_cast<double>(power));
            const int y = static_cast<int>(std::clamp(std::trunc(255.0 / static_cast<double>(denominator)), 0.0, 255.0));
            values[static_cast<std::size_t>(i)] = inverted ? 255 - y : y;
            levels[static_cast<std::size_t>(i)] = x;
        }
        levels[static_cast<std::size_t>(size)] = first + size;
        const int padding = theSource->getPixelPaddingValue();
        // Zero means that no padding value is set. The padding entry is written after the polarity
        // was applied, so it stays 0 in an inverted table too. For signed 12-bit data, padding
        // -2000 lands at index 48.
        if (padding != 0 && padding >= first && padding < first + size)
            values[static_cast<std::size_t>(padding - first)] = 0;
        // The members are replaced once both arrays are complete, so a failure further up leaves
        // the previous table, levels and size matching one another.
        itsLookupTable = std::move(values);
        itsLevels = std::move(levels);
        itsTableSize = size;
        return true;
    });
}

// Spreads the table of the last createSigmoidLookUpTable call over the display table and maps the
// image through it. The table should have been built for this same image, since its size and first
// level come from that image's bits and sign.
QNImage* QNValuesOfInterestLUT::applySigmoidLUT(QNImage* theSource) {
    if (!theSource) {
        logWarning("applySigmoidLUT: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsLookupTable) {
        logWarning("applySigmoidLUT: Invalid Data itsLookupTable == NULL");
        return nullptr;
    }
    if (!itsLevels) {
        logWarning("applySigmoidLUT: Invalid Data itsLevels == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applySigmoidLUT: ", "applying the window level", true,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        // The display table has to be prepared for this image before it is filled; when that is
        // refused, no mapping is attempted.
        if (!itsDisplayTable.prepare(*theSource))
            return nullptr;
        itsDisplayTable.fillFromLevels(itsLookupTable.get(), itsLevels.get(), itsTableSize);
        return QNProcessor::applyDisplayTable(theSource, itsDisplayTable.data());
    });
}

// Works from the same values as applySigmoidLUT but addresses them by offset instead of by levels,
// then leaves mapping and inversion to QNTissueInversion.
QNImage* QNValuesOfInterestLUT::applySigmoidAutoInvert(QNImage* theSource) {
    if (!theSource) {
        logWarning("applySigmoidAutoInvert: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!itsLookupTable) {
        logWarning("applySigmoidAutoInvert: Invalid Data itsLookupTable == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applySigmoidAutoInvert: ", "applying the window level", true,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        if (!itsDisplayTable.prepare(*theSource))
            return nullptr;
        // The last argument is the table index of stored value 0: 2048 for signed 12-bit data,
        // where index 0 stands for -2048, and 0 for unsigned data.
        itsDisplayTable.fillClamped(itsLookupTable.get(), itsTableSize, theSource->isSigned() ? itsTableSize / 2 : 0);
        // The edge result is not asked for here, so itsAutoInvert keeps its value even when no
        // tissue is found, unlike on the sequence path.
        return QNTissueInversion::applyInverting(theSource, itsDisplayTable, QNTissueInversion::kStartBeforeEnd,
                                                 itsDICOMDataObject, *this);
    });
}

// Reads one sequence item into a local table and passes its numbers on. The table lives until the
// mapping has returned, so the entries pointer stays valid throughout.
QNImage* QNValuesOfInterestLUT::applyLUT(QNImage* theSource, DICOMDataObject* theDICOMDataObject) {
    if (!theSource || !theDICOMDataObject) {
        logWarning("applyLUT: Invalid Argument theSource == NULL || theDICOMDataObject == NULL");
        return nullptr;
    }
    return QNStepGuard::run(*this, "applyLUT: ", "applying supplied ValueOfInterest LUT on the source image", true,
                            static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        QNLUTData table;
        // An unreadable table is caught here and answered with null. Left to the guard, the same
        // exception would be logged as an error and passed on to the caller.
        try {
            QNProcessor::readLUTDescriptor(*theDICOMDataObject, theSource->isSigned(), table);
            QNProcessor::readLUTData(*theDICOMDataObject, table);
        } catch (const QNException& caught) {
            logWarning("applyLUT: Invalid Data %s", caught.why());
            return nullptr;
        }
        const int entries = table.getNumberOfEntries();
        // Data shorter than its descriptor is never read past its end: the table is not applied.
        if (table.getDataEntries() < entries) {
            logWarning("applyLUT: Invalid Data LUT Data holds %d entries, its descriptor %d. The LUT is not applied.",
                       table.getDataEntries(), entries);
            return nullptr;
        }
        int bitsPerEntry = table.getBitsPerEntry();
        // An image of at most 8 bits with a table of one word per entry: the low bytes are the table.
        if (theSource->getBitsStored() <= 8 && bitsPerEntry > 8 && table.getDataEntries() == entries)
            bitsPerEntry = 8;
        return applyVoiLUTToImage(theSource, table.getFirstStoredValueMapped(), bitsPerEntry, entries,
                                  table.getData());
    });
}

// Fills the display table from the entries and maps the image through it. The caller must
// guarantee that theData holds at least theEntries entries, as applyLUT does, because it cannot be
// checked here.
QNImage* QNValuesOfInterestLUT::applyVoiLUTToImage(QNImage* theSource, int theFirstMapped, int theBitsPerEntry,
                                                   int theEntries, const std::uint16_t* theData) {
    if (!theSource || !theData) {
        logWarning("applyVoiLUTToImage: Invalid Argument theSource == NULL || thePresentationState == NULL");
        return nullptr;
    }
    const int bitsStored = theSource->getBitsStored();
    if (theEntries < 1 || theEntries > 65536 || bitsStored < 1 || bitsStored > 16) {
        logWarning("applyVoiLUTToImage: Invalid Data %d entries, bits stored %d", theEntries, bitsStored);
        return nullptr;
    }
    return QNStepGuard::run(*this, "applyVoiLUTToImage: ", "applying supplied ValueOfInterest LUT on the source image",
                            true, static_cast<QNImage*>(nullptr), [&]() -> QNImage* {
        const std::uint16_t* entries = theData;
        std::int64_t first = theFirstMapped;
        // A 16-bit table on a 12-bit image whose entries use the full 16 bits is brought to 12 bits.
        std::vector<std::uint16_t> rescaled;
        if (theBitsPerEntry == 16 && bitsStored == 12 && std::any_of(theData, theData + theEntries,
                                                                     [](std::uint16_t e) { return e > 4095; })) {
            // The entries are copied, leaving the caller's table untouched. 65535 becomes 4095 and
            // 32768 becomes 2047; the largest product, 65535 * 4095, still fits in 32 unsigned
            // bits.
            rescaled.resize(static_cast<std::size_t>(theEntries));
            for (int k = 0; k < theEntries; ++k)
                rescaled[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(theData[k] * 4095u / 65535u);
            entries = rescaled.data();
            // A first mapped value beyond the 12-bit range is scaled in the same proportion, so
            // 16384 becomes 1023; one within the range is taken as it is.
            if (first > 4095)
                first = first * 4095 / 65535;
        }
        // The entry that shows as white: 4095 for 12 bits, so an entry of 2048 gives 2048 * 255 /
        // 4095 = 127.
        const std::int64_t largest = (std::int64_t{1} << bitsStored) - 1;
        const bool inverted = invertsOutput(*theSource);
        if (!itsDisplayTable.prepare(*theSource))
            return nullptr;
        itsDisplayTable.fill([&](int sample) -> std::int64_t {
            // Samples outside the table take its nearest end. With first = 100 and 256 entries,
            // sample 50 reads entry 0, sample 150 entry 50, and samples from 355 upwards entry
            // 255.
            const std::int64_t index = sample <= first                    ? 0
                                       : sample < first + theEntries - 1 ? sample - first
                                                                          : theEntries - 1;
            const std::int64_t entry = entries[index];
            // Entries above the image's largest stored value show as white, never wrapped.
            const std::int64_t out = theBitsPerEntry <= 8 ? (entry & 0xFF) : std::min<std::int64_t>(255, entry * 255 / largest);
            // Inverting comes after the limit to 255; before it, a large entry would give a
            // negative output.
            return inverted ? 255 - out : out;
        });

        if (!itsAutoInvert)
            return QNProcessor::applyDisplayTable(theSource, itsDisplayTable.data());
        // Auto-invert that finds no tissue stays off until the next apply.
        bool edges = false;
        QNImage* display = QNTissueInversion::applyInverting(theSource, itsDisplayTable, QNTissueInversion::kInsideImage,
                                                             itsDICOMDataObject, *this, &edges);
        // applyVoiLUT loads the flag from the presentation state again, so switching it off here
        // does not outlast the current image. The display is returned either way; without edges it
        // is turned over as a whole.
        itsAutoInvert = edges;
        return display;
    });
}
