/*
 * Turns a decoded pixel record and its data set into a QNImage, and keeps the facts that display
 * needs: the stored range, the rescale and the modality range. createImage and the two setData
 * methods are the entry points. They remember their inputs, settle the stored minimum and maximum,
 * read the rescale and last derive the modality range from both. The window and rescale getters
 * only read these members, so an entry point has to succeed first. The range comes from the
 * converted samples, from data set elements or from a scan of the pixels, depending on the record.
 */
#include "rastro/model/QNImageModel.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "rastro/base/ClampedInt.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/image/Renderable.h"
#include "tagcore/datamodel/DICOMDataObject.h"

namespace {

// The creator name passed with the keyword lookups in getMinMaxPixelValues, which are tried before
// the fixed element numbers.
const char* const kCreator = "QUORIN0";
const char* const kPETImageStorage = "1.2.840.10008.5.1.4.1.1.128";
const char* const kMammographyForProcessing = "1.2.840.10008.5.1.4.1.1.1.2.1";

// The first value of a decimal-string element, parsed under the C locale.
bool FirstDecimal(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, double& value) {
    RWCString text;
    if (!dataSet.GetString(group, element, text))
        return false;
    // A backslash separates the values of a DICOM string, so "400\1500" gives "400". Without a
    // backslash find answers npos and substr keeps the whole text.
    const std::string all = text.std();
    return QNFormat::parseDecimal(all.substr(0, all.find('\\')).c_str(), value);
}

// A fault of the pixel description in words.
__attribute__((format(printf, 1, 2))) std::string Said(const char* theFormat, ...) {
    char text[192];
    va_list arguments;
    va_start(arguments, theFormat);
    QNFormat::vprint(text, sizeof text, theFormat, arguments);
    va_end(arguments);
    return text;
}

// Packed samples that the model unpacks into bytes.
bool IsPacked(const Renderable& r) { return r.bitsAllocated < 8 && r.bitsStored == r.bitsAllocated; }

// Signed 16-bit samples whose stored bits do not fill the word: copied with their sign extended.
bool IsTrimmed(const Renderable& r) {
    // Signed words with 16 stored bits, or with 8 or fewer, do not count as trimmed; createImage
    // hands their buffer on as it is.
    return r.isSigned == 1 && r.bitsAllocated == 16 && r.bitsStored >= 9 && r.bitsStored <= 15;
}

// Bytes of one pixel in the record's buffer for the colour model (packed samples aside).
int BytesPerPixel(QNCOLORMODEL model, const Renderable& r) {
    // Model 0 falls through to 0 bytes. A palette pixel is an index of 1 or 2 bytes, as
    // getRenderableFault admits 8 or 16 allocated bits for it.
    switch (model) {
    case MONOCHROME1_8:
    case MONOCHROME2_8:
        return 1;
    case MONOCHROME1_16:
    case MONOCHROME2_16:
        return 2;
    case RGB_24:
    case RGB_24_ALT:
        return 3;
    case PALETTE_COLOR:
        return r.bitsAllocated / 8;
    }
    return 0;
}

// v, or the replacement where the flag is set, as bit masks (a select the compiler turns into vector code).
template <class S> S Unless(bool flag, S v, S replacement) {
    // The flag becomes a mask of all ones (-1) or all zeros. For unsigned bytes a set flag gives
    // 0xFF, which keeps the replacement alone; a clear one gives 0, which keeps v.
    const auto mask = static_cast<S>(-static_cast<int>(flag));
    return static_cast<S>((v & static_cast<S>(~mask)) | (replacement & mask));
}

// Minimum and maximum of count samples, leaving out those equal to the padding value when skip is set;
// false when nothing but padding was found. The samples are compared as the type whose minimum and maximum
// the processor has on vectors (signed 16-bit, unsigned 8-bit): unsigned 16-bit and signed 8-bit samples
// with their sign bit flipped, which keeps their order. The loops have no branch, so that they run on vectors.
template <class T> bool ScanRange(const T* samples, std::int64_t count, bool skip, int padding, int& minimum, int& maximum) {
    using Scanned = std::conditional_t<sizeof(T) == 2, std::int16_t, std::uint8_t>;
    // Flipping the sign bit shifts the range without changing the order: unsigned 0 and 65535
    // become -32768 and 32767, signed -128 and 127 become 0 and 255. The second lambda flips the
    // bit back before the result leaves the function.
    constexpr bool kFlip = !std::is_same_v<T, Scanned>;
    constexpr unsigned kSignBit = sizeof(T) == 2 ? 0x8000u : 0x80u;
    auto scanned = [](T sample) {
        return static_cast<Scanned>(kFlip ? static_cast<std::make_unsigned_t<T>>(sample) ^ kSignBit : sample);
    };
    auto original = [](Scanned value) -> int {
        return static_cast<T>(kFlip ? static_cast<std::make_unsigned_t<Scanned>>(value) ^ kSignBit : value);
    };
    constexpr Scanned kHighest = std::numeric_limits<Scanned>::max();
    constexpr Scanned kLowest = std::numeric_limits<Scanned>::lowest();
    Scanned low = kHighest, high = kLowest;
    // A padding value outside the sample type can match no sample, so skipping is switched off.
    // Without this test a padding of 65535 would be narrowed to 255 for unsigned bytes, and real
    // samples of 255 would be left out.
    const bool padInRange = padding >= std::numeric_limits<T>::lowest() && padding <= std::numeric_limits<T>::max();
    if (!skip || !padInRange) {
        for (std::int64_t i = 0; i < count; ++i) {
            const Scanned v = scanned(samples[i]);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    } else {
        const Scanned pad = scanned(static_cast<T>(padding));
        for (std::int64_t i = 0; i < count; ++i) {
            const Scanned v = scanned(samples[i]);
            const bool isPadding = v == pad;
            // A padding sample is replaced by the start value of each extreme, which leaves both
            // as they were: the highest value cannot lower the minimum, nor the lowest raise the
            // maximum.
            low = std::min(low, Unless(isPadding, v, kHighest));
            high = std::max(high, Unless(isPadding, v, kLowest));
        }
    }
    // Every sample counted lies between the two; they cross only when none was.
    if (low > high)
        return false;
    // The outputs are written only when a sample was counted. On a false answer they keep what the
    // caller put there, and getMinMaxValuesFromPixelData relies on that.
    minimum = original(low);
    maximum = original(high);
    return true;
}

} // namespace

// Starts with the identity rescale (slope 1, intercept 0) marked as not present, and with no data
// set or record, so the getters that need one refuse until an entry point has run.
QNImageModel::QNImageModel()
    : itsDICOMDataObject(nullptr), itsRenderable(nullptr), itsMinPixelValue(0), itsMaxPixelValue(0),
      itsRescaleSlope(1.0), itsRescaleSlopeAsRead(1.0), itsRescaleIntercept(0.0), itsMinModalityValue(0),
      itsMaxModalityValue(0), itsRescalePresent(false) {
    setClassName("QNImageModel");
}

QNImageModel::~QNImageModel() = default;

// ---- The record ------------------------------------------------------------------------------------------

QNCOLORMODEL QNImageModel::getRenderableColorModel() const {
    // Answers 0 for a record that cannot be shown, and getRenderableFault turns that into words.
    // Grey samples of 1 to 8 allocated bits share the one-byte models because packed ones are
    // unpacked to bytes; 9 to 15 allocated bits have no model. For grey, photometric 2 selects
    // MONOCHROME2 and any other value MONOCHROME1.
    if (!itsDICOMDataObject || !itsRenderable)
        return static_cast<QNCOLORMODEL>(0);
    const Renderable& r = *itsRenderable;
    switch (r.imageKind) {
    case 1:
        if (r.bitsAllocated >= 1 && r.bitsAllocated <= 8)
            return r.photometric == 2 ? MONOCHROME2_8 : MONOCHROME1_8;
        if (r.bitsAllocated == 16)
            return r.photometric == 2 ? MONOCHROME2_16 : MONOCHROME1_16;
        return static_cast<QNCOLORMODEL>(0);
    case 3:
        return RGB_24;
    case 4:
        return PALETTE_COLOR;
    default:
        return static_cast<QNCOLORMODEL>(0);
    }
}

bool QNImageModel::isColorImage() const {
    const QNCOLORMODEL model = getRenderableColorModel();
    // This range test relies on the order of the QNCOLORMODEL values: the colour models must stay
    // together from RGB_24 to PALETTE_COLOR, just as the grey ones must stay at or below
    // MONOCHROME2_16 for the tests elsewhere.
    return model >= RGB_24 && model <= PALETTE_COLOR;
}

std::string QNImageModel::getRenderableFault() const {
    // Answers the first fault found, or an empty string when the record can be used. The order
    // matters: rows and columns are known to be positive before they are multiplied as unsigned
    // numbers, and the model is known before its bytes are counted.
    if (!itsRenderable)
        return "no pixel data was decoded";
    const Renderable& r = *itsRenderable;
    const QNCOLORMODEL model = getRenderableColorModel();
    if (!r.pixelData)
        return "Pixel Data (7FE0,0010) is missing";
    if (r.rows < 1)
        return Said("Rows (0028,0010) %d: an image needs at least one", r.rows);
    if (r.columns < 1)
        return Said("Columns (0028,0011) %d: an image needs at least one", r.columns);
    if (model == 0)
        return r.imageKind == 1
                   ? Said("Bits Allocated (0028,0100) %d: a grey image needs 1 to 8 or 16", r.bitsAllocated)
                   : std::string("Photometric Interpretation (0028,0004): not a kind this renderer shows");
    // Model 0 has been refused above, so this condition selects the grey models alone.
    if (model <= MONOCHROME2_16) {
        if (r.bitsStored < 1 || r.bitsStored > 16)
            return Said("Bits Stored (0028,0101) %d: a grey image needs 1 to 16", r.bitsStored);
        if (r.bitsStored > r.bitsAllocated)
            return Said("Bits Stored (0028,0101) %d is more than Bits Allocated (0028,0100) %d", r.bitsStored,
                       r.bitsAllocated);
        if (r.highBit >= r.bitsAllocated)
            return Said("High Bit (0028,0102) %d lies outside Bits Allocated (0028,0100) %d", r.highBit,
                       r.bitsAllocated);
    }
    if (model == RGB_24 && r.bitsAllocated != 8)
        return Said("Bits Allocated (0028,0100) %d: a colour image needs 8", r.bitsAllocated);
    if (model == PALETTE_COLOR && r.bitsAllocated != 8 && r.bitsAllocated != 16)
        return Said("Bits Allocated (0028,0100) %d: a palette image needs 8 or 16", r.bitsAllocated);
    // The product is taken in 64 bits, since rows times columns can exceed an int.
    const std::uint64_t pixels = static_cast<std::uint64_t>(r.rows) * static_cast<std::uint64_t>(r.columns);
    const int bytes = BytesPerPixel(model, r);
    // Packed samples run on from row to row without filling up bytes, the way copyAndConvertTo8Bit
    // reads them. Three rows of 10 one-bit pixels are 30 bits, and (30 + 7) / 8 rounds up to 4
    // bytes. A buffer longer than needed is accepted.
    const std::uint64_t needed =
        IsPacked(r) ? (pixels * r.bitsAllocated + 7) / 8 : pixels * static_cast<std::uint64_t>(bytes);
    if (needed > r.pixelDataLength)
        return Said("Pixel Data (7FE0,0010) holds %llu bytes, %d x %d pixels need %llu",
                   static_cast<unsigned long long>(r.pixelDataLength), r.columns, r.rows,
                   static_cast<unsigned long long>(needed));
    // createImage computes the row step as an int from this same product, so a row must fit in
    // one.
    if (static_cast<std::int64_t>(r.columns) * bytes > static_cast<std::int64_t>(INT_MAX))
        return Said("Columns (0028,0011) %d: a row too long to hold", r.columns);
    return std::string();
}

bool QNImageModel::checkRenderable(const char* theOperation, const Renderable& r) const {
    // The verdict comes from the members, not from the argument r, which serves the log text
    // alone. Callers therefore set itsDICOMDataObject and itsRenderable before calling.
    if (getRenderableFault().empty())
        return true;
    logWarning("%s : Invalid Data theRenderable (%d x %d, kind %d, %d bits allocated, %d stored, high bit %d, "
               "%llu bytes of pixels%s)",
               theOperation, r.columns, r.rows, r.imageKind, r.bitsAllocated, r.bitsStored, r.highBit,
               static_cast<unsigned long long>(r.pixelDataLength), r.pixelData ? "" : " at NULL");
    return false;
}

// ---- Image --------------------------------------------------------------------------------------------------

QNImage* QNImageModel::createImage(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) {
    if (!theDICOMDataObject) {
        logWarning("createImage : Invalid Argument theDICOMDataObject == NULL");
        return nullptr;
    }
    if (!theRenderable) {
        logWarning("createImage : Invalid Argument theRenderable == NULL");
        return nullptr;
    }
    // Both pointers are stored before the check because checkRenderable judges the members. They
    // stay set when the record is refused, while the ranges and the rescale then still belong to
    // the previous input.
    itsDICOMDataObject = theDICOMDataObject;
    itsRenderable = theRenderable;
    const Renderable& r = *theRenderable;
    if (!checkRenderable("createImage", r))
        return nullptr;

    std::unique_ptr<QNImage> image;
    try {
        const QNCOLORMODEL model = getRenderableColorModel();
        const bool packed = IsPacked(r);
        const bool trimmed = IsTrimmed(r);
        // These two kinds change form on the way, so they need a new pixel buffer of the model's
        // layout. The unique_ptr frees the image on the null return and when an exception passes
        // through.
        if (packed || trimmed) {
            image.reset(QNProcessor::create(r.columns, r.rows, model, false));
        } else {
            // The samples can be used as they lie, so the image is handed the record's buffer,
            // with rows end to end: 512 columns of 16-bit grey make a step of 1024 bytes.
            image = std::make_unique<QNImage>();
            image->setWidth(r.columns);
            image->setHeight(r.rows);
            image->setStepBytes(r.columns * BytesPerPixel(model, r));
            image->setColorModel(model);
            image->setData(r.pixelData, false);
        }
        // The record's description has to be set before the conversion below: copyAndConvertTo8Bit
        // replaces it with that of unsigned 8-bit samples, and setting it afterwards would undo
        // that.
        image->setSigned(r.isSigned == 1);
        image->setHighBit(r.highBit);
        image->setBitsAllocated(r.bitsAllocated);
        image->setBitsStored(r.bitsStored);
        image->setPixelPaddingValue(getPixelPaddingValue());

        bool done;
        if (model <= MONOCHROME2_16) {
            if (packed || trimmed) {
                // Converted images supply their own range, because unpacking can shift the values
                // away from the stored ones.
                done = packed ? copyAndConvertTo8Bit(image.get(), r.pixelData) : image->copyAndTrimPixelData(&r);
                if (done) {
                    itsMinPixelValue = image->getMinPixelValue();
                    itsMaxPixelValue = image->getMaxPixelValue();
                }
            } else {
                // The pixels are scanned only when the data set gives no usable pair of limits.
                done = getMinMaxPixelValues() || updateMinMaxPixelValuesFromPixelData();
            }
            if (done)
                updateRescaleSlopeIntercept();
        } else {
            // Colour samples get the full byte range and the identity rescale, whatever rescale
            // elements the data set holds.
            itsMinPixelValue = 0;
            itsMaxPixelValue = 255;
            clearRescale();
            done = true;
        }
        if (!done)
            return nullptr;
        image->setMinMaxPixelValues(itsMinPixelValue, itsMaxPixelValue);
        // This must come last, as it combines the stored range with the rescale slope and
        // intercept settled above.
        updateModalityRange();
        return image.release();
    } catch (const QNException& e) {
        // Exceptions are logged and then passed on, so a caller has to expect both a null answer
        // and a throw.
        logError("createImage : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        logFatal("createImage : Caught unhandled exception while creating image from Renderable.");
        throw;
    }
}

bool QNImageModel::setData(DICOMDataObject* theDICOMDataObject, Renderable* theRenderable) {
    if (!theDICOMDataObject) {
        logWarning("setData : Invalid Argument theDICOMDataObject == NULL");
        return false;
    }
    if (!theRenderable) {
        logWarning("setData : Invalid Argument theRenderable == NULL");
        return false;
    }
    itsDICOMDataObject = theDICOMDataObject;
    itsRenderable = theRenderable;
    if (!checkRenderable("setData", *theRenderable))
        return false;
    if (isColorImage()) {
        itsMinPixelValue = 0;
        itsMaxPixelValue = 255;
        clearRescale();
    } else {
        // No image is made here, so a trimmed record also takes its range from the data set first;
        // when that fails, the scan extends the signs itself.
        if (!getMinMaxPixelValues() && !updateMinMaxPixelValuesFromPixelData())
            return false;
        updateRescaleSlopeIntercept();
    }
    updateModalityRange();
    return true;
}

bool QNImageModel::setData(DICOMDataObject* theDICOMDataObject, QNImage* theInputImage, bool theRangeKnown) {
    if (!theDICOMDataObject || !theInputImage) {
        logWarning("setData : Invalid Argument theDICOMDataObject == NULL || theInputImage == NULL");
        return false;
    }
    itsDICOMDataObject = theDICOMDataObject;
    // With no record, the methods that depend on one answer neutrally: the colour model is 0,
    // isColorImage is false and the padding value is 0. Colour is therefore asked of the image
    // itself in this method.
    itsRenderable = nullptr;
    if (theInputImage->isColor()) {
        theInputImage->setMinMaxPixelValues(0, 255);
    } else if (!theRangeKnown) {
        // Unless the caller vouches for the range, the data set's limits are preferred and the
        // image scans its samples as a fallback. Either way the result is put into the image
        // first, and the members are then read back from it.
        if (getMinMaxPixelValues())
            theInputImage->setMinMaxPixelValues(itsMinPixelValue, itsMaxPixelValue);
        else if (!theInputImage->updateMinMaxPixelValue()) {
            logWarning("setData : Failed to fetch the min and max pixel value from the pixel data");
            return false;
        }
    }
    itsMinPixelValue = theInputImage->getMinPixelValue();
    itsMaxPixelValue = theInputImage->getMaxPixelValue();
    if (theInputImage->isColor())
        clearRescale();
    else
        updateRescaleSlopeIntercept();
    updateModalityRange();
    return true;
}

bool QNImageModel::copyAndConvertTo8Bit(QNImage* theDestination, const void* theData) {
    if (!theDestination || !theData) {
        logWarning("copyAndConvertTo8Bit: Invalid Argument theDestination == NULL || theData == NULL");
        return false;
    }
    // itsRenderable must be set and is not tested here; createImage has done both. The destination
    // must match the record's size with one byte per pixel, and 8-bit samples are refused since
    // they are not packed.
    const Renderable& r = *itsRenderable;
    if (r.rows <= 0 || r.columns <= 0 || theDestination->getWidth() != r.columns ||
        theDestination->getHeight() != r.rows || theDestination->getBytesPerPixel() != 1 ||
        r.bitsStored < 1 || r.bitsStored > 7)
        return false;
    const auto* packed = static_cast<const std::uint8_t*>(theData);
    const int bits = r.bitsStored;
    const unsigned mask = (1u << bits) - 1u;
    // Signed samples are moved up so that they fit an unsigned byte: with 4 bits the offset is 8,
    // and -8 to 7 becomes 0 to 15.
    const int offset = r.isSigned == 1 ? 1 << (bits - 1) : 0;
    int minimum = 255, maximum = 0;
    std::uint64_t position = 0; // bit position of the next sample, counted from bit 7 of the first byte
    for (int y = 0; y < r.rows; ++y) {
        auto* row = static_cast<std::uint8_t*>(theDestination->getData()) +
                    static_cast<std::ptrdiff_t>(y) * theDestination->getStepBytes();
        int rowMinimum = minimum, rowMaximum = maximum;
        for (int x = 0; x < r.columns; ++x, position += static_cast<std::uint64_t>(bits)) {
            // The sample's bits may run into the next byte (3, 5, 6 or 7 bits).
            const std::uint64_t byte = position / 8;
            // Two bytes form a 16-bit window from which the sample is shifted down. The third
            // 3-bit sample starts at bit 6, so 6 + 3 > 8 brings in the next byte, and a shift of
            // 16 - 6 - 3 = 7 leaves its three bits lowest. The next byte is read only when needed,
            // so the last sample does not reach past the end of the data.
            const unsigned first = static_cast<unsigned>(position % 8);
            unsigned word = static_cast<unsigned>(packed[byte]) << 8;
            if (first + static_cast<unsigned>(bits) > 8)
                word |= packed[byte + 1];
            int sample = static_cast<int>((word >> (16 - first - static_cast<unsigned>(bits))) & mask);
            // With 4 signed bits a raw 15 becomes 15 - 16 = -1, and the offset of 8 then stores it
            // as 7.
            if (offset && sample >= offset)
                sample -= 1 << bits; // two's complement of the stored bits
            const int value = sample + offset;
            row[x] = static_cast<std::uint8_t>(value);
            rowMinimum = std::min(rowMinimum, value);
            rowMaximum = std::max(rowMaximum, value);
        }
        minimum = rowMinimum;
        maximum = rowMaximum;
    }
    // From here on the image describes what its buffer holds, not what the record held. The range
    // is that of the shifted values and was kept during the same pass.
    theDestination->setBitsAllocated(8);
    theDestination->setBitsStored(8);
    theDestination->setHighBit(7);
    theDestination->setSigned(false);
    theDestination->setMinMaxPixelValues(minimum, maximum);
    return true;
}

// ---- Stored range -------------------------------------------------------------------------------------------

bool QNImageModel::getMinMaxPixelValues() {
    if (!itsDICOMDataObject) {
        logWarning("getMinMaxPixelValues : Invalid Data itsDICOMDataObject == NULL");
        return false;
    }
    const DICOMDataObject& dataSet = *itsDICOMDataObject;
    unsigned short representation = 0;
    // Without a Pixel Representation the limits count as unsigned.
    if (!dataSet.GetUINT16(0x0028, 0x0103, representation))
        representation = 0;
    // The first of the three sources whose value is exactly two bytes; the getters read in the data set's
    // byte order and refuse any other length.
    auto limit = [&](const char* keyword, unsigned short legacy, unsigned short standard, unsigned short& value) {
        return dataSet.GetUINT16(RWCString(kCreator), RWCString(keyword), value) ||
               dataSet.GetUINT16(0x1021, legacy, value) || dataSet.GetUINT16(0x0028, standard, value);
    };
    // Both limits are required, but each is looked up on its own, so the two may come from
    // different sources.
    unsigned short low = 0, high = 0;
    if (!limit("QuorinMinPixelVal", 0x0008, 0x0106, low) || !limit("QuorinMaxPixelVal", 0x0010, 0x0107, high))
        return false;
    int intercept = 0;
    if (!dataSet.GetINT32(RWCString(kCreator), RWCString("QuorinIntercept"), intercept) &&
        !dataSet.GetINT32(0x1021, 0x0016, intercept))
        intercept = 0;
    // Unsigned limits are taken as they are. Signed ones with no intercept are read as two's
    // complement, so raw 64512 means -1024. With an intercept the raw number counts as unsigned
    // and is shifted: raw 24 with intercept -1024 gives -1000.
    auto value = [&](unsigned short raw) -> std::int64_t {
        if (representation != 1)
            return raw;
        if (intercept == 0)
            return static_cast<std::int16_t>(raw);
        return std::int64_t{raw} + intercept;
    };
    const std::int64_t minimum = value(low), maximum = value(high);
    // Equal or reversed limits, such as two zeros, are not believed, and the callers then look at
    // the pixels. The members are written only after this test, so a refusal leaves them
    // unchanged.
    if (minimum >= maximum)
        return false;
    // The sum was formed in 64 bits because an intercept near the end of the int range would
    // overflow; here it is brought back to an int.
    itsMinPixelValue = ClampedInt(minimum);
    itsMaxPixelValue = ClampedInt(maximum);
    return true;
}

template <class T> bool QNImageModel::getMinMaxValuesFromPixelData(int& theMin, int& theMax) const {
    if (!itsRenderable) {
        logWarning("getMinMaxValuesFromPixelData : Invalid Data itsRenderable == NULL");
        return false;
    }
    const T* samples = static_cast<const T*>(itsRenderable->pixelData);
    if (!samples) {
        logWarning("getMinMaxValuesFromPixelData : Invalid Data aSrcPixelData == NULL");
        return false;
    }
    // getPixelPaddingValue answers 0 when the element is absent, so 0 stands for no padding and
    // samples of 0 are counted.
    const int padding = getPixelPaddingValue();
    const std::int64_t count = std::int64_t{itsRenderable->rows} * itsRenderable->columns;
    int minimum = padding, maximum = padding; // nothing but padding: the padding value
    ScanRange(samples, count, padding != 0, padding, minimum, maximum);
    theMin = minimum;
    theMax = maximum;
    return true;
}

bool QNImageModel::getMinMaxValuesFromTrimmedPixelData(int& theMin, int& theMax) const {
    if (!itsRenderable) {
        logWarning("getMinMaxValuesFromTrimmedPixelData: Invalid Data itsRenderable == NULL");
        return false;
    }
    const auto* samples = static_cast<const std::uint16_t*>(itsRenderable->pixelData);
    if (!samples) {
        logWarning("getMinMaxValuesFromTrimmedPixelData: Invalid Data aSrcPixelData == NULL");
        return false;
    }
    // With 12 stored bits the shift is 4: 0x0FFF moves to 0xFFF0, which is -16 as a signed word,
    // and shifting back gives -1. Whatever lay above the stored bits drops out on the way.
    const int shift = itsRenderable->bitsAllocated - itsRenderable->bitsStored;
    const int padding = getPixelPaddingValue();
    const bool skip = padding != 0;
    const std::int64_t count = std::int64_t{itsRenderable->rows} * itsRenderable->columns;
    // Sign-extended samples lie within the stored bits' range, so the 16-bit extremes serve as start values.
    constexpr std::int16_t kHighest = std::numeric_limits<std::int16_t>::max();
    constexpr std::int16_t kLowest = std::numeric_limits<std::int16_t>::lowest();
    std::int16_t low = kHighest, high = kLowest;
    for (std::int64_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::int16_t>(static_cast<std::int16_t>(samples[i] << shift) >> shift);
        const bool isPadding = skip && v == padding;
        low = std::min(low, Unless(isPadding, v, kHighest));
        high = std::max(high, Unless(isPadding, v, kLowest));
    }
    // The extremes still cross when no sample was counted; an image of nothing but padding gets
    // the padding value as both minimum and maximum.
    if (low > high)
        low = high = static_cast<std::int16_t>(padding);
    theMin = low;
    theMax = high;
    return true;
}

bool QNImageModel::updateMinMaxPixelValuesFromPixelData() {
    if (!itsDICOMDataObject || !itsRenderable) {
        logWarning("findMinMaxValuesAndCopyPixelData : Invalid Data itsDICOMDataObject == NULL || itsRenderable == "
                   "NULL");
        return false;
    }
    const Renderable& r = *itsRenderable;
    // The largest unsigned value of the stored bits, 4095 for 12. The shift relies on the bit
    // count that checkRenderable has accepted.
    const int limit = static_cast<int>((1u << r.bitsStored) - 1u);
    // Packed records match neither branch below and keep this full range, for example 0 to 1 for
    // one-bit samples.
    int minimum = 0, maximum = limit;
    bool read = true;
    if (r.imageKind == 1 && r.bitsAllocated == 16) {
        if (IsTrimmed(r))
            read = getMinMaxValuesFromTrimmedPixelData(minimum, maximum);
        else if (r.isSigned == 1)
            read = getMinMaxValuesFromPixelData<std::int16_t>(minimum, maximum);
        else
            read = getMinMaxValuesFromPixelData<std::uint16_t>(minimum, maximum);
    } else if (r.imageKind == 1 && r.bitsAllocated == 8) {
        if (r.isSigned == 1)
            read = getMinMaxValuesFromPixelData<std::int8_t>(minimum, maximum);
        else
            read = getMinMaxValuesFromPixelData<std::uint8_t>(minimum, maximum);
    }
    if (!read)
        return false;
    // Samples may carry bits above the stored ones: with 12 stored bits a maximum of 5000 is
    // reported and cut to 4095. The minimum is left as found.
    if (maximum > limit) {
        logWarning("updateMinMaxPixelValuesFromPixelData: Invalid Max Pixel Value in the source data(Max = %d). Since "
                   "the BitsStored is %d, It must be less than or equal to %d.",
                   maximum, r.bitsStored, limit);
        logWarning("updateMinMaxPixelValuesFromPixelData: Resetting to the Possible Max Pixel Value %d", limit);
        maximum = limit;
    }
    itsMinPixelValue = minimum;
    itsMaxPixelValue = maximum;
    return true;
}

// ---- Rescale and windows -----------------------------------------------------------------------------------

void QNImageModel::clearRescale() {
    itsRescaleSlope = 1.0;
    itsRescaleSlopeAsRead = 1.0;
    itsRescaleIntercept = 0.0;
    itsRescalePresent = false;
}

void QNImageModel::updateRescaleSlopeIntercept() {
    // Clearing first means that every early return below leaves the identity rescale, not that of
    // the previous image. The callers have set itsDICOMDataObject, which is used here without a
    // test.
    clearRescale();
    const DICOMDataObject& dataSet = *itsDICOMDataObject;
    RWCString sopClass;
    if (!dataSet.GetString(0x0008, 0x0016, sopClass)) {
        logError("updateRescaleSlopeIntercept: Failed to get the SOP Class UID.");
        return;
    }
    // Slope and intercept count only as a pair: when one is missing, empty or not a number,
    // neither is used.
    if (!dataSet.HasNonNullAttribute(0x0028, 0x1053) || !dataSet.HasNonNullAttribute(0x0028, 0x1052))
        return;
    double slope = 1.0, intercept = 0.0;
    if (!FirstDecimal(dataSet, 0x0028, 0x1053, slope) || !FirstDecimal(dataSet, 0x0028, 0x1052, intercept)) {
        logWarning("updateRescaleSlopeIntercept: Rescale Slope or Rescale Intercept is no decimal number.");
        return;
    }
    // PET slopes are rounded to float, and those below 1 are raised to 1 for display. A slope of
    // 0.5 is kept as 0.5 in itsRescaleSlopeAsRead while itsRescaleSlope becomes 1. Other image
    // kinds keep the same slope in both.
    if (sopClass == kPETImageStorage) {
        slope = static_cast<float>(slope);
        itsRescaleSlopeAsRead = slope;
        itsRescaleSlope = slope < 1.0 ? 1.0 : slope;
    } else {
        itsRescaleSlopeAsRead = slope;
        itsRescaleSlope = slope;
    }
    itsRescaleIntercept = intercept;
    itsRescalePresent = true;
}

void QNImageModel::updateModalityRange() {
    // Uses the display slope, so for PET the range agrees with what getRescaleSlopeIntercept
    // answers for display. A stored range of 0 to 4095 with slope 1 and intercept -1024 gives
    // -1024 to 3071.
    itsMinModalityValue = Truncated(itsMinPixelValue * itsRescaleSlope + itsRescaleIntercept);
    itsMaxModalityValue = Truncated(itsRescaleIntercept + itsRescaleSlope * itsMaxPixelValue);
}

bool QNImageModel::getRescaleSlopeIntercept(double& theSlope, double& theIntercept, bool forDisplay) const {
    if (!itsDICOMDataObject) {
        logWarning("getRescaleSlopeIntercept : Invalid Data itsDICOMDataObject == NULL");
        return false;
    }
    // The outputs are filled even when the answer is false for want of a rescale; they then hold
    // slope 1 and intercept 0. Without a data set they are left untouched.
    theSlope = forDisplay ? itsRescaleSlope : itsRescaleSlopeAsRead;
    theIntercept = itsRescaleIntercept;
    return itsRescalePresent;
}

int QNImageModel::getPixelPaddingValue() const {
    if (!itsDICOMDataObject || !itsRenderable) {
        logWarning("getPixelPaddingValue : Invalid Data itsDICOMDataObject == NULL || itsRenderable == NULL");
        return 0;
    }
    // The same two bytes mean different values by sign: 0xF830 is -2000 for signed samples and
    // 63536 for unsigned ones. The record's sign decides, so that the value compares correctly
    // with the samples.
    if (itsRenderable->isSigned == 1) {
        short value = 0;
        return itsDICOMDataObject->GetINT16(0x0028, 0x0120, value) ? value : 0;
    }
    unsigned short value = 0;
    return itsDICOMDataObject->GetUINT16(0x0028, 0x0120, value) ? value : 0;
}

bool QNImageModel::getSystemGeneratedWindowLevel(int* theWLValues) const {
    if (!itsDICOMDataObject) {
        logWarning("getSystemGeneratedWindowLevel : Invalid Data itsDICOMDataObject == NULL");
        return false;
    }
    if (!theWLValues) {
        logWarning("getSystemGeneratedWindowLevel : Invalid Argument theWLValues == NULL");
        return false;
    }
    // theWLValues receives the width first and the centre second. A window in the data set is
    // preferred; colour records skip it and take one computed from their 0 to 255 range.
    if (!isColorImage()) {
        double width = 0.0, centre = 0.0;
        if (FirstDecimal(*itsDICOMDataObject, 0x0028, 0x1051, width) &&
            FirstDecimal(*itsDICOMDataObject, 0x0028, 0x1050, centre)) {
            const int w = Truncated(width), c = Truncated(centre);
            // The test is made on the converted integer, as that is the width handed out.
            if (w >= 1) {
                theWLValues[0] = w;
                theWLValues[1] = c;
                return true;
            }
            // A width below 1 would map the image to two levels (the standard asks for at least 1); both 0
            // stand for no window at all.
            if (width != 0.0 || centre != 0.0)
                logWarning(
                    "getSystemGeneratedWindowLevel : Window Width (0028,1051) %g is below 1 (Window Center "
                    "%g): the window is taken from the pixel range",
                    width, centre);
        }
    }
    // The result can be ignored: this call fails only for a null array, which has been refused
    // above.
    computeCenterAndWidthScaledToModalityValue(theWLValues);
    return true;
}

bool QNImageModel::computeCenterAndWidthScaledToModalityValue(int* theWLValues) const {
    if (!theWLValues) {
        logWarning("computeCenterAndWidthScaledToModalityValue : Invalid Argument theWLValues == NULL");
        return false;
    }
    const std::int64_t range = std::int64_t{itsMaxPixelValue} - itsMinPixelValue;
    // The width is kept at 1 or more before the rescale, so an image of one single value still
    // gets a window. The difference was taken in 64 bits because two int limits can lie further
    // apart than an int holds.
    int width = ClampedInt(std::max<std::int64_t>(range, 1));
    int centre = Truncated(width * 0.5 + itsMinPixelValue);
    // The window is first laid over the stored range and then moved to modality values; the
    // intercept shifts the centre but not the width. A stored range of 0 to 4000 gives width 4000
    // and centre 2000; slope 2 and intercept -1024 turn them into 8000 and 2976.
    if (itsRescalePresent) {
        width = Truncated(width * itsRescaleSlope);
        centre = Truncated(itsRescaleSlope * centre + itsRescaleIntercept);
    }
    theWLValues[0] = width;
    theWLValues[1] = centre;
    return true;
}

bool QNImageModel::getWindowLevelRange(int* theWLValues) const {
    if (!theWLValues) {
        logWarning("getWindowLevelRange : Invalid Argument theWLValues == NULL");
        return false;
    }
    theWLValues[0] = 1;
    // The array must have room for four values. For modality values from -1024 to 3071 the span is
    // 4095 and this entry becomes 8190. The doubling is done in 64 bits and then clamped to an
    // int.
    theWLValues[1] = ClampedInt(2 * (std::int64_t{itsMaxModalityValue} - itsMinModalityValue));
    theWLValues[2] = itsMinModalityValue;
    theWLValues[3] = itsMaxModalityValue;
    return true;
}

// ---- Facts shown as text ------------------------------------------------------------------------------------

bool QNImageModel::getLossyCompressionInfo(int& theRatio, bool& isMammogram) const {
    if (!itsDICOMDataObject) {
        logWarning("getCompressionTextAndColor : Invalid Data itsDICOMDataObject == NULL.");
        return false;
    }
    // The outputs are left untouched unless the record is marked lossy with exactly 1.
    if (!itsRenderable || itsRenderable->isLossy != 1)
        return false;
    theRatio = itsRenderable->lossyRatio;
    RWCString modality;
    // A missing modality does not make the call fail; the image then counts as no mammogram.
    isMammogram = itsDICOMDataObject->GetString(0x0008, 0x0060, modality) && modality == "MG";
    return true;
}

bool QNImageModel::getMGImagePresentationIntentType(RWCString& theText, int& theColor) const {
    if (!itsDICOMDataObject) {
        logWarning("getMGImagePresentationIntentType : Invalid Data itsDICOMDataObject == NULL.");
        return false;
    }
    RWCString modality, value;
    if (!itsDICOMDataObject->GetString(0x0008, 0x0060, modality))
        return false;
    bool forProcessing;
    // Mammograms are judged by their SOP Class UID, other images by the text of element
    // (0008,0068). When the element needed is missing, the answer is false.
    if (modality == "MG") {
        if (!itsDICOMDataObject->GetString(0x0008, 0x0016, value))
            return false;
        forProcessing = value == kMammographyForProcessing;
    } else {
        if (!itsDICOMDataObject->GetString(0x0008, 0x0068, value))
            return false;
        forProcessing = value == "FOR PROCESSING";
    }
    // The text and colour are written only for images meant for processing, so on false a caller
    // must not read them. False also covers the case where the data set could not tell.
    if (forProcessing) {
        theText = "NOT FOR DIAGNOSTIC INTERPRETATION";
        theColor = 255;
    }
    return forProcessing;
}
