/*
 * Keeps a pixel buffer with its geometry and computes on its grey samples: single values, region
 * statistics, minimum and maximum, a trimming copy and an RGB copy. setColorModel derives the
 * pixel size and the grey and colour flags on which the other methods decide whether and how to
 * run. The public operations check their input, then BySampleType picks the template for the
 * sample's width and sign. The minimum and maximum stored by updateMinMaxPixelValue or
 * copyAndTrimPixelData are later read by the ellipse statistics to replace padding, so they should
 * match the pixels by then.
 */
#include "rastro/image/QNImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "pixkern/Pixkern.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/image/Renderable.h"

namespace {

using Int128 = __int128;

// The sums of one region: counts and sums in 64 bits, squares in 128 (a mammogram-sized region of 16-bit
// samples passes 2^64 in its sum of squares), each row summed in 64 bits first.
struct RegionSums {
    std::int64_t count = 0;
    Int128 sum = 0;
    Int128 squares = 0;
    // Pixels equal to the padding value, counted as the replacement value instead of their own.
    std::int64_t padded = 0;
    // No default here: the caller starts them crosswise, minimum high and maximum low, so that the
    // first counted sample replaces both.
    int minimum;
    int maximum;

    RegionSums(int initialMinimum, int initialMaximum) : minimum(initialMinimum), maximum(initialMaximum) {}

    // Adds n samples; with replace set, samples equal to padding are only counted in padded. The loop has
    // no branch, so that it runs on vectors.
    template <class T, bool kReplace> void addRun(const T* samples, std::int64_t n, int padding) {
        // 64 bits are enough for one run: a squared 16-bit sample is below 2^32, and a row has
        // fewer than 2^31 of them.
        std::int64_t runSum = 0;
        std::uint64_t runSquares = 0;
        std::int64_t runPadded = 0;
        int runMinimum = minimum;
        int runMaximum = maximum;
        for (std::int64_t i = 0; i < n; ++i) {
            const int sample = samples[i];
            const bool isPadding = kReplace && sample == padding;
            // A padding sample becomes 0 and so adds nothing to the sum or the squares; it is left
            // out of the count below.
            const int v = isPadding ? 0 : sample;
            runPadded += isPadding;
            runSum += v;
            runSquares += static_cast<std::uint64_t>(static_cast<std::int64_t>(v) * v);
            // For padding the running value is compared with itself, since the substituted 0 must
            // not become the minimum.
            runMinimum = std::min(runMinimum, isPadding ? runMinimum : v);
            runMaximum = std::max(runMaximum, isPadding ? runMaximum : v);
        }
        count += n - runPadded;
        sum += runSum;
        squares += runSquares;
        padded += runPadded;
        minimum = runMinimum;
        maximum = runMaximum;
    }

    // Counts every padding pixel met as the replacement value.
    void replacePadded(int replacement) {
        // Without padding the minimum and maximum must not be drawn to a replacement value that no
        // pixel has.
        if (padded == 0)
            return;
        // Three padding pixels replaced by 10 add 3 to the count, 30 to the sum and 300 to the
        // squares. padded is not cleared, so a second call would count them again.
        count += padded;
        sum += static_cast<Int128>(padded) * replacement;
        squares += static_cast<Int128>(padded) * (static_cast<std::int64_t>(replacement) * replacement);
        minimum = std::min(minimum, replacement);
        maximum = std::max(maximum, replacement);
    }

    double mean() const { return count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0; }

    // Deviation from count * squares - sum^2, exact in integers: never negative, no cancellation.
    double deviation(bool sample) const {
        // With sample set the divisor is one less than the count, and a single pixel then has
        // deviation 0 instead of a division by zero.
        const std::int64_t divisor = sample ? count - 1 : count;
        if (count == 0 || divisor <= 0)
            return 0.0;
        // For samples 2 and 4 the count is 2, the sum 6 and the squares 20, so the spread is 40 -
        // 36 = 4. Divided by 2 * 2 it gives a deviation of 1, and as a sample, divided by 2 * 1,
        // about 1.41.
        const Int128 spread = static_cast<Int128>(count) * squares - sum * sum;
        return std::sqrt(static_cast<double>(spread) / (static_cast<double>(count) * static_cast<double>(divisor)));
    }

    // The caller's array needs room for four ints: minimum, maximum, mean and deviation, in this
    // order.
    void store(int* stats, bool sample) const {
        stats[0] = minimum;
        stats[1] = maximum;
        stats[2] = static_cast<int>(mean() + 0.5);
        // The deviation is not negative, so adding a half before the cast rounds it to the nearest
        // integer: 1.41 becomes 1 and 1.6 becomes 2.
        stats[3] = static_cast<int>(deviation(sample) + 0.5);
    }
};

// Left undefined, so that using a sample type without a range below fails to compile.
template <class T> struct SampleRange;
template <> struct SampleRange<std::int8_t> {
    static constexpr int kMinimum = -128, kMaximum = 127;
};
template <> struct SampleRange<std::uint8_t> {
    static constexpr int kMinimum = 0, kMaximum = 255;
};
template <> struct SampleRange<std::int16_t> {
    static constexpr int kMinimum = -32768, kMaximum = 32767;
};
template <> struct SampleRange<std::uint16_t> {
    static constexpr int kMinimum = 0, kMaximum = 65535;
};

// Keeps bits 0 to (width - 1 - shift) of a sample: shifted left and back, arithmetically for signed
// types (sign-extended from the high bit) and logically for unsigned ones.
template <class T> T Trimmed(T sample, int shift) {
    using Unsigned = std::make_unsigned_t<T>;
    // The inner result is promoted to a wider integer, and the cast back drops the bits pushed out
    // at the top. With a shift of 4, 0xF7FF becomes 0x7FF0 here and 0x07FF after the shift back.
    const T up = static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(sample) << shift));
    // The type of up decides the fill: 0x0800 with a shift of 4 comes back as -2048 when signed
    // and as 2048 when unsigned.
    return static_cast<T>(up >> shift);
}

// Runs the operation's member for the image's sample type: 8-bit for one byte a pixel, else 16-bit, signed
// or not.
template <class Operation> bool BySampleType(int bytesPerPixel, bool isSigned, Operation operation) {
    // Two bytes is assumed for anything but one, so the callers check itsGrayscale first;
    // setColorModel gives grey models one or two bytes.
    if (bytesPerPixel == 1)
        return isSigned ? operation.template operator()<std::int8_t>() : operation.template operator()<std::uint8_t>();
    return isSigned ? operation.template operator()<std::int16_t>() : operation.template operator()<std::uint16_t>();
}

} // namespace

QNImage::QNImage()
    : itsStepBytes(0), itsWidth(0), itsHeight(0), itsHighBit(0), itsBitsStored(0), itsBitsAllocated(0),
      itsColorModel(static_cast<QNCOLORMODEL>(0)), itsSigned(false), itsPixelPaddingValue(0), itsData(nullptr),
      itsOwnsData(false), itsRowwiseEdgeStartPoints(nullptr), itsRowwiseEdgeEndPoints(nullptr), itsGrayscale(false),
      itsColor(false), itsBitsPerPixelForBitmap(0), itsBytesPerPixel(0), itsMinPixelValue(0), itsMaxPixelValue(0),
      itsStepPixelCount(0) {}

// The edge tables belong to the image and are released with delete[], while the pixels go through
// freeData, which knows whether they are owned.
QNImage::~QNImage() {
    delete[] itsRowwiseEdgeStartPoints;
    delete[] itsRowwiseEdgeEndPoints;
    freeData();
}

// Forgets the buffer in either case but releases it only when owned. A second call finds null and
// does nothing.
void QNImage::freeData() {
    if (itsOwnsData && itsData)
        QNProcessor::free(itsData);
    itsData = nullptr;
    itsOwnsData = false;
}

// The constness of the argument decides ownership: a non-const pointer is taken over and later
// given to QNProcessor::free, so it must come from a matching allocation.
void QNImage::setData(void* theData) { setData(theData, true); }

// A const pointer is only borrowed; the caller keeps the buffer and must keep it alive as long as
// the image uses it.
void QNImage::setData(const void* theData) { setData(const_cast<void*>(theData), false); }

void QNImage::setData(void* theData, bool owns) {
    // Setting the same buffer again must not free it; then only the ownership changes.
    if (itsData != theData)
        freeData();
    itsData = theData;
    itsOwnsData = owns;
}

// The pixel count of a row is derived from the step held at this moment, so the step has to be in
// place before the model is set.
void QNImage::setColorModel(QNCOLORMODEL theColorModel) {
    itsColorModel = theColorModel;
    // A negative step would turn into a huge unsigned count; as 0 it makes getPixelValue refuse
    // each index.
    const unsigned int step = itsStepBytes > 0 ? static_cast<unsigned int>(itsStepBytes) : 0u;
    switch (theColorModel) {
    case MONOCHROME1_8:
    case MONOCHROME2_8:
        itsGrayscale = true;
        itsColor = false;
        itsBitsPerPixelForBitmap = 8;
        itsBytesPerPixel = 1;
        itsStepPixelCount = step;
        break;
    case MONOCHROME1_16:
    case MONOCHROME2_16:
        itsGrayscale = true;
        itsColor = false;
        itsBitsPerPixelForBitmap = 8;
        itsBytesPerPixel = 2;
        // The step is in bytes and a sample takes two: a step of 1024 bytes gives 512 pixels.
        itsStepPixelCount = step / 2;
        break;
    case RGB_24:
    case RGB_24_ALT:
        itsGrayscale = false;
        itsColor = true;
        itsBitsPerPixelForBitmap = 24;
        itsBytesPerPixel = 3;
        itsStepPixelCount = step;
        break;
    // An unknown model is neither grey nor colour, so the operations that ask for grey answer
    // false.
    default:
        itsGrayscale = false;
        itsColor = false;
        itsBitsPerPixelForBitmap = 0;
        itsBytesPerPixel = 0;
        break;
    }
}

// Counts pixel bytes without the padding at row ends: 100 x 50 pixels of 16 bits give 10000. The
// range test relies on the order of the colour model constants.
std::int64_t QNImage::getSize() const {
    if (itsColorModel < MONOCHROME1_8 || itsColorModel > RGB_24_ALT || itsWidth <= 0 || itsHeight <= 0)
        return 0;
    return static_cast<std::int64_t>(itsWidth) * itsHeight * itsBytesPerPixel;
}

// Takes over an array made with new[] and deletes the one held before, unless it is the same
// array.
void QNImage::setRowwiseEdgeStartPoints(std::uint16_t* thePoints) {
    if (thePoints != itsRowwiseEdgeStartPoints)
        delete[] itsRowwiseEdgeStartPoints;
    itsRowwiseEdgeStartPoints = thePoints;
}

// The same ownership rule holds here; the start and end tables must be separate arrays, as each is
// deleted on its own.
void QNImage::setRowwiseEdgeEndPoints(std::uint16_t* thePoints) {
    if (thePoints != itsRowwiseEdgeEndPoints)
        delete[] itsRowwiseEdgeEndPoints;
    itsRowwiseEdgeEndPoints = thePoints;
}

void QNImage::addLog(QNRLogType theType, const char* theFormat, ...) const {
    va_list arguments;
    va_start(arguments, theFormat);
    QNLog::vwrite(theType, "QNImage", theFormat, arguments);
    va_end(arguments);
}

// The step is in bytes, so the row is found on a char pointer before the cast to the sample type.
// y is not checked; callers keep it within the height.
template <class T> T* QNImage::row(int y) const {
    return reinterpret_cast<T*>(static_cast<char*>(itsData) + static_cast<std::ptrdiff_t>(y) * itsStepBytes);
}

// ---- Pixel value ---------------------------------------------------------------------------------------

bool QNImage::getPixelValue(int thePixelIndex, long& theValue) {
    // Set first, so a refused call leaves 0 and not an old value.
    theValue = 0;
    if (!itsGrayscale)
        return false;
    if (thePixelIndex < 0) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument thePixelIndex < 0");
        return false;
    }
    // The index counts whole steps and not image widths, so it may also fall on the padding at a
    // row's end. The product is taken in 64 bits.
    if (static_cast<std::int64_t>(thePixelIndex) >= static_cast<std::int64_t>(itsHeight) * itsStepPixelCount) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument %d is greater than Image Size %lld", thePixelIndex,
               static_cast<long long>(itsWidth) * itsHeight);
        return false;
    }
    if (!itsData)
        return false;
    const char* base = static_cast<const char*>(itsData);
    if (itsBytesPerPixel == 1) {
        const std::uint8_t sample = reinterpret_cast<const std::uint8_t*>(base)[thePixelIndex];
        // The stored byte is reread as signed when the image is: 200 becomes -56.
        theValue = itsSigned ? static_cast<long>(static_cast<std::int8_t>(sample)) : static_cast<long>(sample);
    } else {
        const std::uint16_t sample = reinterpret_cast<const std::uint16_t*>(base)[thePixelIndex];
        theValue = itsSigned ? static_cast<long>(static_cast<std::int16_t>(sample)) : static_cast<long>(sample);
    }
    return true;
}

bool QNImage::getPixelValue(int theX, int theY, long& theValue) {
    theValue = 0;
    if (theX < 0) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument theX < 0");
        return false;
    }
    if (theY < 0) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument theY < 0");
        return false;
    }
    if (theX >= itsWidth) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument X = %d must be less than the Image Width = %d", theX,
               itsWidth);
        return false;
    }
    if (theY >= itsHeight) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument Y = %d must be less than the Image Height = %d", theY,
               itsHeight);
        return false;
    }
    // With a step of 512 pixels, (3, 2) has index 3 + 2 * 512 = 1027, even if the image is only
    // 500 wide.
    const std::int64_t index = theX + static_cast<std::int64_t>(theY) * itsStepPixelCount;
    // The other overload takes an int, so a larger index is refused instead of being cut short.
    if (index > INT_MAX) {
        addLog(QNR_LOG_WARNING, "getPixelValue: Invalid Argument %lld is greater than Image Size %lld",
               static_cast<long long>(index), static_cast<long long>(itsWidth) * itsHeight);
        return false;
    }
    // The tests for grey and for missing data are left to this overload.
    return getPixelValue(static_cast<int>(index), theValue);
}

// ---- Statistics ----------------------------------------------------------------------------------------

bool QNImage::checkRegion(const char* theOperation, int theX, int theY, int theWidth, int theHeight,
                          const int* theStats, bool theEllipse) const {
    // The first fault found is the one logged. Negative sizes are refused for the ellipse only;
    // for a rectangle they count as an empty region.
    const char* fault = !theStats                  ? "theStats == NULL"
                        : theX < 0                 ? "theX < 0"
                        : theY < 0                 ? "theY < 0"
                        : theEllipse && theWidth < 0  ? "theWidth < 0"  // would never end the ellipse's scan
                        : theEllipse && theHeight < 0 ? "theHeight < 0"
                                                   : nullptr;
    if (fault) {
        addLog(QNR_LOG_WARNING, "%s: Invalid Argument %s", theOperation, fault);
        return false;
    }
    // The region has to be narrower than the image: in an image 512 wide, 511 is the widest that
    // passes. The height is held to the same rule.
    if (theWidth >= itsWidth) {
        addLog(QNR_LOG_WARNING, "%s: Invalid Argument %d is greater than Image Width %d", theOperation, theWidth, itsWidth);
        return false;
    }
    if (theHeight >= itsHeight) {
        addLog(QNR_LOG_WARNING, "%s: Invalid Argument %d is greater than Image Height %d", theOperation, theHeight,
               itsHeight);
        return false;
    }
    // Summed in 64 bits because theX has no upper limit yet. The results are exclusive ends, so
    // they may equal the image's width and height.
    const std::int64_t right = static_cast<std::int64_t>(theX) + theWidth;
    const std::int64_t bottom = static_cast<std::int64_t>(theY) + theHeight;
    if (right > itsWidth) {
        if (theEllipse)
            addLog(QNR_LOG_WARNING, "%s: Invalid Argument %d is greater than Image Width - theX(%d - %d = %d)",
                   theOperation, theWidth, itsWidth, theX, itsWidth - theX);
        else
            addLog(QNR_LOG_WARNING, "%s: Invalid Argument %lld is greater than Image Width %d", theOperation,
                   static_cast<long long>(right), itsWidth);
        return false;
    }
    if (bottom > itsHeight) {
        if (theEllipse)
            addLog(QNR_LOG_WARNING, "%s: Invalid Argument %d is greater than Image Height - theY(%d - %d = %d)",
                   theOperation, theHeight, itsHeight, theY, itsHeight - theY);
        else
            addLog(QNR_LOG_WARNING, "%s: Invalid Argument %lld is greater than Image Height %d", theOperation,
                   static_cast<long long>(bottom), itsHeight);
        return false;
    }
    return true;
}

bool QNImage::getStatisticsInEllipse(int theX, int theY, int theWidth, int theHeight, int* theStats) {
    if (!itsGrayscale || !checkRegion("getStatisticsInEllipse", theX, theY, theWidth, theHeight, theStats, true))
        return false;
    try {
        // Caught below in this same method, so missing pixels are logged and answered with false.
        if (!itsData)
            throw QNException("Invalid Data itsData == NULL");
        // The generic lambda lets BySampleType name the sample type while the region is captured
        // by reference.
        return BySampleType(itsBytesPerPixel, itsSigned, [&]<class T>() {
            return getStatisticsInEllipseT<T>(theX, theY, theWidth, theHeight, theStats);
        });
    } catch (const QNException& e) {
        addLog(QNR_LOG_ERROR, "getStatisticsInEllipse: Caught exception %s.", e.why());
        return false;
    }
}

// The ellipse inscribed in the box by an integer midpoint scan: every row offset from b down to 1 is
// counted once above and once below the centre, the middle row last (it may reach one column beyond the
// box on each side). The scan state reaches a^2 * b, so it is kept in 64 bits.
template <class T>
bool QNImage::getStatisticsInEllipseT(int theX, int theY, int theWidth, int theHeight, int* theStats) {
    // Halving rounds down, so boxes 10 and 11 wide both have a = 5, and at theX = 20 both have
    // their centre at column 25.
    const std::int64_t a = theWidth / 2;
    const std::int64_t b = theHeight / 2;
    const std::int64_t cx = theX + a;
    const std::int64_t cy = theY + b;
    const std::int64_t a2 = a * a;
    const std::int64_t b2 = b * b;

    // Padding pixels count as the stored minimum or maximum when the padding value lies outside them.
    const int padding = itsPixelPaddingValue;
    int replacement = 0;
    bool replace = false;
    // A padding value of 0 means no replacement, and one between the stored minimum and maximum
    // counts as an ordinary sample. With a minimum of -1024, padding pixels of -2000 count as
    // -1024.
    if (padding != 0 && padding < itsMinPixelValue) {
        replace = true;
        replacement = itsMinPixelValue;
    } else if (padding != 0 && padding > itsMaxPixelValue) {
        replace = true;
        replacement = itsMaxPixelValue;
    }

    // Both starts lie outside the range of 8-bit and 16-bit samples; they are what is stored if
    // clipping leaves no pixel.
    RegionSums sums(100000, -100000);
    // left and right are both inclusive. Rows and columns outside the image are clipped here,
    // because the scan can step beyond the box and so beyond the image.
    auto countRow = [&](std::int64_t y, std::int64_t left, std::int64_t right) {
        if (y < 0 || y >= itsHeight)
            return;
        const std::int64_t first = std::max<std::int64_t>(left, 0);
        const std::int64_t last = std::min<std::int64_t>(right, itsWidth - 1);
        if (first > last)
            return;
        const T* samples = row<T>(static_cast<int>(y)) + first;
        // The choice is made once for the row, which keeps the loop over its samples free of it.
        if (replace)
            sums.addRun<T, true>(samples, last - first + 1, padding);
        else
            sums.addRun<T, false>(samples, last - first + 1, padding);
    };

    // err weighs the rows passed, in steps of a^2, against the columns added, in steps of b^2.
    // While it is not negative the row grows by a column on each side; once negative, the row is
    // wide enough and is counted. With a = b = 1 the scan counts rows of 3, 5 and 3 pixels.
    std::int64_t err = 0, k = 0, n = b;
    std::int64_t left = cx, right = cx, top = cy - b;
    std::int64_t rowStep = a2 * b, colSum = 0;
    while (n > 0 || k < a) {
        if (err < 0) {
            // top and cy + n are equally far from the centre throughout, since top moves down one
            // row whenever n drops by one.
            countRow(top, left, right);
            countRow(cy + n, left, right);
            err += rowStep;
            rowStep -= a2;
            ++top;
            --n;
            // Still negative means that the next row needs no further column and is counted at the
            // same width.
            if (err < 0)
                continue;
        }
        colSum += b2;
        err -= colSum;
        ++k;
        --left;
        ++right;
    }
    // The middle row is its own mirror image, so it stays outside the loop, where it would be
    // counted twice.
    countRow(cy, cx - k, cx + k);

    // Has to wait until the last row is in, since padded is complete only then, and has to come
    // before the results are stored.
    sums.replacePadded(replacement);
    // The ellipse is treated as the whole population, dividing by the count; the rectangle passes
    // true and divides by one less.
    sums.store(theStats, false);
    return true;
}

bool QNImage::getStatisticsInRectangle(int theX, int theY, int theWidth, int theHeight, int* theStats) {
    if (!itsGrayscale || !checkRegion("getStatisticsInRectangleT", theX, theY, theWidth, theHeight, theStats, false))
        return false;
    try {
        if (!itsData)
            throw QNException("Invalid Data itsData == NULL");
        return BySampleType(itsBytesPerPixel, itsSigned, [&]<class T>() {
            return getStatisticsInRectangleT<T>(theX, theY, theWidth, theHeight, theStats);
        });
    } catch (const QNException& e) {
        addLog(QNR_LOG_ERROR, "getStatisticsInRectangleT: Caught exception %s.", e.why());
        return false;
    } catch (...) {
        addLog(QNR_LOG_FATAL, "getStatisticsInRectangleT: Caught unhandled exception while getting the statistics in "
                              "the given rectangle region.");
        throw;
    }
}

template <class T>
bool QNImage::getStatisticsInRectangleT(int theX, int theY, int theWidth, int theHeight, int* theStats) {
    // Started crosswise from the type's limits. An empty rectangle keeps them, so for unsigned
    // 8-bit samples it answers 255, 0, 0, 0.
    RegionSums sums(SampleRange<T>::kMaximum, SampleRange<T>::kMinimum);
    // The end cannot overflow because checkRegion has held it to the image height. Padding pixels
    // count with their own value here, unlike in the ellipse.
    for (int y = theY; y < theY + theHeight; ++y)
        sums.addRun<T, false>(row<T>(y) + theX, theWidth > 0 ? theWidth : 0, 0);
    sums.store(theStats, true);
    return true;
}

// ---- Minimum and maximum -------------------------------------------------------------------------------

bool QNImage::updateMinMaxPixelValue() {
    if (!itsGrayscale)
        return false;
    try {
        if (!itsData)
            throw QNException("Invalid Data itsData == NULL");
        return BySampleType(itsBytesPerPixel, itsSigned, [&]<class T>() { return updateMinMaxPixelValueT<T>(); });
    } catch (const QNException& e) {
        addLog(QNR_LOG_ERROR, "updateMinMaxPixelValueT: Caught exception %s.", e.why());
        return false;
    } catch (...) {
        addLog(QNR_LOG_FATAL, "updateMinMaxPixelValueT: Caught unhandled exception while getting the min and max "
                              "pixel value from the pixel data.");
        throw;
    }
}

template <class T> bool QNImage::updateMinMaxPixelValueT() {
    // Scanned as the type whose minimum and maximum the processor compares on vectors (signed 16-bit,
    // unsigned 8-bit): unsigned 16-bit and signed 8-bit samples are scanned with their sign bit flipped.
    using Scanned = std::conditional_t<sizeof(T) == 2, std::int16_t, std::uint8_t>;
    // Flipping the sign bit keeps the order: unsigned 0 becomes -32768 and 65535 becomes 32767,
    // while signed 8-bit -128 becomes 0 and 127 becomes 255.
    constexpr bool kFlip = !std::is_same_v<T, Scanned>;
    constexpr unsigned kSignBit = sizeof(T) == 2 ? 0x8000u : 0x80u;
    auto scanned = [](T sample) {
        return static_cast<Scanned>(kFlip ? static_cast<std::make_unsigned_t<T>>(sample) ^ kSignBit : sample);
    };
    // Flipping the same bit again restores the sample, so the stored values are in the image's own
    // type.
    auto original = [](Scanned value) {
        return static_cast<T>(kFlip ? static_cast<std::make_unsigned_t<Scanned>>(value) ^ kSignBit : value);
    };
    // The limits are converted as well, since the comparisons below run on flipped values. An
    // image without pixels stores these two starts.
    Scanned minimum = scanned(static_cast<T>(SampleRange<T>::kMaximum));
    Scanned maximum = scanned(static_cast<T>(SampleRange<T>::kMinimum));
    for (int y = 0; y < itsHeight; ++y) {
        const T* samples = row<T>(y);
        // Stops at the width, so the bytes that fill up a row do not influence the result.
        for (int x = 0; x < itsWidth; ++x) {
            const Scanned value = scanned(samples[x]);
            minimum = std::min(minimum, value);
            maximum = std::max(maximum, value);
        }
    }
    itsMinPixelValue = original(minimum);
    itsMaxPixelValue = original(maximum);
    return true;
}

// ---- Trim copy -----------------------------------------------------------------------------------------

bool QNImage::copyAndTrimPixelData(const Renderable* theRenderable) {
    if (!itsGrayscale)
        return false;
    try {
        return BySampleType(itsBytesPerPixel, itsSigned,
                            [&]<class T>() { return copyAndTrimPixelDataT<T>(theRenderable); });
    } catch (...) {
        addLog(QNR_LOG_FATAL, "copyAndTrimPixelDataT: Caught unhandled exception while doing the image data copy and "
                              "trim operation.");
        throw;
    }
}

template <class T> bool QNImage::copyAndTrimPixelDataT(const Renderable* theRenderable) {
    if (!theRenderable || !theRenderable->pixelData || !itsData) {
        addLog(QNR_LOG_WARNING, "copyAndTrimPixelDataT: Invalid Argument theRenderable == NULL || itsData == NULL");
        return false;
    }
    constexpr int kSampleBits = 8 * static_cast<int>(sizeof(T));
    // The source is the renderable's packed rows: they must hold this image's rows of this sample width.
    if (theRenderable->rows != itsHeight || theRenderable->columns != itsWidth ||
        theRenderable->bitsAllocated != kSampleBits) {
        addLog(QNR_LOG_WARNING,
               "copyAndTrimPixelDataT: Invalid Argument the renderable (%d x %d, %d bits allocated) does not match "
               "the image (%d x %d, %d bits allocated)",
               theRenderable->columns, theRenderable->rows, theRenderable->bitsAllocated, itsWidth, itsHeight,
               kSampleBits);
        return false;
    }
    // The number of unused bits above the high bit: 16 allocated with high bit 11 gives 4.
    const int shift = itsBitsAllocated - itsHighBit - 1;
    // With the high bit at the top there is nothing to trim; the method then answers false and
    // copies no pixel.
    if (shift <= 0) {
        addLog(QNR_LOG_WARNING, "copyAndTrimPixelDataT: Invalid Call. aShiftValue <= 0");
        return false;
    }
    // Shifting by the whole sample width or more would leave no bit of the sample.
    if (shift >= kSampleBits) {
        addLog(QNR_LOG_WARNING, "copyAndTrimPixelDataT: Invalid Call. aShiftValue >= %d", kSampleBits);
        return false;
    }
    // The clamp keeps the shifts below valid and their results within an int, whatever bit count
    // is stored.
    const int bits = std::clamp(itsBitsStored, 1, 31);
    const int s = itsSigned ? 1 : 0;
    // Crosswise starts from the stored bits: for 12 bits 4095 and 0 when unsigned, 2047 and -2048
    // when signed. A sample outside them still moves the results.
    int minimum = static_cast<int>((std::int64_t{1} << (bits - s)) - 1);
    int maximum = itsSigned ? static_cast<int>(-(std::int64_t{1} << (bits - 1))) : 0;

    const T* source = static_cast<const T*>(theRenderable->pixelData);
    for (int y = 0; y < itsHeight; ++y) {
        T* target = row<T>(y);
        // Source rows follow each other without gaps, width samples each, while the target rows
        // are a step apart; one copy of the whole block would shift the rows.
        const T* from = source + static_cast<std::ptrdiff_t>(y) * itsWidth;
        int rowMinimum = minimum, rowMaximum = maximum;
        for (int x = 0; x < itsWidth; ++x) {
            const T value = Trimmed(from[x], shift);
            target[x] = value;
            rowMinimum = std::min<int>(rowMinimum, value);
            rowMaximum = std::max<int>(rowMaximum, value);
        }
        minimum = rowMinimum;
        maximum = rowMaximum;
    }
    // Taken from the trimmed values, so no separate updateMinMaxPixelValue is needed after this
    // copy.
    itsMinPixelValue = minimum;
    itsMaxPixelValue = maximum;
    return true;
}

// ---- RGB copy ------------------------------------------------------------------------------------------

bool QNImage::copyToRGBBitmap(void* theDest, int theDestStride, const RGBQUAD* thePalette) {
    if (!theDest) {
        addLog(QNR_LOG_WARNING, "copyTo : Invalid Argument theSource == NULL");
        return false;
    }
    if (!itsData) {
        addLog(QNR_LOG_WARNING, "copyTo : Invalid image for copyTo: itsData == NULL");
        return false;
    }
    switch (itsColorModel) {
    // Both 8-bit grey models are copied alike; an inverted display has to come from the palette.
    case MONOCHROME1_8:
    case MONOCHROME2_8:
        for (int y = 0; y < itsHeight; ++y) {
            const std::uint8_t* samples = row<std::uint8_t>(y);
            std::uint8_t* target = static_cast<std::uint8_t*>(theDest) + static_cast<std::ptrdiff_t>(y) * theDestStride;
            for (int x = 0; x < itsWidth; ++x, target += 3) {
                const std::uint8_t grey = samples[x];
                // The sample is used as the index without a check, so the palette needs 256
                // entries. The bytes are written blue first, then green and red.
                if (thePalette) {
                    target[0] = thePalette[grey].rgbBlue;
                    target[1] = thePalette[grey].rgbGreen;
                    target[2] = thePalette[grey].rgbRed;
                } else {
                    target[0] = target[1] = target[2] = grey;
                }
            }
        }
        return true;
    case RGB_24:
    case RGB_24_ALT:
        // Colour rows are copied as they are, with the channel order unchanged and the palette
        // unused.
        return ippiCopy_8u_C3R(static_cast<const std::uint8_t*>(itsData), itsStepBytes,
                               static_cast<std::uint8_t*>(theDest), theDestStride, PixSize{itsWidth, itsHeight}) == PIX_OK;
    // This includes 16-bit grey, which has no conversion to 8 bits here and is refused without a
    // log line.
    default:
        return false;
    }
}
