/*
 * Burns the overlay plane of a DICOM data set into a clone of an image. initializeOverlayProcessor
 * picks the first overlay group listed, and readPlane checks its geometry and keeps its packed
 * bits; apply later clones an image and repaints the samples that lie under set bits. The plane
 * and its presence flag are the state these steps share, so a plane has to be read before apply
 * gives anything but null. Each sample turns bright or dark by its own value, so that the marks
 * stand out from what they cover.
 */
#include "rastro/drawing/QNOverlayProcessor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "rastro/base/QNException.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace {

// Element numbers only: the group is chosen at run time, so the same numbers serve each overlay
// group from 6000 to 60FE.
constexpr unsigned short kOverlayRows = 0x0010;
constexpr unsigned short kOverlayColumns = 0x0011;
constexpr unsigned short kOverlayType = 0x0040;
constexpr unsigned short kOverlayOrigin = 0x0050;
constexpr unsigned short kOverlayBitsAllocated = 0x0100;
constexpr unsigned short kOverlayBitPosition = 0x0102;
constexpr unsigned short kOverlayData = 0x3000;

// What a set overlay bit does to a sample of an image: samples below the threshold become the bright
// value, the others the dark one. Samples of 0 bytes are left alone.
struct OverlayInk {
    int bytes = 0;
    bool isSigned = false;
    long long threshold = 0;
    long long bright = 0;
    long long dark = 0;

    // Derives the three levels from the stored bits, not from the pixel size. For 12 unsigned bits
    // the range is 4095, giving threshold 3521, bright 4095 and dark 1146; for 12 signed bits the
    // minimum of -2048 shifts them to 1473, 2047 and -901. The conversion to integer cuts towards
    // zero. An unsupported depth returns early with bytes still 0, which callers use as the sign
    // that nothing can be painted.
    explicit OverlayInk(const QNImage& image) {
        const int bitsStored = image.getBitsStored();
        const int sampleBytes = (bitsStored + 7) / 8;
        // Only samples of 1 or 2 bytes, and never wider than the image's pixels.
        if (bitsStored < 1 || bitsStored > 16 || sampleBytes > image.getBytesPerPixel())
            return;
        bytes = sampleBytes;
        isSigned = image.isSigned();
        const long long levels = 1LL << bitsStored;
        const double minimum = isSigned ? static_cast<double>(-(levels / 2)) : 0.0;
        const double range = static_cast<double>(levels - 1);
        threshold = static_cast<long long>(minimum + 0.86 * range);
        bright = static_cast<long long>(minimum + range);
        dark = static_cast<long long>(minimum + 0.28 * range);
    }

    // Reads one sample, compares it with the threshold and writes the replacement back. memcpy is
    // used because the pointer is untyped and may not be aligned for 16 bits.
    void paint(void* sample) const {
        if (bytes == 1) {
            std::uint8_t stored;
            std::memcpy(&stored, sample, 1);
            // The sign has to be restored before the comparison: the byte 0xFF counts as -1 in a
            // signed image and as 255 in an unsigned one.
            const long long value = isSigned ? static_cast<std::int8_t>(stored) : stored;
            stored = static_cast<std::uint8_t>(value < threshold ? bright : dark);
            std::memcpy(sample, &stored, 1);
        } else if (bytes == 2) {
            std::uint16_t stored;
            std::memcpy(&stored, sample, 2);
            const long long value = isSigned ? static_cast<std::int16_t>(stored) : stored;
            stored = static_cast<std::uint16_t>(value < threshold ? bright : dark);
            std::memcpy(sample, &stored, 2);
        }
    }
};

// Calls paint(j) for every set bit j of the count bits that start at bit first of the packed plane (the
// first bit of a byte is its lowest), a byte at a time: bytes without a set bit cost one test.
template <class Paint>
void ForEachSetBit(const std::uint8_t* plane, unsigned long long first, long long count, Paint paint) {
    // Each round handles the bits wanted from one byte. With first 10 and count 9, the first round
    // takes 6 bits of byte 1 from bit 2 up, and the second takes the low 3 bits of byte 2. A count
    // of 0 reads nothing.
    long long j = 0;
    while (j < count) {
        const unsigned long long k = first + static_cast<unsigned long long>(j);
        const unsigned shift = static_cast<unsigned>(k & 7);
        const long long span = std::min<long long>(8 - shift, count - j);
        // The shift drops the bits before the run and the mask those after it, so neighbouring
        // rows that share the byte are not painted.
        unsigned bits = (static_cast<unsigned>(plane[k >> 3]) >> shift) & ((1u << span) - 1u);
        while (bits) {
            // The number of trailing zeros is the position of the lowest set bit, and the next
            // statement clears that bit. For bits 0b10100 this paints j + 2, then j + 4. The loop
            // condition matters, as the builtin is undefined for 0.
            paint(j + __builtin_ctz(bits));
            bits &= bits - 1u;
        }
        j += span;
    }
}

} // namespace

QNOverlayProcessor::QNOverlayProcessor()
    : itsOriginRow(0), itsOriginColumn(0), itsRows(0), itsColumns(0), itsBitsAllocated(0), itsBitPosition(0),
      itsOverlayPresent(false) {
    setClassName("QNOverlayProcessor");
}

QNOverlayProcessor::~QNOverlayProcessor() = default;

// Assigning a fresh vector gives the memory back, which clear() need not do. The geometry fields
// keep their old values, and getOverlayAppliedImage tests the flag before it uses them.
void QNOverlayProcessor::clearOverlay() {
    itsOverlayPresent = false;
    itsOverlayData = std::vector<std::uint8_t>();
}

// A data set without a usable overlay clears the earlier one, while a null argument or a logged
// exception leaves it as it was. QNException and ExceptionBase end here; anything else is logged
// and rethrown.
void QNOverlayProcessor::initializeOverlayProcessor(const DICOMDataObject* theDDO) {
    if (!theDDO) {
        logWarning("initializeOverlayProcessor: Invalid Argument theDDO == NULL");
        return;
    }
    try {
        RWTValOrderedVector<RWInteger> groups;
        theDDO->ListGroupsInRange(groups, 0x6000, 0x60FE, true);
        if (groups.isEmpty()) {
            clearOverlay();
            return;
        }
        // Only the first group listed is used; planes in further groups are not looked at.
        const unsigned short group = static_cast<unsigned short>(groups[0].value());
        RWCString type;
        // Only graphics planes (type G) with data are accepted, so a region of interest (type R)
        // clears the overlay like a missing plane does.
        if (!theDDO->HasAttribute(group, kOverlayData) || !theDDO->GetString(group, kOverlayType, type) ||
            type != "G") {
            clearOverlay();
            return;
        }
        readPlane(*theDDO, group);
    } catch (const QNException& e) {
        logError("initializeOverlayProcessor: Caught exception %s.", e.why());
    } catch (const ExceptionBase& e) {
        logError("initializeOverlayProcessor: Caught base exception %s.", e.why());
    } catch (...) {
        logFatal("initializeOverlayProcessor: Caught unhandled exception while initializing the overlay processor.");
        throw;
    }
}

// Fetches and checks the plane's attributes in locals, then stores them in one go. A missing or
// unreadable attribute throws to initializeOverlayProcessor, whereas values that are readable but
// unsupported are logged and clear the overlay.
void QNOverlayProcessor::readPlane(const DICOMDataObject& theDDO, unsigned short theGroup) {
    unsigned short rows = 0, columns = 0;
    if (!theDDO.GetUINT16(theGroup, kOverlayRows, rows))
        throw QNException("Error while getting the Number of Rows in Overlay.");
    if (!theDDO.GetUINT16(theGroup, kOverlayColumns, columns))
        throw QNException("Error while getting the Number of Columns in Overlay.");

    const VR* origin = theDDO.GetVR(theGroup, kOverlayOrigin);
    if (!origin)
        throw QNException("Error while getting the Overlay Type VR.");
    if (origin->GetLength() == 0)
        throw QNException("Overlay Type VR length must be greater than zero.");
    // Row and column as the signed numbers the standard makes them (SS): values below 1 would place the
    // plane above or left of the image.
    std::vector<unsigned short> words(origin->GetLength() / 2 + 2, 0);
    // The buffer starts zeroed and has at least two words, so a column that is not filled in stays
    // 0 and is rejected by the test below.
    if (!theDDO.GetWords(theGroup, kOverlayOrigin, words.data(), static_cast<unsigned>(words.size() * 2)))
        throw QNException("Error while getting the Overlay Orgin.");
    // The cast brings back the sign: the word 0xFFFF becomes -1 and not 65535, which would pass
    // the test for values below 1.
    const int originRow = static_cast<std::int16_t>(words[0]);
    const int originColumn = static_cast<std::int16_t>(words[1]);
    if (originRow < 1 || originColumn < 1) {
        logWarning("initializeOverlayProcessor: The Overlay Orgin is less than one.");
        clearOverlay();
        return;
    }

    unsigned short bitsAllocated = 0, bitPosition = 0;
    if (!theDDO.GetUINT16(theGroup, kOverlayBitsAllocated, bitsAllocated))
        throw QNException("Error while getting the Bits Allocated in Overlay.");
    if (!theDDO.GetUINT16(theGroup, kOverlayBitPosition, bitPosition))
        throw QNException("Error while getting the Bit Position in Overlay.");

    const VR* data = theDDO.GetVR(theGroup, kOverlayData);
    if (!data)
        throw QNException("Error while getting the Overlay Data VR.");
    const unsigned length = data->GetLength();
    if (length == 0)
        throw QNException("Overlay Data VR length must be greater than zero.");
    std::vector<std::uint8_t> bits;
    try {
        // Whole 16-bit words, so that OW data can be read as words.
        bits.assign(length + (length & 1u), 0);
    } catch (const std::bad_alloc&) {
        throw QNException("Error while allocating memory to store the overlay pixel data.");
    }
    // OW data is a stream of 16-bit words, the first pixel in the lowest bit of the first word: read as
    // words in the host's (little-endian) order, the bytes then hold the pixels in order whatever the data
    // set's byte order. OB data is read as it stands.
    const bool words16 = data->GetTypeCode() == VR::MakeTypeCode('O', 'W');
    const int read = words16 ? theDDO.GetWords(theGroup, kOverlayData, reinterpret_cast<unsigned short*>(bits.data()),
                                               static_cast<unsigned>(bits.size()))
                             : theDDO.GetBytes(theGroup, kOverlayData, bits.data(), static_cast<unsigned>(bits.size()));
    // A failed read throws only for one-bit planes. Any other depth goes on to the warning below,
    // which clears the overlay whether or not the data could be read.
    if (!read && bitsAllocated == 1)
        throw QNException("Error while getting the overlay pixel data.");

    if (bitsAllocated != 1) {
        logWarning("initializeOverlayProcessor: Overlay Bits Allocated %d is not supported; the overlay is not shown.",
                   bitsAllocated);
        clearOverlay();
        return;
    }
    // The rows are packed without padding between them, so only the total is rounded up: 3 rows of
    // 5 columns are 15 bits, or 2 bytes. A plane with no rows or no columns gives 0 and is
    // refused.
    const unsigned long long needed = (static_cast<unsigned long long>(rows) * columns + 7) / 8;
    // Compares the length in the data set, not the size of the buffer, which may include a padding
    // byte. This check is what keeps the later bit loop inside the buffer.
    if (needed == 0 || length < needed) {
        logWarning("initializeOverlayProcessor: The Overlay Data holds %u bytes, %llu are needed for %d x %d bits; "
                   "the overlay is not shown.",
                   length, needed, rows, columns);
        clearOverlay();
        return;
    }

    // Members change only from here on, after the last check and the last statement that can
    // throw, so the geometry and bits always belong to the same plane.
    itsOriginRow = originRow;
    itsOriginColumn = originColumn;
    itsRows = rows;
    itsColumns = columns;
    itsBitsAllocated = bitsAllocated;
    itsBitPosition = bitPosition;
    itsOverlayData.swap(bits);
    itsOverlayPresent = true;
}

// Null means that there is nothing to show or that the work failed; otherwise the caller receives
// a new image and owns it.
QNImage* QNOverlayProcessor::apply(QNImage* theSource) {
    if (!theSource) {
        logWarning("apply: Invalid Argument theSource == NULL");
        return nullptr;
    }
    return itsOverlayPresent ? getOverlayAppliedImage(theSource) : nullptr;
}

// Unlike apply, answers a plain clone when no overlay is present or the sample depth is
// unsupported. Null is left for a null source or a logged QNException.
QNImage* QNOverlayProcessor::getOverlayAppliedImage(QNImage* theSource) {
    if (!theSource) {
        logWarning("getOverlayAppliedImage: Invalid Argument theSource == NULL");
        return nullptr;
    }
    try {
        std::unique_ptr<QNImage> target(QNProcessor::clone(theSource));
        if (!target)
            throw QNException("Error while clone the source image.");
        const OverlayInk ink(*target);
        if (!itsOverlayPresent || ink.bytes == 0)
            return target.release();
        // The part of the plane that lies on the image; the rest of its bits are dropped.
        const long long top = itsOriginRow - 1, left = itsOriginColumn - 1;
        // Clips the plane at the bottom edge: with an image 100 high, origin row 91 and 20 overlay
        // rows, top is 90 and 10 rows remain. An origin beyond the image gives a negative number,
        // clamped to 0, so the loop does not run.
        const long long rowsInside = std::clamp<long long>(target->getHeight() - top, 0, itsRows);
        const long long columnsInside = std::clamp<long long>(target->getWidth() - left, 0, itsColumns);
        const int pixelBytes = target->getBytesPerPixel();
        // One-byte samples go through a table of what each value becomes.
        std::uint8_t table[256];
        // Painting all 256 values once replaces a comparison per sample by a lookup. With 8
        // unsigned bits the threshold is 219, so 200 maps to 255 and 230 to 71.
        if (ink.bytes == 1)
            for (int v = 0; v < 256; ++v) {
                table[v] = static_cast<std::uint8_t>(v);
                ink.paint(&table[v]);
            }
        for (long long i = 0; i < rowsInside; ++i) {
            // Moves down by the image's step, which may exceed width times pixel size, then right
            // to the plane's first column. Origins count from 1, so origin (1, 1) lands on the
            // image's first pixel.
            char* row = static_cast<char*>(target->getData()) + (top + i) * target->getStepBytes() + left * pixelBytes;
            // Uses the plane's full width, not the clipped one, because the dropped columns still
            // take up bits: with 10 columns, row 3 starts at bit 30.
            const unsigned long long first = static_cast<unsigned long long>(i) * static_cast<unsigned long long>(itsColumns);
            if (ink.bytes == 1)
                ForEachSetBit(itsOverlayData.data(), first, columnsInside, [&](long long j) {
                    std::uint8_t& sample = reinterpret_cast<std::uint8_t&>(row[j * pixelBytes]);
                    sample = table[sample];
                });
            else
                ForEachSetBit(itsOverlayData.data(), first, columnsInside,
                              [&](long long j) { ink.paint(row + j * pixelBytes); });
        }
        // Until this release the unique_ptr owns the clone, so an exception during painting frees
        // it.
        return target.release();
    } catch (const QNException& e) {
        logError("getOverlayAppliedImage: Caught exception %s.", e.why());
        return nullptr;
    } catch (...) {
        logFatal("getOverlayAppliedImage: Caught unhandled exception while applying DICOM 6000 Overlay.");
        throw;
    }
}

void QNOverlayProcessor::setPixel(void* thePixelData, QNImage* theSource) {
    if (!thePixelData || !theSource) {
        logWarning("setPixel: Invalid Argument thePixelData == NULL || theSource == NULL");
        return;
    }
    // Paints one sample without consulting the overlay bits. The image supplies only the depth and
    // sign, so the pointer must lead to a sample of that format; with an unsupported depth nothing
    // is written.
    OverlayInk(*theSource).paint(thePixelData);
}
