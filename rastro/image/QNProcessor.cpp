/*
 * Makes new images from a source image: copies, turns, flips, zooms, table lookups, filters and
 * segmentation steps, by calling primitives chosen from the sample layout. An operation typically
 * tests its arguments, then works inside Guarded, which logs exceptions and passes them on or
 * answers a fallback. create supplies the output images, CopyPixelModule carries the bit facts
 * over, and the caller owns the pointer returned. A lookup reads the descriptor, then the data,
 * then builds values and levels. Segmentation works on 8-bit grey, where getROIContourLabel counts
 * the labels that applyLabelMarkers wrote.
 */
#include "rastro/image/QNProcessor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pixkern/Bands.h"
#include "pixkern/Pixkern.h"
#include "rastro/base/ClampedInt.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNFastPaths.h"
#include "rastro/base/QNFormat.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/image/QNLUTData.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace {

constexpr const char* kClassName = "QNProcessor";

// The attribute sits on a separate declaration because GCC does not take it in this place on a
// definition. It lets the compiler check the values against the format string.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    QNLog::vwrite(level, kClassName, format, arguments);
    va_end(arguments);
}

// How an image's samples are laid out, from its colour model and signed flag.
enum class Pixels { Gray8, Gray16s, Gray16u, Color24, None };

// The signed flag matters for 16-bit grey alone. PALETTE_COLOR and numbers outside the enum give
// None, by which operations refuse an image or end in PIX_ERR_BAD_ARG.
Pixels PixelsOf(QNCOLORMODEL model, bool isSigned) {
    switch (model) {
    case MONOCHROME1_8:
    case MONOCHROME2_8: return Pixels::Gray8;
    case MONOCHROME1_16:
    case MONOCHROME2_16: return isSigned ? Pixels::Gray16s : Pixels::Gray16u;
    case RGB_24:
    case RGB_24_ALT: return Pixels::Color24;
    default: return Pixels::None;
    }
}

Pixels PixelsOf(const QNImage& image) { return PixelsOf(image.getColorModel(), image.isSigned()); }

int BytesPerPixel(Pixels pixels) {
    switch (pixels) {
    case Pixels::Gray8: return 1;
    case Pixels::Gray16s:
    case Pixels::Gray16u: return 2;
    case Pixels::Color24: return 3;
    case Pixels::None: break;
    }
    return 0;
}

PixSize SizeOf(const QNImage& image) { return {image.getWidth(), image.getHeight()}; }
PixRect RectOf(const QNImage& image) { return {0, 0, image.getWidth(), image.getHeight()}; }

// The cast checks nothing: T is the caller's promise about the layout. Reading a signed image as
// unsigned words keeps the bits but changes their meaning, -1 becoming 65535.
template <class T> T* Samples(const QNImage& image) { return static_cast<T*>(image.getData()); }

// The sample at (x, y) of an image as a byte address.
template <class T> T* SampleAt(const QNImage& image, std::int64_t x, std::int64_t y) {
    char* base = static_cast<char*>(image.getData());
    // The step counts bytes, not samples, hence the char base. In 16-bit grey with a step of 1024,
    // pixel (10, 3) lies 3 * 1024 + 10 * 2 = 3092 bytes in. The 64-bit coordinates keep the
    // product from overflowing int.
    return reinterpret_cast<T*>(base + y * image.getStepBytes() + x * BytesPerPixel(PixelsOf(image)));
}

[[noreturn]] void Raise(const char* message, const char* step) { throw QNException(message, kClassName, step); }

// A status other than PIX_OK counts as failure, warnings included. The status number is dropped,
// so the message has to name the primitive.
void Check(PixStatus status, const char* message, const char* step) {
    if (status != PIX_OK)
        Raise(message, step);
}

// Runs the body of an operation. A renderer or toolkit exception is logged at error level as
// "<prefix>Caught exception <text>." and then passed on or answered with the fallback; any other failure is
// logged at fatal level as "<prefix>Caught unhandled exception while <activity>." and passed on.
template <class Result, class Body>
Result Guarded(const char* prefix, const char* activity, bool passOn, Result fallback, Body body) {
    // Images held by smart pointers in the body are freed before the handler logs. Nested
    // operations log twice: a failed create inside clone is reported under "create : " and again
    // under "clone : ".
    try {
        return body();
    } catch (const ExceptionBase& e) {
        Log(QNR_LOG_ERROR, "%sCaught exception %s.", prefix, e.why());
        // A bare throw passes on the same object with its real type; throwing e would copy it cut
        // down to ExceptionBase.
        if (passOn)
            throw;
        return fallback;
    } catch (...) {
        Log(QNR_LOG_FATAL, "%sCaught unhandled exception while %s.", prefix, activity);
        // Exceptions of other types leave even when passOn is false, so a caller of an operation
        // that answers null or false on failure can still meet a throw.
        throw;
    }
}

// Pixel-module facts that follow an image through every operation that makes a new one.
void CopyPixelModule(const QNImage& from, QNImage& to) {
    // Colour model and signedness are missing here because create receives them. Padding value,
    // stored minimum and maximum and the tissue edge arrays do not follow either; a caller who
    // needs them on the result has to set them.
    to.setHighBit(from.getHighBit());
    to.setBitsStored(from.getBitsStored());
    to.setBitsAllocated(from.getBitsAllocated());
}

PixStatus CopyPlane(Pixels pixels, const void* source, int sourceStep, void* target, int targetStep, PixSize size) {
    switch (pixels) {
    case Pixels::Gray8:
        return ippiCopy_8u_C1R(static_cast<const std::uint8_t*>(source), sourceStep, static_cast<std::uint8_t*>(target),
                               targetStep, size);
    case Pixels::Gray16s:
    case Pixels::Gray16u:
        // Signed and unsigned words share the signed primitive, since a copy moves bit patterns
        // without interpreting them.
        return ippiCopy_16s_C1R(static_cast<const std::int16_t*>(source), sourceStep,
                                static_cast<std::int16_t*>(target), targetStep, size);
    case Pixels::Color24:
        return ippiCopy_8u_C3R(static_cast<const std::uint8_t*>(source), sourceStep, static_cast<std::uint8_t*>(target),
                               targetStep, size);
    case Pixels::None: break;
    }
    return PIX_ERR_BAD_ARG;
}

// Fills a rectangle of the image (already inside it) with the value.
PixStatus SetRegion(const QNImage& image, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                    int value) {
    // setOutside passes strips that may be empty, such as the rows above a rectangle that starts
    // at row 0. An empty strip counts as done and does not reach the primitive.
    if (width <= 0 || height <= 0)
        return PIX_OK;
    const PixSize size{static_cast<int>(width), static_cast<int>(height)};
    const int step = image.getStepBytes();
    switch (PixelsOf(image)) {
    case Pixels::Gray8:
        // The cast keeps the low eight bits and does not limit the value: 300 is written as 44. A
        // caller that wants limiting clamps first, as getThresholdGTValAppliedImage does.
        return ippiSet_8u_C1R(static_cast<std::uint8_t>(value), SampleAt<std::uint8_t>(image, x, y), step, size);
    case Pixels::Gray16s:
    case Pixels::Gray16u:
        // Unsigned images go through the signed primitive too. A value of 65535 becomes -1, whose
        // bit pattern 0xFFFF reads back as 65535.
        return ippiSet_16s_C1R(static_cast<std::int16_t>(value), SampleAt<std::int16_t>(image, x, y), step, size);
    case Pixels::Color24: {
        // The three channels get the same value, so the fill is neutral grey whatever the channel
        // order.
        const std::uint8_t triple[3] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value),
                                        static_cast<std::uint8_t>(value)};
        return ippiSet_8u_C3R(triple, SampleAt<std::uint8_t>(image, x, y), step, size);
    }
    case Pixels::None: break;
    }
    return PIX_ERR_BAD_ARG;
}

// The source's layout picks the primitive for both buffers, so the target must have the same
// model. The right and bottom borders take what is left over: 100 columns placed at left 2 in a
// target 105 wide leave 3 on the right.
PixStatus ReplicateBorder(const QNImage& source, const QNImage& target, int top, int left) {
    const PixSize from = SizeOf(source), to = SizeOf(target);
    switch (PixelsOf(source)) {
    case Pixels::Gray8:
        return ippiCopyReplicateBorder_8u_C1R(Samples<std::uint8_t>(source), source.getStepBytes(), from,
                                              Samples<std::uint8_t>(target), target.getStepBytes(), to, top, left);
    case Pixels::Gray16s:
    case Pixels::Gray16u:
        return ippiCopyReplicateBorder_16s_C1R(Samples<std::int16_t>(source), source.getStepBytes(), from,
                                               Samples<std::int16_t>(target), target.getStepBytes(), to, top, left);
    case Pixels::Color24:
        return ippiCopyReplicateBorder_8u_C3R(Samples<std::uint8_t>(source), source.getStepBytes(), from,
                                              Samples<std::uint8_t>(target), target.getStepBytes(), to, top, left);
    case Pixels::None: break;
    }
    return PIX_ERR_BAD_ARG;
}

// Memory from ippMalloc has to go back through ippFree. With the deleter in the pointer type,
// early returns and exceptions are covered as well.
struct WorkBufferRelease {
    void operator()(void* buffer) const { ippFree(buffer); }
};
using WorkBuffer = std::unique_ptr<std::uint8_t, WorkBufferRelease>;

// A morphology state has its own release function, hence a deleter apart from the one for work
// buffers.
struct MorphologyRelease {
    void operator()(PixMorphState* state) const { ippiMorphologyFree(state); }
};

using Image = std::unique_ptr<QNImage>;

// A source and a kernel size that must be odd and positive in both directions; a fault is logged as
// "<operation>: Invalid Argument ...".
bool KernelArgumentsValid(const char* operation, const QNImage* source, int rows, int columns) {
    // The chain stops at the first fault, so one warning names one problem. Odd sizes leave a
    // centre sample with equal reach on both sides: 5 rows reach 2 up and 2 down.
    const char* fault = !source            ? "theSource == NULL"
                        : rows <= 0        ? "theKernelRows <= 0"
                        : rows % 2 == 0    ? "theKernelRows must be odd value"
                        : columns <= 0     ? "theKernelCols <= 0"
                        : columns % 2 == 0 ? "theKernelCols must be odd value"
                                           : nullptr;
    if (fault)
        Log(QNR_LOG_WARNING, "%s: Invalid Argument %s", operation, fault);
    return !fault;
}

// The background rectangle of a zoom (the zoomed image one pixel inside its edge) and the zoom itself,
// shared by the pan-and-zoom and the magnifier.
// At scale 1 with a whole-pixel shift every output pixel that falls on the source is that source pixel, whatever
// the interpolation (every weight but one is 0): those rows are copied, in bands of rows, and the rest of the
// output is left as it is. False (nothing done) when the shift is not whole or the samples have no layout.
bool CopyShifted(const QNImage& source, QNImage& output, double centreX, double centreY, int interpolation) {
    const std::int64_t bytes = PixelsOf(source) == Pixels::None ? 0 : source.getBytesPerPixel();
    // Missing buffers, differing layouts and other interpolation kinds are handed back untouched,
    // so that the resize primitive deals with them and reports its own status.
    if (bytes == 0 || !source.getData() || !output.getData() || PixelsOf(output) != PixelsOf(source) ||
        (interpolation != PIX_INTER_NN && interpolation != PIX_INTER_LINEAR && interpolation != PIX_INTER_CUBIC &&
         interpolation != PIX_INTER_SUPER))
        return false;
    // Output column X shows source column X - shiftX (and the same for rows).
    const double shiftX = output.getWidth() / 2.0 - centreX, shiftY = output.getHeight() / 2.0 - centreY;
    // The comparison is negated so that NaN, which fails it, is refused as well. The bound keeps
    // the conversion to 64-bit integers exact. A centre of 30.5 in an output 100 wide gives a
    // shift of 19.5 and is refused.
    if (!(std::fabs(shiftX) < 1e15 && std::fabs(shiftY) < 1e15) || shiftX != std::floor(shiftX) ||
        shiftY != std::floor(shiftY))
        return false;
    const auto dx = static_cast<std::int64_t>(shiftX), dy = static_cast<std::int64_t>(shiftY);
    // These bounds are the overlap in output coordinates. Output 100 wide, source 60 wide and
    // centre 30 give dx = 20: columns 20 to 79 show source columns 0 to 59. With dx = -10 the copy
    // starts at output column 0 with source column 10.
    const std::int64_t x0 = std::max<std::int64_t>(0, dx);
    const std::int64_t x1 = std::min<std::int64_t>(output.getWidth(), dx + source.getWidth());
    const std::int64_t y0 = std::max<std::int64_t>(0, dy);
    const std::int64_t y1 = std::min<std::int64_t>(output.getHeight(), dy + source.getHeight());
    // The source lies wholly outside the view. That still counts as handled, because ZoomAbout has
    // painted the background before calling.
    if (x0 >= x1 || y0 >= y1)
        return true;
    const auto* from = static_cast<const std::uint8_t*>(source.getData());
    auto* to = static_cast<std::uint8_t*>(output.getData());
    const auto length = static_cast<std::size_t>((x1 - x0) * bytes);
    const int rows = static_cast<int>(y1 - y0);
    // Work is split by rows and measured in pixels. A band writes its own output rows, from first
    // up to but not including last, so bands share nothing but the source they read.
    pixkern::runBands(pixkern::bandCount((x1 - x0) * rows, rows), rows, [&](unsigned, int first, int last) {
        for (std::int64_t y = y0 + first; y < y0 + last; ++y)
            std::memcpy(to + y * output.getStepBytes() + x0 * bytes,
                        from + (y - dy) * source.getStepBytes() + (x0 - dx) * bytes, length);
    });
    return true;
}

// With a table the source is 16-bit grey and the zoom reads the 8-bit display image the table makes of it (an
// unsigned MONOCHROME2 image of 8 bits, as applyDisplayTable makes it) without making that image.
QNImage* ZoomAbout(const QNImage& source, double scale, double centreX, double centreY, int outWidth, int outHeight,
                   int interpolation, const char* name, const char* step, const std::uint8_t* table = nullptr) {
    // The smart pointer owns the output until release, so an exception from a later step frees it.
    Image output(table ? QNProcessor::create(outWidth, outHeight, MONOCHROME2_8, false)
                       : QNProcessor::create(outWidth, outHeight, source.getColorModel(), source.isSigned()));
    // Source column c lands at halfWidth + (c - centreX) * scale. left is that position for column
    // 0, rounded, plus 1. For an output 512 wide, scale 2 and centre 128 it is 256 - 256 + 1 = 1.
    const double halfWidth = outWidth / 2.0, halfHeight = outHeight / 2.0;
    // In 64 bits: a pan or zoom at the ends of int moves the rectangle out of int's range.
    const int left = ClampedInt(std::int64_t{Truncated(halfWidth - centreX * scale + 0.5)} + 1);
    const int top = ClampedInt(std::int64_t{Truncated(halfHeight - centreY * scale + 0.5)} + 1);
    // The 2 takes one pixel off either side. A source 256 wide at scale 2 spans 512, so width is
    // 510, and with left 1 the columns 0 and 511 are painted too. A rim pixel that the resize
    // leaves unwritten then holds 0 instead of the new buffer's contents.
    const int width = ClampedInt(std::int64_t{Truncated(source.getWidth() * scale + 0.5)} - 2);
    const int height = ClampedInt(std::int64_t{Truncated(source.getHeight() * scale + 0.5)} - 2);
    // Painting has to come before the zoom. Done afterwards it would wipe the image's outermost
    // ring, which lies outside this rectangle.
    QNProcessor::setOutside(output.get(), left, top, width, height, 0);

    // Supersampling averages several source pixels into one output pixel, which suits shrinking.
    // For enlargement the kind is replaced before a primitive sees it; a scale of exactly 1 keeps
    // it.
    if (interpolation == PIX_INTER_SUPER && scale > 1.0) {
        Log(QNR_LOG_INFO,
            "%s ScaleFactor is greater than 1 (%lf). Applying Linear interpolation for the best image display.", name,
            scale);
        interpolation = PIX_INTER_LINEAR;
    }
    // Samples are read as unsigned words, so in a signed source -1 looks up entry 65535. The table
    // must be ordered by bit pattern, not by signed value.
    if (table) {
        const PixStatus status = pixResizeCenterPalette_16u8u_C1R(
            Samples<std::uint16_t>(source), SizeOf(source), source.getStepBytes(), RectOf(source), table, 16,
            Samples<std::uint8_t>(*output), output->getStepBytes(), SizeOf(*output), scale, scale, centreX, centreY,
            interpolation);
        if (status != PIX_OK)
            Raise(ippGetStatusString(status), step);
        // The output holds display bytes, so it gets the bit facts of 8-bit data. Copying the
        // source's, perhaps 12 bits stored in 16, would describe it wrongly.
        output->setBitsAllocated(8);
        output->setBitsStored(8);
        output->setHighBit(7);
        return output.release();
    }
    // CopyShifted stands last in the condition because it does the work as well as the test. On
    // false the output still holds just the background and the general resize below runs.
    if (scale == 1.0 && QNFastPaths::enabled() && CopyShifted(source, *output, centreX, centreY, interpolation)) {
        CopyPixelModule(source, *output);
        return output.release();
    }
    const PixSize from = SizeOf(source), to = SizeOf(*output);
    const PixRect whole = RectOf(source);
    PixStatus status = PIX_ERR_BAD_ARG;
    switch (PixelsOf(source)) {
    case Pixels::Gray8:
        status = ippiResizeCenter_8u_C1R(Samples<std::uint8_t>(source), from, source.getStepBytes(), whole,
                                         Samples<std::uint8_t>(*output), output->getStepBytes(), to, scale, scale,
                                         centreX, centreY, interpolation);
        break;
    case Pixels::Gray16s:
    case Pixels::Gray16u:
        status = ippiResizeCenter_16u_C1R(Samples<std::uint16_t>(source), from, source.getStepBytes(), whole,
                                          Samples<std::uint16_t>(*output), output->getStepBytes(), to, scale, scale,
                                          centreX, centreY, interpolation);
        break;
    case Pixels::Color24:
        status = ippiResizeCenter_8u_C3R(Samples<std::uint8_t>(source), from, source.getStepBytes(), whole,
                                         Samples<std::uint8_t>(*output), output->getStepBytes(), to, scale, scale,
                                         centreX, centreY, interpolation);
        break;
    case Pixels::None: break;
    }
    // The message is the primitive's own status text, so the log tells why the resize failed.
    if (status != PIX_OK)
        Raise(ippGetStatusString(status), step);
    CopyPixelModule(source, *output);
    return output.release();
}

// resizeAndShiftImage (through the table when one is given): the centre that puts the source's top-left corner
// at (x, H - h * s - y), with the output's exact halves.
QNImage* ZoomAndShift(const QNImage& source, const std::uint8_t* table, double scale, int x, int y, int outWidth,
                      int outHeight, int interpolation) {
    return Guarded<QNImage*>("resizeAndShiftImage : ", "doing IPP operation(ippiResizeCenter)", true, nullptr, [&]() {
        // Solves outWidth / 2 - centreX * scale = x. For an output 512 wide, x = 100 and scale 2,
        // centreX is (256 - 100) / 2 = 78, and 256 - 78 * 2 = 100 puts source column 0 at output
        // column 100.
        const double centreX = (outWidth / 2.0 - x) / scale;
        // y is the distance of the image's bottom edge above the output's bottom edge. Output 400
        // high, source 300, scale 1 and y = 50 give centreY = 300 - 150 = 150: the image runs from
        // row 200 - 150 = 50 to 350, which is 50 above the bottom.
        const double centreY = source.getHeight() - (outHeight / 2.0 - y) / scale;
        return ZoomAbout(source, scale, centreX, centreY, outWidth, outHeight, interpolation, "resizeAndShiftImage",
                         "ResizeAndShift", table);
    });
}

// The range of the samples a lookup reads: 8-bit samples as unsigned bytes, 16-bit ones by their sign.
struct SampleRange {
    int minimum;
    int maximum;
};

// The default serves 8-bit grey. Colour and None would get the same range, so callers turn them
// away first.
SampleRange RangeOf(Pixels pixels) {
    switch (pixels) {
    case Pixels::Gray16s: return {-32768, 32767};
    case Pixels::Gray16u: return {0, 65535};
    default: return {0, 255};
    }
}

// Samples from level k up to, but not including, level k + 1 receive value k, so levelCount is one
// more than the number of values. The target's samples are as wide as the source's.
PixStatus Lookup(Pixels pixels, const QNImage& source, const QNImage& target, const std::int32_t* values,
                 const std::int32_t* levels, int levelCount) {
    const PixSize size = SizeOf(source);
    switch (pixels) {
    case Pixels::Gray8:
        return ippiLUT_8u_C1R(Samples<std::uint8_t>(source), source.getStepBytes(), Samples<std::uint8_t>(target),
                              target.getStepBytes(), size, values, levels, levelCount);
    case Pixels::Gray16s:
        return ippiLUT_16s_C1R(Samples<std::int16_t>(source), source.getStepBytes(), Samples<std::int16_t>(target),
                               target.getStepBytes(), size, values, levels, levelCount);
    case Pixels::Gray16u:
        return ippiLUT_16u_C1R(Samples<std::uint16_t>(source), source.getStepBytes(), Samples<std::uint16_t>(target),
                               target.getStepBytes(), size, values, levels, levelCount);
    default: break;
    }
    return PIX_ERR_BAD_ARG;
}

// LUT Data read as the table's entries. Word data (OW, SS, US, and untyped data of a table wider than 8
// bits) give one entry per word, except that 8-bit entries packed two to a word (the low byte first) are
// unpacked when the words are fewer than the entries; byte data give one entry per byte.
void ReadLUTData(const DICOMDataObject& item, const VR& data, QNLUTData& table) {
    // readLUTDescriptor already stores 65536 for a count of 0; the test also covers a table filled
    // with the raw number.
    const int entries = table.getNumberOfEntries() == 0 ? 65536 : table.getNumberOfEntries();
    const int bitsPerEntry = table.getBitsPerEntry();
    const unsigned short type = data.GetTypeCode();
    const bool wordType = type == VR::MakeTypeCode('O', 'W') || type == VR::MakeTypeCode('S', 'S') ||
                          type == VR::MakeTypeCode('U', 'S');
    const bool byteType = type == VR::MakeTypeCode('O', 'B');
    const unsigned int length = data.GetLength();
    // An empty element is refused before a buffer of no entries could be handed to the reader.
    if (length == 0)
        throw QNException("Failed to get(LUT Data) attribute");
    if (wordType || (!byteType && bitsPerEntry > 8)) {
        // Rounded up so that the last byte of an odd length still has room: 7 bytes need 4 words.
        // wordEntries below rounds down, since half a word is no entry, and gives 3.
        const std::size_t words = (static_cast<std::size_t>(length) + 1) / 2;
        // nothrow turns a failed allocation into a QNException that names the LUT. A
        // std::bad_alloc would be logged by Guarded as fatal and passed on.
        std::unique_ptr<std::uint16_t[]> buffer(new (std::nothrow) std::uint16_t[words]);
        if (!buffer)
            throw QNException("Memory allocation error.(Apply LUT)");
        if (!item.GetWords(0x0028, 0x3006, buffer.get(), static_cast<unsigned int>(words * 2)))
            throw QNException("Failed to get(LUT Data) attribute");
        const std::size_t wordEntries = length / 2;
        // Packing shows in the sizes. 256 entries in 256 bytes make 128 words: too few words but
        // enough bytes, so they are unpacked. 512 bytes give 256 words and stay as they are. When
        // the bytes are too few as well, the short count is stored and applyLUTToImage refuses the
        // table.
        if (bitsPerEntry <= 8 && wordEntries < static_cast<std::size_t>(entries) && length >= static_cast<unsigned>(entries)) {
            std::unique_ptr<std::uint16_t[]> unpacked(new (std::nothrow) std::uint16_t[length]);
            if (!unpacked)
                throw QNException("Memory allocation error.(Apply LUT)");
            // The word 0x3412 yields 0x12, then 0x34. The loop runs over the byte length, so a pad
            // byte becomes an extra last entry, which lookups ignore because they go by the
            // descriptor's count.
            for (std::size_t i = 0; i < length; ++i)
                unpacked[i] = static_cast<std::uint16_t>(i % 2 == 0 ? buffer[i / 2] & 0xFF : buffer[i / 2] >> 8);
            // release hands the block to the table, which frees it. The count is limited to
            // INT_MAX because QNLUTData keeps an int.
            table.setData(unpacked.release(), static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
            return;
        }
        table.setData(buffer.release(), static_cast<int>(std::min<std::size_t>(wordEntries, INT_MAX)));
        return;
    }
    // Two blocks are needed because the reader delivers bytes while the table keeps 16-bit
    // entries. The bytes are unsigned, so 0xFF widens to 255 and not to a negative number.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[length]);
    std::unique_ptr<std::uint16_t[]> widened(new (std::nothrow) std::uint16_t[length]);
    if (!bytes || !widened)
        throw QNException("Memory allocation error.(Apply LUT)");
    if (!item.GetBytes(0x0028, 0x3006, bytes.get(), length))
        throw QNException("Failed to get(LUT Data) attribute");
    std::copy(bytes.get(), bytes.get() + length, widened.get());
    table.setData(widened.release(), static_cast<int>(std::min<std::size_t>(length, INT_MAX)));
}

} // namespace

QNProcessor::~QNProcessor() = default;

// ---- Allocation and copies -----------------------------------------------------------------------------

QNImage* QNProcessor::create(int theWidth, int theHeight, QNCOLORMODEL theColorModel, bool theSigned) {
    // Failure leaves as an exception, not as null, so callers use the result without testing it.
    // Operations that answer null to their own callers turn the exception into null in their own
    // Guarded.
    return Guarded<QNImage*>("create : ", "doing IPP operation(ippiMalloc)", true, nullptr, [&]() -> QNImage* {
        const Pixels pixels = PixelsOf(theColorModel, theSigned);
        // In 64 bits, because 40000 x 40000 pixels of 16-bit grey need 3,200,000,000 bytes, more
        // than int holds. The figure serves the limit test and the message.
        const std::int64_t requested = static_cast<std::int64_t>(theWidth) * theHeight * BytesPerPixel(pixels);
        // One exit for refused sizes and failed allocations. It throws, so the code after a call
        // can rely on a known layout, a positive size and a buffer.
        auto refuse = [&]() {
            char message[128];
            QNFormat::print(message, sizeof message, "Error while doing IPP operation(ippiMalloc(%lldbytes))",
                            static_cast<long long>(requested));
            Raise(message, "Create");
        };
        // Every size is checked in 64 bits before anything is allocated.
        if (pixels == Pixels::None || theWidth <= 0 || theHeight <= 0 || requested > PIX_MAX_ALLOC_BYTES)
            refuse();
        Image image(new QNImage());
        // The allocator chooses the step, and a row may be longer than its pixels need, so code
        // must move from row to row by the step and not by the width.
        int step = 0;
        void* data = nullptr;
        switch (pixels) {
        case Pixels::Gray8: data = ippiMalloc_8u_C1(theWidth, theHeight, &step); break;
        case Pixels::Gray16s: data = ippiMalloc_16s_C1(theWidth, theHeight, &step); break;
        case Pixels::Gray16u: data = ippiMalloc_16u_C1(theWidth, theHeight, &step); break;
        case Pixels::Color24: data = ippiMalloc_8u_C3(theWidth, theHeight, &step); break;
        case Pixels::None: break;
        }
        if (!data)
            refuse();
        // data is a plain void*, which selects the owning overload of setData; a const void* would
        // select the borrowing one and the buffer would stay allocated.
        image->setData(data);
        image->setWidth(theWidth);
        image->setHeight(theHeight);
        // The step goes in before the colour model, because setColorModel derives the step pixel
        // count from the step it finds.
        image->setStepBytes(step);
        image->setColorModel(theColorModel);
        image->setSigned(theSigned);
        return image.release();
    });
}

QNImage* QNProcessor::clone(const QNImage* theSource) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "clone : Invalid Argument theSource == NULL");
        return nullptr;
    }
    // Exceptions are passed on, so a null answer from clone means a null source and nothing else.
    return Guarded<QNImage*>("clone : ", "doing IPP operation(ippiCopy)", true, nullptr, [&]() -> QNImage* {
        Image copy(create(theSource->getWidth(), theSource->getHeight(), theSource->getColorModel(),
                          theSource->isSigned()));
        // The pixels are equal afterwards, but the steps may differ, so the two buffers must not
        // be compared or copied as one block.
        Check(CopyPlane(PixelsOf(*theSource), theSource->getData(), theSource->getStepBytes(), copy->getData(),
                        copy->getStepBytes(), SizeOf(*theSource)),
              "Error while doing IPP operation(ippiCopy)", "Clone");
        CopyPixelModule(*theSource, *copy);
        return copy.release();
    });
}

// Fills an existing image from a caller's buffer. Size and layout come from the image, so theData
// must hold that many rows, theDataStep bytes apart, in the same sample format; nothing here can
// check it.
bool QNProcessor::copy1(QNImage* theImage, const void* theData, int theDataStep) {
    if (!theImage || !theData) {
        Log(QNR_LOG_WARNING, "copy1 : Invalid Argument %s == NULL", theImage ? "theData" : "theImage");
        return false;
    }
    const Pixels pixels = PixelsOf(*theImage);
    // An image without a layout answers false with no log line, unlike a null argument.
    if (pixels == Pixels::None)
        return false;
    // A failed copy is logged and answered with false instead of thrown; copy2, set and setOutside
    // do the same.
    return Guarded<bool>("copy1 : ", "doing IPP operation(ippiCopy)", false, false, [&]() {
        Check(CopyPlane(pixels, theData, theDataStep, theImage->getData(), theImage->getStepBytes(), SizeOf(*theImage)),
              "Error while doing IPP operation(ippiCopy)", "Copy1");
        return true;
    });
}

// The reverse of copy1. theDest must have room for the image's rows at theDestStep bytes apart,
// and the caller vouches for that.
bool QNProcessor::copy2(const QNImage* theImage, void* theDest, int theDestStep) {
    if (!theImage || !theDest) {
        Log(QNR_LOG_WARNING, "copy2 : Invalid Argument %s == NULL", theImage ? "theDest" : "theImage");
        return false;
    }
    const Pixels pixels = PixelsOf(*theImage);
    if (pixels == Pixels::None)
        return false;
    return Guarded<bool>("copy2 : ", "doing IPP operation(ippiCopy)", false, false, [&]() {
        Check(CopyPlane(pixels, theImage->getData(), theImage->getStepBytes(), theDest, theDestStep, SizeOf(*theImage)),
              "Error while doing IPP operation(ippiCopy)", "Copy2");
        return true;
    });
}

bool QNProcessor::set(QNImage* theImage, int theValue) {
    if (!theImage) {
        Log(QNR_LOG_WARNING, "set : Invalid Argument theImage == NULL");
        return false;
    }
    if (PixelsOf(*theImage) == Pixels::None)
        return false;
    return Guarded<bool>("set : ", "doing IPP operation(ippiSet)", false, false, [&]() {
        // SetRegion does not test the buffer, so a missing one is turned into a logged failure
        // here.
        if (!theImage->getData())
            Raise("Error while doing IPP operation(ippiSet)", "Set");
        Check(SetRegion(*theImage, 0, 0, theImage->getWidth(), theImage->getHeight(), theValue),
              "Error while doing IPP operation(ippiSet)", "Set");
        return true;
    });
}

bool QNProcessor::setOutside(QNImage* theImage, int theX, int theY, int theWidth, int theHeight, int theValue) {
    if (!theImage) {
        Log(QNR_LOG_WARNING, "setOutside : Invalid Argument theImage == NULL");
        return false;
    }
    if (PixelsOf(*theImage) == Pixels::None)
        return false;
    return Guarded<bool>("setOutside : ", "doing IPP operation(ippiSet)", false, false, [&]() {
        if (!theImage->getData())
            Raise("Error while doing IPP operation(ippiSet)", "SetOutside");
        // Negative sizes become 0 to keep the bounds given to std::clamp in order; its result is
        // undefined when the upper bound is below the lower.
        const std::int64_t width = std::max(theImage->getWidth(), 0), height = std::max(theImage->getHeight(), 0);
        // The rectangle clamped to the image; a negative width or height counts as 0.
        const std::int64_t left = std::clamp<std::int64_t>(theX, 0, width);
        const std::int64_t top = std::clamp<std::int64_t>(theY, 0, height);
        // The far edge is added in 64 bits, since theX + theWidth can pass int's range, and is
        // held at left or beyond. For a rectangle wholly off the left side, left and right are
        // both 0 and the strips cover the whole image.
        const std::int64_t right =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(theX) + std::max(theWidth, 0), left, width);
        const std::int64_t bottom =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(theY) + std::max(theHeight, 0), top, height);
        const char* failure = "Error while doing IPP operation(ippiSet)";
        // The four strips do not overlap: full rows above and below, then the sides between them.
        // For a 50 x 30 rectangle at (10, 20) in a 100 x 80 image they are rows 0 to 19, rows 50
        // to 79 and, in rows 20 to 49, columns 0 to 9 and 60 to 99.
        Check(SetRegion(*theImage, 0, 0, width, top, theValue), failure, "SetOutside");
        Check(SetRegion(*theImage, 0, bottom, width, height - bottom, theValue), failure, "SetOutside");
        Check(SetRegion(*theImage, 0, top, left, bottom - top, theValue), failure, "SetOutside");
        Check(SetRegion(*theImage, right, top, width - right, bottom - top, theValue), failure, "SetOutside");
        return true;
    });
}

// Meant for pixel buffers from ippiMalloc, which create uses. Work buffers from ippMalloc go back
// through ippFree instead.
void QNProcessor::free(void* theData) { ippiFree(theData); }

bool QNProcessor::RGBToBGR(QNImage* theImage) {
    if (!theImage || !theImage->isColor())
        return false;
    // Entry k names the channel that moves to place k, so the first and third swap and the middle
    // one stays. The swap is done in place, and a second call undoes the first.
    const int order[3] = {2, 1, 0};
    return ippiSwapChannels_8u_C3IR(Samples<std::uint8_t>(*theImage), theImage->getStepBytes(), SizeOf(*theImage),
                                    order) == PIX_OK;
}

// ---- Geometry ------------------------------------------------------------------------------------------

QNImage* QNProcessor::rotate(const QNImage* theSource, int theDegrees) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "getRotatedImage : Invalid Argument theSource == NULL");
        return nullptr;
    }
    // Turns of 0, 360 or a negative angle are refused with null and no log line, so a caller that
    // needs no turn has to keep using its source.
    if (theDegrees != 90 && theDegrees != 180 && theDegrees != 270)
        return nullptr;
    return Guarded<QNImage*>("getRotatedImage : ", "doing IPP operation(ippiRotate)", true, nullptr, [&]() -> QNImage* {
        const int w = theSource->getWidth(), h = theSource->getHeight();
        // The primitive turns counter-clockwise by its angle: a clockwise quarter is its 270 degrees.
        const bool quarter = theDegrees != 180;
        const double angle = theDegrees == 90 ? 270.0 : theDegrees == 270 ? 90.0 : 180.0;
        // A turn about the origin moves the image to negative coordinates, and the shifts bring it
        // back. For 90 degrees, source pixel (x, y) goes to (h - 1 - y, x): in a source 4 wide and
        // 3 high, (0, 0) goes to (2, 0).
        const double xShift = theDegrees == 90 ? h - 1 : theDegrees == 180 ? w - 1 : 0;
        // For 180 degrees (x, y) goes to (w - 1 - x, h - 1 - y), for 270 degrees to (y, w - 1 -
        // x). In the same 4 x 3 source, 270 degrees takes (0, 0) to (0, 3).
        const double yShift = theDegrees == 90 ? 0 : theDegrees == 180 ? h - 1 : w - 1;
        // A quarter turn swaps the sides; without the swap, part of the turned image would fall
        // outside the destination rectangle.
        Image output(create(quarter ? h : w, quarter ? w : h, theSource->getColorModel(), theSource->isSigned()));
        const PixSize size = SizeOf(*theSource);
        const PixRect from = RectOf(*theSource), to = RectOf(*output);
        PixStatus status = PIX_ERR_BAD_ARG;
        switch (PixelsOf(*theSource)) {
        case Pixels::Gray8:
            status = ippiRotate_8u_C1R(Samples<std::uint8_t>(*theSource), size, theSource->getStepBytes(), from,
                                       Samples<std::uint8_t>(*output), output->getStepBytes(), to, angle, xShift,
                                       yShift, 0);
            break;
        case Pixels::Gray16s:
        case Pixels::Gray16u:
            status = ippiRotate_16u_C1R(Samples<std::uint16_t>(*theSource), size, theSource->getStepBytes(), from,
                                        Samples<std::uint16_t>(*output), output->getStepBytes(), to, angle, xShift,
                                        yShift, 0);
            break;
        case Pixels::Color24:
            status = ippiRotate_8u_C3R(Samples<std::uint8_t>(*theSource), size, theSource->getStepBytes(), from,
                                       Samples<std::uint8_t>(*output), output->getStepBytes(), to, angle, xShift,
                                       yShift, 0);
            break;
        case Pixels::None: break;
        }
        Check(status, "Error while doing IPP operation(ippiRotate)", "Rotation");
        CopyPixelModule(*theSource, *output);
        return output.release();
    });
}

QNImage* QNProcessor::mirror(const QNImage* theSource, int theKind) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "flipImage : Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (theKind != PIX_AXIS_HORIZONTAL && theKind != PIX_AXIS_VERTICAL && theKind != PIX_AXIS_BOTH)
        return nullptr;
    return Guarded<QNImage*>("flipImage : ", "doing IPP operation(ippiMirror)", true, nullptr, [&]() -> QNImage* {
        // The flip works in place on a clone, so the source stays unchanged and clone has already
        // carried the bit facts over.
        Image output(clone(theSource));
        const PixSize size = SizeOf(*output);
        const int step = output->getStepBytes();
        PixStatus status = PIX_ERR_BAD_ARG;
        switch (PixelsOf(*output)) {
        case Pixels::Gray8: status = ippiMirror_8u_C1IR(Samples<std::uint8_t>(*output), step, size, theKind); break;
        case Pixels::Gray16s:
        // Flipping exchanges whole samples, so signed words can pass through the unsigned
        // primitive unchanged.
        case Pixels::Gray16u: status = ippiMirror_16u_C1IR(Samples<std::uint16_t>(*output), step, size, theKind); break;
        case Pixels::Color24: status = ippiMirror_8u_C3IR(Samples<std::uint8_t>(*output), step, size, theKind); break;
        case Pixels::None: break;
        }
        Check(status, "Error while doing IPP operation(ippiMirror)", "Flip");
        return output.release();
    });
}

QNImage* QNProcessor::resizeAndShiftImage(const QNImage* theSource, double theScale, int theX, int theY,
                                          int theOutWidth, int theOutHeight, int theInterpolation) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "resizeAndShiftImage : Invalid Argument theSource == NULL");
        return nullptr;
    }
    return ZoomAndShift(*theSource, nullptr, theScale, theX, theY, theOutWidth, theOutHeight, theInterpolation);
}

QNImage* QNProcessor::resizeAndShiftThroughTable(const QNImage* theSource, const std::uint8_t* theTable,
                                                double theScale, int theX, int theY, int theOutWidth,
                                                int theOutHeight, int theInterpolation) {
    // A null answer without a log line means that this one-pass route does not apply: an argument
    // is missing, the scale is exactly 1 or the source is not 16-bit grey. The caller then needs
    // another way to the display image.
    if (!theSource || !theTable || theScale == 1.0 ||
        (PixelsOf(*theSource) != Pixels::Gray16u && PixelsOf(*theSource) != Pixels::Gray16s))
        return nullptr;
    return ZoomAndShift(*theSource, theTable, theScale, theX, theY, theOutWidth, theOutHeight, theInterpolation);
}

QNImage* QNProcessor::resizeImage(const QNImage* theSource, double theScale, int theX, int theY, int theOutWidth,
                                  int theOutHeight, int theInterpolation) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "resizeImage : Invalid Argument theSource == NULL");
        return nullptr;
    }
    return Guarded<QNImage*>("resizeImage : ", "doing IPP operation(ippiResizeCenter)", true, nullptr, [&]() {
        // (theX, theY) is the top-left corner of an output-sized box in the source, and its middle
        // in whole pixels becomes the zoom centre: theX = 100 and a width of 301 give 250. A
        // negative middle is raised to 0, which puts the source's first column at the middle of
        // the output.
        const double centreX = static_cast<double>(std::max<std::int64_t>(0, std::int64_t{theX} + theOutWidth / 2));
        const double centreY = static_cast<double>(std::max<std::int64_t>(0, std::int64_t{theY} + theOutHeight / 2));
        return ZoomAbout(*theSource, theScale, centreX, centreY, theOutWidth, theOutHeight, theInterpolation,
                         "resizeImage", "Resize");
    });
}

QNImage* QNProcessor::resizeSqrPixelImage(const QNImage* theSource, int theOutWidth, int theOutHeight,
                                          int theInterpolation) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "resizeSqrPixelImage: Invalid Argument theSource == NULL");
        return nullptr;
    }
    return Guarded<QNImage*>(
        "resizeSqrPixelImage: ", "doing IPP operation(ippiResizeSqrPixel)", false, nullptr, [&]() -> QNImage* {
            const QNCOLORMODEL model = theSource->getColorModel();
            Image output(create(theOutWidth, theOutHeight, model, theSource->isSigned()));
            // MONOCHROME1 shows low samples bright, so its margins take the source's stored
            // maximum to come out dark; other models take 0. The stored maximum must be current,
            // since the pixels are not scanned here.
            const bool whiteIsMaximum = model == MONOCHROME1_8 || model == MONOCHROME1_16;
            set(output.get(), whiteIsMaximum ? theSource->getMaxPixelValue() : 0);

            const int w = theSource->getWidth(), h = theSource->getHeight();
            // Tested ahead of the divisions, where a side of 0 would give an infinite scale.
            if (w <= 0 || h <= 0)
                throw QNException("Error while doing IPP operation(ippiResizeSqrPixel)");
            // The smaller ratio lets the whole image fit with its proportions kept. A 1000 x 500
            // source in a 400 x 400 output has the ratios 0.4 and 0.8, so scale is 0.4 and the
            // picture 400 x 200.
            const double scale = std::min(static_cast<double>(theOutWidth) / w, static_cast<double>(theOutHeight) / h);
            // Half of the spare room goes on either side, plus half a pixel. In that example
            // xShift is 0.5 and yShift is (400 - 200) * 0.5 + 0.5 = 100.5.
            const double xShift = (theOutWidth - scale * w) * 0.5 + 0.5;
            const double yShift = (theOutHeight - scale * h) * 0.5 + 0.5;

            const Pixels pixels = PixelsOf(*theSource);
            int bufferSize = 0;
            // The scratch size depends on output size, channel count and interpolation, so it must
            // be asked for with the values the resize call then uses.
            if (ippiResizeSqrPixelGetBufSize(SizeOf(*output), pixels == Pixels::Color24 ? 3 : 1, theInterpolation,
                                             &bufferSize) != PIX_OK)
                throw QNException("Failed to get the external buffer size. (ippiResizeSqrPixelGetBufSize)");
            WorkBuffer buffer(static_cast<std::uint8_t*>(ippMalloc(bufferSize)));
            if (!buffer)
                throw QNException("Failed to allocate memory for the external buffer.");

            const PixSize from = SizeOf(*theSource);
            const PixRect whole = RectOf(*theSource), to = RectOf(*output);
            const int sourceStep = theSource->getStepBytes(), outputStep = output->getStepBytes();
            PixStatus status = PIX_ERR_BAD_ARG;
            switch (pixels) {
            case Pixels::Gray8:
                status = ippiResizeSqrPixel_8u_C1R(Samples<std::uint8_t>(*theSource), from, sourceStep, whole,
                                                   Samples<std::uint8_t>(*output), outputStep, to, scale, scale,
                                                   xShift, yShift, theInterpolation, buffer.get());
                break;
            // Signed samples need their own primitive here because interpolation blends values: -1
            // and 1 average 0, while their unsigned patterns 65535 and 1 average 32768.
            case Pixels::Gray16s:
                status = ippiResizeSqrPixel_16s_C1R(Samples<std::int16_t>(*theSource), from, sourceStep, whole,
                                                    Samples<std::int16_t>(*output), outputStep, to, scale, scale,
                                                    xShift, yShift, theInterpolation, buffer.get());
                break;
            case Pixels::Gray16u:
                status = ippiResizeSqrPixel_16u_C1R(Samples<std::uint16_t>(*theSource), from, sourceStep, whole,
                                                    Samples<std::uint16_t>(*output), outputStep, to, scale, scale,
                                                    xShift, yShift, theInterpolation, buffer.get());
                break;
            case Pixels::Color24:
                status = ippiResizeSqrPixel_8u_C3R(Samples<std::uint8_t>(*theSource), from, sourceStep, whole,
                                                   Samples<std::uint8_t>(*output), outputStep, to, scale, scale,
                                                   xShift, yShift, theInterpolation, buffer.get());
                break;
            case Pixels::None: break;
            }
            if (status != PIX_OK)
                throw QNException("Error while doing IPP operation(ippiResizeSqrPixel)");
            output->setSigned(theSource->isSigned());
            CopyPixelModule(*theSource, *output);
            return output.release();
        });
}

// ---- Lookup tables -------------------------------------------------------------------------------------

QNImage* QNProcessor::applyLUT(const QNImage* theSource, const DICOMDataObject* theLUTItem, int theKind,
                               const QNPresentationState* /*thePresentationState*/) {
    if (!theSource || !theLUTItem) {
        Log(QNR_LOG_WARNING, "applyLUT : Invalid Argument %s == NULL", theSource ? "theLUTItem" : "theSource");
        return nullptr;
    }
    return Guarded<QNImage*>("applyLUT : ", "applying the LUT", false, nullptr, [&]() -> QNImage* {
        QNLUTData table;
        // The descriptor has to come first: readLUTData needs its entry count and bit depth to
        // tell packed bytes from words.
        readLUTDescriptor(*theLUTItem, theSource->isSigned(), table);
        const int entries = table.getNumberOfEntries();
        const int bitsPerEntry = table.getBitsPerEntry();

        if (theKind == kPresentationLUT) {
            const int bitsStored = theSource->getBitsStored();
            // One entry is expected per storable value: 12 bits stored make 4096. Outside 1 to 30
            // bits the result is 0, which avoids a shift int cannot hold. A mismatch is logged,
            // but the table is still applied.
            const int expected = bitsStored >= 1 && bitsStored <= 30 ? 1 << bitsStored : 0;
            if (entries != expected)
                Log(QNR_LOG_WARNING, "applyLUT : Wrong number of entries in the LUT(%d). Should contain(%d) entries",
                    entries, expected);
            // The depth is tested before the LUT Data is read, so an unsupported table costs no
            // allocation.
            if (bitsPerEntry < 10 || bitsPerEntry > 16) {
                Log(QNR_LOG_WARNING,
                    "applyLUT : Wrong bit depth(%d) in the presentation LUT. Value should be between 10 and 16.",
                    bitsPerEntry);
                return nullptr;
            }
        } else if (bitsPerEntry != 8 && bitsPerEntry != 16) {
            Log(QNR_LOG_WARNING, "applyLUT : Wrong bit depth(%d) in the modality LUT. Only 8 and 16 are allowed.",
                bitsPerEntry);
            return nullptr;
        }

        readLUTData(*theLUTItem, table);
        // The last condition keeps the sampling inside the data. A table that is too short skips
        // this step and is then refused by applyLUTToImage.
        if (theKind == kPresentationLUT && entries != kDisplayRangeEntries && theSource->getBitsAllocated() == 8 &&
            table.getDataEntries() >= entries) {
            // The display image spans 0 to 255 whatever the table's length: sample the table across it.
            std::unique_ptr<std::uint16_t[]> sampled(new std::uint16_t[kDisplayRangeEntries]);
            // Picks the entry nearest to v / 255 of the way through the table, the added half
            // divisor doing the rounding. For 4096 entries v = 128 gives (128 * 4095 * 2 + 255) /
            // 510 = 2056, v = 0 gives entry 0 and v = 255 the last, 4095.
            for (int v = 0; v < kDisplayRangeEntries; ++v)
                sampled[static_cast<std::size_t>(v)] = table.getData()[static_cast<std::size_t>(
                    (static_cast<std::int64_t>(v) * (entries - 1) * 2 + (kDisplayRangeEntries - 1)) /
                    (2 * (kDisplayRangeEntries - 1)))];
            // setData frees the old block, so it comes after the last read from it. The entry
            // count has to change along with the data, since applyLUTToImage compares the two.
            table.setData(sampled.release(), kDisplayRangeEntries);
            table.setNumberOfEntries(kDisplayRangeEntries);
        }
        return applyLUTToImage(theSource, &table);
    });
}

void QNProcessor::readLUTDescriptor(const DICOMDataObject& theItem, bool theSignedImage, QNLUTData& theTable) {
    const VR* descriptor = theItem.GetVR(0x0028, 0x3002);
    if (!descriptor)
        throw QNException("Failed to get (LUT Descriptor) VR from the image.");
    unsigned short words[3] = {0, 0, 0};
    // Exactly three words are accepted. A descriptor of another length is treated as missing
    // instead of being read in part.
    if (descriptor->GetLength() != sizeof words || !theItem.GetWords(0x0028, 0x3002, words, sizeof words))
        throw QNException("Failed to get (LUT Descriptor) attribute from the image.");
    // Only the first mapped value follows the pixels' sign; the count and the bit depth are unsigned.
    theTable.setNumberOfEntries(words[0] == 0 ? 65536 : words[0]);
    // The same word reads two ways: 0xFC00 is -1024 for a signed image and 64512 for an unsigned
    // one. With the wrong sign, samples would be mapped to the wrong entries.
    theTable.setFirstStoredValueMapped(theSignedImage ? static_cast<short>(words[1]) : words[1]);
    theTable.setBitsPerEntry(words[2]);
}

void QNProcessor::readLUTData(const DICOMDataObject& theItem, QNLUTData& theTable) {
    const VR* data = theItem.GetVR(0x0028, 0x3006);
    if (!data)
        throw QNException("Failed to get (LUTData) VR from the image.");
    ReadLUTData(theItem, *data, theTable);
}

QNImage* QNProcessor::applyLUTToImage(const QNImage* theSource, const QNLUTData* theTable) {
    if (!theSource || !theTable) {
        Log(QNR_LOG_WARNING, "applyLUTToImage : Invalid Argument %s == NULL", theSource ? "theLUT" : "theSource");
        return nullptr;
    }
    // Zero is read as 65536 here too, since a caller can hand in a table that did not come through
    // readLUTDescriptor.
    const int entries = theTable->getNumberOfEntries() == 0 ? 65536 : theTable->getNumberOfEntries();
    const int bits = theTable->getBitsPerEntry();
    // The pointer is part of the test because a new QNLUTData holds no data until setData is
    // called.
    if (entries < 0 || entries > 65536 || bits < 1 || bits > 16 || !theTable->getData()) {
        Log(QNR_LOG_WARNING, "applyLUTToImage : Invalid Data LUT of %d entries, %d bits per entry", entries, bits);
        return nullptr;
    }
    // A table whose data is shorter than its descriptor says is not read past its end: it is not applied.
    if (theTable->getDataEntries() < entries) {
        Log(QNR_LOG_WARNING,
            "applyLUTToImage : Invalid Data LUT Data holds %d entries, its descriptor %d. The LUT is not applied.",
            theTable->getDataEntries(), entries);
        return nullptr;
    }
    const Pixels pixels = PixelsOf(*theSource);
    if (pixels != Pixels::Gray8 && pixels != Pixels::Gray16s && pixels != Pixels::Gray16u) {
        Log(QNR_LOG_WARNING, "applyLUTToImage : Unsupported Color Model");
        return nullptr;
    }
    return Guarded<QNImage*>("applyLUTToImage : ", "applying the LUT", false, nullptr, [&]() -> QNImage* {
        // Entries wider than 8 bits are signed for a signed image; entries deeper than the image's samples
        // are scaled down to 8 bits.
        const bool signedEntries = bits > 8 && theSource->isSigned();
        // The comparison is with the bits allocated, not stored: a 16-bit table on an 8-bit image
        // is scaled, while a 12-bit table on a 16-bit image keeps its values.
        const bool scaled = bits > theSource->getBitsAllocated();
        // The largest entry is to become 255. For 16 unsigned bits it is 65535, so 65535 becomes
        // 255 and 32768 becomes 127 with the fraction dropped; for 16 signed bits it is 32767.
        const double largest = signedEntries ? std::ldexp(1.0, bits - 1) - 1.0 : std::ldexp(1.0, bits) - 1.0;
        const double scale = largest > 0 ? 255.0 / largest : 255.0;
        std::vector<std::int32_t> values(static_cast<std::size_t>(entries));
        const std::uint16_t* data = theTable->getData();
        for (int k = 0; k < entries; ++k) {
            // The table stores unsigned words; the cast brings the sign back, so that 0xFFFF
            // counts as -1 for a signed image.
            std::int32_t value = signedEntries ? static_cast<std::int16_t>(data[k]) : data[k];
            if (scaled)
                value = static_cast<std::int32_t>(value * scale);
            values[static_cast<std::size_t>(k)] = value;
        }
        // Levels over the whole sample range: below the first mapped value (and at it) entry 0, value
        // first + k entry k, from first + n - 1 upward the last entry.
        const SampleRange range = RangeOf(pixels);
        // Held in 64 bits so that first + k cannot overflow, whatever first value the table was
        // given.
        const std::int64_t first = theTable->getFirstStoredValueMapped();
        std::vector<std::int32_t> levels(static_cast<std::size_t>(entries) + 1);
        levels[0] = range.minimum;
        // With first = -1024 and 4096 entries on signed samples, level 1 is -1023: samples up to
        // -1024 take entry 0, -1023 takes entry 1, and 3071 upward takes entry 4095. Levels
        // clamped to the same end enclose no samples, so their entries go unused.
        for (int k = 1; k < entries; ++k)
            levels[static_cast<std::size_t>(k)] =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(first + k, range.minimum, range.maximum + 1));
        // One past the largest sample, because the upper bound is exclusive. 65536 does not fit in
        // 16 bits, which is why levels are 32-bit.
        levels[static_cast<std::size_t>(entries)] = range.maximum + 1;

        Image output(create(theSource->getWidth(), theSource->getHeight(), theSource->getColorModel(),
                            theSource->isSigned()));
        const PixStatus status = Lookup(pixels, *theSource, *output, values.data(), levels.data(), entries + 1);
        // The failure is logged with its number and text and answered with null directly, so
        // Guarded adds no second line.
        if (status != PIX_OK) {
            Log(QNR_LOG_ERROR, "applyLUTToImage : Error while doing ippi lut: %d : %s", status,
                ippGetStatusString(status));
            return nullptr;
        }
        CopyPixelModule(*theSource, *output);
        return output.release();
    });
}

QNImage* QNProcessor::applyDisplayTable(const QNImage* theSource, const std::uint8_t* theTable, bool theToRGB) {
    if (!theSource || !theTable) {
        Log(QNR_LOG_WARNING, "applyDisplayTable: Invalid Argument %s == NULL", theSource ? "theTable" : "theSource");
        return nullptr;
    }
    const Pixels pixels = PixelsOf(*theSource);
    // A colour source may pass through the table, but not with theToRGB, whose expansion below
    // reads one byte per pixel.
    if (pixels == Pixels::None || (theToRGB && pixels == Pixels::Color24)) {
        Log(QNR_LOG_WARNING, "applyDisplayTable: Unsupported Color Model");
        return nullptr;
    }
    return Guarded<QNImage*>("applyDisplayTable: ", "applying the display table", false, nullptr, [&]() -> QNImage* {
        const int w = theSource->getWidth(), h = theSource->getHeight();
        // Grey comes out as MONOCHROME2 whatever it was before, so for a MONOCHROME1 source the
        // inversion has to be in the table.
        const QNCOLORMODEL model = pixels == Pixels::Color24 ? theSource->getColorModel() : MONOCHROME2_8;
        Image output(create(w, h, model, false));
        output->setBitsAllocated(8);
        output->setBitsStored(8);
        output->setHighBit(7);
        PixStatus status = PIX_OK;
        // A colour row is treated as 3 * w grey samples, so the three channels share one table. An
        // 8-bit lookup covers 256 entries and a 16-bit one 65536; the caller must supply that
        // many, as the length is not passed.
        if (pixels == Pixels::Gray8 || pixels == Pixels::Color24)
            status = ippiLUTPalette_8u_C1R(Samples<std::uint8_t>(*theSource), theSource->getStepBytes(),
                                           Samples<std::uint8_t>(*output), output->getStepBytes(),
                                           {pixels == Pixels::Color24 ? 3 * w : w, h}, theTable, 8);
        else
            status = ippiLUTPalette_16u8u_C1R(Samples<std::uint16_t>(*theSource), theSource->getStepBytes(),
                                              Samples<std::uint8_t>(*output), output->getStepBytes(), {w, h},
                                              theTable, 16);
        if (status != PIX_OK) {
            Log(QNR_LOG_ERROR, "applyDisplayTable: Error while doing ippi lut: %d : %s", status,
                ippGetStatusString(status));
            return nullptr;
        }
        // Otherwise the one-byte image is an intermediate, freed by its smart pointer on return.
        if (!theToRGB)
            return output.release();
        // Each display byte into the three channels of a colour image.
        Image rgb(create(w, h, RGB_24, false));
        rgb->setBitsAllocated(8);
        rgb->setBitsStored(8);
        rgb->setHighBit(7);
        for (int y = 0; y < h; ++y) {
            // The two images have their own steps, so both row starts are computed anew for each
            // y.
            const std::uint8_t* from = SampleAt<std::uint8_t>(*output, 0, y);
            std::uint8_t* to = SampleAt<std::uint8_t>(*rgb, 0, y);
            for (int x = 0; x < w; ++x)
                to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = from[x];
        }
        return rgb.release();
    });
}

QNImage* QNProcessor::getLUTAppliedImage(const QNImage* theSource, const int* theLookupTable, const int* theLevels,
                                         int theCount) {
    if (!theSource || !theLookupTable || !theLevels) {
        Log(QNR_LOG_WARNING, "getLUTAppliedImage: Invalid Argument %s == NULL",
            !theSource ? "theSource" : !theLookupTable ? "theLookupTable" : "theLevels");
        return nullptr;
    }
    return Guarded<QNImage*>("getLUTAppliedImage: ", "applying the LUT", false, nullptr, [&]() -> QNImage* {
        const int w = theSource->getWidth(), h = theSource->getHeight();
        // The result is 8-bit MONOCHROME2 for any source, so its bit facts are set here and not
        // copied.
        Image output(create(w, h, MONOCHROME2_8, false));
        output->setBitsAllocated(8);
        output->setBitsStored(8);
        output->setHighBit(7);
        // theLevels must hold one more element than theCount. INT_MAX is singled out because
        // adding 1 would overflow; it and counts below 1 become 0 levels, which are left to the
        // primitive.
        const int levelCount = theCount > 0 && theCount < INT_MAX ? theCount + 1 : 0;
        auto failed = [](PixStatus status) {
            Log(QNR_LOG_ERROR, "getLUTAppliedImage: Error while doing ippi lut: %d : %s", status,
                ippGetStatusString(status));
            return nullptr;
        };
        const Pixels pixels = PixelsOf(*theSource);
        if (pixels == Pixels::Gray8) {
            const PixStatus status = Lookup(pixels, *theSource, *output, theLookupTable, theLevels, levelCount);
            if (status != PIX_OK)
                return failed(status);
        } else if (pixels == Pixels::Gray16s || pixels == Pixels::Gray16u) {
            Image wide;
            try {
                // A lookup writes samples as wide as those it reads, so 16-bit results go to a
                // temporary image and are then converted to bytes. The temporary takes the
                // source's sign, which must match the conversion chosen below.
                wide.reset(create(w, h, MONOCHROME2_16, theSource->isSigned()));
            } catch (const ExceptionBase&) {
                // Caught here so that the log names the temporary image; the answer is null and
                // the outer Guarded sees no exception.
                Log(QNR_LOG_ERROR, "getLUTAppliedImage: Failed to create a temporary image for Window/Leveling");
                return nullptr;
            }
            PixStatus status = Lookup(pixels, *theSource, *wide, theLookupTable, theLevels, levelCount);
            // The conversion runs after a good lookup alone. If the lookup fails, status keeps its
            // error, so the one test below reports whichever step went wrong.
            if (status == PIX_OK)
                status = pixels == Pixels::Gray16s
                             ? ippiConvert_16s8u_C1R(Samples<std::int16_t>(*wide), wide->getStepBytes(),
                                                     Samples<std::uint8_t>(*output), output->getStepBytes(), {w, h})
                             : ippiConvert_16u8u_C1R(Samples<std::uint16_t>(*wide), wide->getStepBytes(),
                                                     Samples<std::uint8_t>(*output), output->getStepBytes(), {w, h});
            if (status != PIX_OK)
                return failed(status);
        } else {
            // A source of another layout answers the new image, blank.
            set(output.get(), 0);
        }
        return output.release();
    });
}

// ---- Filters and segmentation --------------------------------------------------------------------------

QNImage* QNProcessor::filter(const QNImage* theSource, const int* theKernel, int theKernelWidth, int theKernelHeight,
                             int theAnchorX, int theAnchorY) {
    if (!theSource || !theKernel) {
        Log(QNR_LOG_WARNING, "sharpenImage : Invalid Argument %s == NULL", theSource ? "theKernel" : "theSource");
        return nullptr;
    }
    // The bordered copy reaches kernel / 2 to the left and above and one kernel size beyond: the anchor
    // must lie within the first half of the kernel.
    if (theKernelWidth <= 0 || theKernelHeight <= 0 || theAnchorX < 0 || theAnchorY < 0 ||
        theAnchorX > theKernelWidth / 2 || theAnchorY > theKernelHeight / 2) {
        Log(QNR_LOG_WARNING, "sharpenImage : Invalid Argument kernel %d x %d with anchor (%d, %d)", theKernelWidth,
            theKernelHeight, theAnchorX, theAnchorY);
        return nullptr;
    }
    return Guarded<QNImage*>("sharpenImage : ", "doing IPP operation(ippiFilter)", false, nullptr, [&]() -> QNImage* {
        const int w = theSource->getWidth(), h = theSource->getHeight();
        const int top = theKernelHeight / 2, left = theKernelWidth / 2;
        // Half the kernel, rounded down, lies left of and above the image, and the rest beyond it.
        // A kernel 5 wide on a source 100 wide gives 105 columns: 2 of border, 100 of image and 3
        // of border.
        Image bordered(create(ClampedInt(std::int64_t{w} + theKernelWidth), ClampedInt(std::int64_t{h} + theKernelHeight),
                              theSource->getColorModel(), theSource->isSigned()));
        Check(ReplicateBorder(*theSource, *bordered, top, left), "Error while doing IPP operation(ippiCopyReplicateBorder)",
              "Sharpen");
        Image output(create(w, h, theSource->getColorModel(), theSource->isSigned()));
        const PixSize size = SizeOf(*output), kernel{theKernelWidth, theKernelHeight};
        const PixPoint anchor{theAnchorX, theAnchorY};
        const int from = bordered->getStepBytes(), to = output->getStepBytes();
        PixStatus status = PIX_ERR_BAD_ARG;
        switch (PixelsOf(*theSource)) {
        case Pixels::Gray8:
            // Reading starts at the first real pixel inside the bordered copy, so kernel positions
            // to the left and above fall on the border and not before the buffer. The closing 1 is
            // the divisor: weights that add up to 1 leave flat areas unchanged.
            status = ippiFilter_8u_C1R(SampleAt<std::uint8_t>(*bordered, left, top), from, Samples<std::uint8_t>(*output),
                                       to, size, theKernel, kernel, anchor, 1);
            break;
        case Pixels::Gray16s:
        case Pixels::Gray16u:
            status = ippiFilter_16s_C1R(SampleAt<std::int16_t>(*bordered, left, top), from,
                                        Samples<std::int16_t>(*output), to, size, theKernel, kernel, anchor, 1);
            break;
        case Pixels::Color24:
            status = ippiFilter_8u_C3R(SampleAt<std::uint8_t>(*bordered, left, top), from, Samples<std::uint8_t>(*output),
                                       to, size, theKernel, kernel, anchor, 1);
            break;
        case Pixels::None: break;
        }
        Check(status, "Error while doing IPP operation(ippiFilter)", "Sharpen");
        CopyPixelModule(*theSource, *output);
        return output.release();
    });
}

QNImage* QNProcessor::getCopyReplicateBorderAppliedImage(const QNImage* theSource, int theKernelRows,
                                                         int theKernelCols) {
    if (!KernelArgumentsValid("getCopyReplicateBorderAppliedImage", theSource, theKernelRows, theKernelCols))
        return nullptr;
    return Guarded<QNImage*>(
        "getCopyReplicateBorderAppliedImage: ", "doing IPP operation(ippiCopyReplicateBorder)", false, nullptr,
        [&]() -> QNImage* {
            const Pixels pixels = PixelsOf(*theSource);
            // 16-bit images are refused here although ReplicateBorder can handle them; filter
            // calls it directly and makes its own border.
            if (pixels != Pixels::Gray8 && pixels != Pixels::Color24)
                throw QNException("Unsupported Color Model");
            // The borders are equal on opposite sides. A kernel of 5 rows and 3 columns gives top
            // 2 and left 1, so a 100 x 80 source becomes 102 x 84.
            const int top = theKernelRows / 2, left = theKernelCols / 2;
            Image output(create(ClampedInt(std::int64_t{theSource->getWidth()} + 2 * left),
                                ClampedInt(std::int64_t{theSource->getHeight()} + 2 * top), theSource->getColorModel(),
                                theSource->isSigned()));
            Check(ReplicateBorder(*theSource, *output, top, left),
                  "Error while doing IPP operation(ippiCopyReplicateBorder)", "CopyReplicateBorder");
            CopyPixelModule(*theSource, *output);
            return output.release();
        });
}

QNImage* QNProcessor::getFilterMedianAppliedImage(const QNImage* theSource, int theMaskWidth, int theMaskHeight) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "getFilterMedianAppliedImage: Invalid Argument theSource == NULL");
        return nullptr;
    }
    return Guarded<QNImage*>(
        "getFilterMedianAppliedImage: ", "doing IPP operation(ippiFilterMedian)", true, nullptr, [&]() -> QNImage* {
            if (PixelsOf(*theSource) != Pixels::Gray8)
                throw QNException("Unsupported Color Model");
            // The helper takes rows before columns, so the height goes first. It is also where an
            // even or non-positive mask is refused.
            Image bordered(getCopyReplicateBorderAppliedImage(theSource, theMaskHeight, theMaskWidth));
            // The helper answers null for bad masks and logged failures instead of throwing, hence
            // the test.
            if (!bordered) {
                Log(QNR_LOG_WARNING, "getFilterMedianAppliedImage: Failed to create the border image.");
                return nullptr;
            }
            Image output(create(theSource->getWidth(), theSource->getHeight(), theSource->getColorModel(),
                                theSource->isSigned()));
            const int left = theMaskWidth / 2, top = theMaskHeight / 2;
            // Reading starts at the first real pixel with the anchor at the mask's centre. A 3 x 3
            // mask at (0, 0) therefore uses one row and one column of the border, filled with
            // copies of the edge pixels.
            Check(ippiFilterMedian_8u_C1R(SampleAt<std::uint8_t>(*bordered, left, top), bordered->getStepBytes(),
                                          Samples<std::uint8_t>(*output), output->getStepBytes(), SizeOf(*output),
                                          {theMaskWidth, theMaskHeight}, {left, top}),
                  "Error while doing IPP operation(ippiFilterMedian)", "FilterMedian");
            CopyPixelModule(*theSource, *output);
            return output.release();
        });
}

QNImage* QNProcessor::getDilateAppliedImage(const QNImage* theSource, int theKernelRows, int theKernelCols) {
    if (!KernelArgumentsValid("getDilateAppliedImage", theSource, theKernelRows, theKernelCols))
        return nullptr;
    return Guarded<QNImage*>(
        "getDilateAppliedImage: ", "doing IPP operation(ippiDilateBorderReplicate)", true, nullptr,
        [&]() -> QNImage* {
            if (PixelsOf(*theSource) != Pixels::Gray8)
                throw QNException("Unsupported Color Model");
            // A kernel of ones, its rows packed one after another as the morphology state reads it.
            const std::int64_t kernelBytes = std::int64_t{theKernelRows} * theKernelCols;
            // ippMalloc takes an int, so the 64-bit product is tested before the cast. A kernel
            // that is too large ends in the same null answer as a failed allocation.
            WorkBuffer kernel(kernelBytes <= INT_MAX
                                  ? static_cast<std::uint8_t*>(ippMalloc(static_cast<int>(kernelBytes)))
                                  : nullptr);
            if (!kernel) {
                Log(QNR_LOG_WARNING, "getDilateAppliedImage: Failed to create the aKernel.");
                return nullptr;
            }
            const PixSize kernelSize{theKernelCols, theKernelRows};
            // The row step equals theKernelCols, so no gap lies between rows. With ones
            // throughout, an output pixel is the maximum of the whole rectangle around it, and
            // bright areas grow by half the kernel on each side.
            Check(ippiSet_8u_C1R(1, kernel.get(), theKernelCols, kernelSize), "Error while doing IPP operation(ippiSet)",
                  "Dilate");
            PixMorphState* rawState = nullptr;
            // The state is made for this image's width and this kernel, so it is built anew on
            // each call.
            Check(ippiMorphologyInitAlloc_8u_C1R(theSource->getWidth(), kernel.get(), kernelSize,
                                                 {theKernelCols / 2, theKernelRows / 2}, &rawState),
                  "Error while doing IPP operation(ippiMorphologyInitAlloc)", "Dilate");
            // Declared after the kernel, the state is released before it, since locals are
            // destroyed in reverse order.
            std::unique_ptr<PixMorphState, MorphologyRelease> state(rawState);
            Image output(create(theSource->getWidth(), theSource->getHeight(), theSource->getColorModel(),
                                theSource->isSigned()));
            // The primitive replicates the edge samples itself, so no bordered copy is needed as
            // it is for the median.
            Check(ippiDilateBorderReplicate_8u_C1R(Samples<std::uint8_t>(*theSource), theSource->getStepBytes(),
                                                   Samples<std::uint8_t>(*output), output->getStepBytes(),
                                                   SizeOf(*output), PIX_BORDER_REPLICATE, state.get()),
                  "Error while doing IPP operation(ippiDilateBorderReplicate)", "Dilate");
            CopyPixelModule(*theSource, *output);
            return output.release();
        });
}

QNImage* QNProcessor::getThresholdGTValAppliedImage(const QNImage* theSource, int theThreshold, int theValue) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "getThresholdGTValAppliedImage : Invalid Argument theSource == NULL");
        return nullptr;
    }
    return Guarded<QNImage*>(
        "getThresholdGTValAppliedImage : ", "doing IPP operation(ippiThreshold_GTVal)", false, nullptr,
        [&]() -> QNImage* {
            const Pixels pixels = PixelsOf(*theSource);
            if (pixels == Pixels::Color24 || pixels == Pixels::None)
                throw QNException("Unsupported Color Model");
            Image output(create(theSource->getWidth(), theSource->getHeight(), theSource->getColorModel(),
                                theSource->isSigned()));
            const SampleRange range = RangeOf(pixels);
            // Both numbers are limited before the narrowing casts, which would otherwise wrap 300
            // to 44 in a byte. A threshold above the range becomes the maximum, which no sample
            // exceeds, so the output is a plain copy.
            const int value = std::clamp(theValue, range.minimum, range.maximum);
            const int threshold = std::clamp(theThreshold, range.minimum, range.maximum);
            const PixSize size = SizeOf(*theSource);
            const int from = theSource->getStepBytes(), to = output->getStepBytes();
            PixStatus status = PIX_ERR_BAD_ARG;
            // This tests the threshold as given, not the clamped one. With -1 on 8-bit samples
            // even 0 lies above it and must be replaced; clamped to 0, it would leave those
            // samples alone, because the comparison is strictly greater.
            if (theThreshold < range.minimum) {
                // Every sample lies above such a threshold.
                status = SetRegion(*output, 0, 0, size.width, size.height, value);
            } else if (pixels == Pixels::Gray8) {
                status = ippiThreshold_GTVal_8u_C1R(Samples<std::uint8_t>(*theSource), from,
                                                    Samples<std::uint8_t>(*output), to, size,
                                                    static_cast<std::uint8_t>(threshold), static_cast<std::uint8_t>(value));
            } else if (pixels == Pixels::Gray16s) {
                status = ippiThreshold_GTVal_16s_C1R(Samples<std::int16_t>(*theSource), from,
                                                     Samples<std::int16_t>(*output), to, size,
                                                     static_cast<std::int16_t>(threshold), static_cast<std::int16_t>(value));
            } else {
                status = ippiThreshold_GTVal_16u_C1R(Samples<std::uint16_t>(*theSource), from,
                                                     Samples<std::uint16_t>(*output), to, size,
                                                     static_cast<std::uint16_t>(threshold),
                                                     static_cast<std::uint16_t>(value));
            }
            Check(status, "Error while doing IPP operation(ippiThreshold_GTVal)", "ThresholdGTVal");
            CopyPixelModule(*theSource, *output);
            return output.release();
        });
}

QNImage* QNProcessor::getThresholdGTValLTValAppliedImage(const QNImage* theSource, int theLowerThreshold,
                                                         int theLowerValue, int theUpperThreshold, int theUpperValue) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "getThresholdGTValLTValAppliedImage : Invalid Argument theSource == NULL");
        return nullptr;
    }
    return Guarded<QNImage*>(
        "getThresholdGTValLTValAppliedImage : ", "doing IPP operation(ippiThreshold_LTValGTVal)", false, nullptr,
        [&]() -> QNImage* {
            if (PixelsOf(*theSource) != Pixels::Gray8)
                throw QNException("Unsupported Color Model");
            Image output(create(theSource->getWidth(), theSource->getHeight(), theSource->getColorModel(),
                                theSource->isSigned()));
            auto byte = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); };
            // Samples below the lower threshold take the lower value, those above the upper
            // threshold the upper value, and the rest stay, both thresholds included. With 50 to 0
            // and 200 to 255, 49 becomes 0, 50 and 200 stay, and 201 becomes 255.
            Check(ippiThreshold_LTValGTVal_8u_C1R(Samples<std::uint8_t>(*theSource), theSource->getStepBytes(),
                                                  Samples<std::uint8_t>(*output), output->getStepBytes(),
                                                  SizeOf(*output), byte(theLowerThreshold), byte(theLowerValue),
                                                  byte(theUpperThreshold), byte(theUpperValue)),
                  "Error while doing IPP operation(ippiThreshold_LTValGTVal)", "ThresholdLTValGTVal");
            CopyPixelModule(*theSource, *output);
            return output.release();
        });
}

int QNProcessor::getOtsuThreshold(const QNImage* theSource) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "getOtsuThreshold : Invalid Argument theSource == NULL");
        return 0;
    }
    // Failures are thrown, while a null source gives 0, which could also be a real threshold. A
    // caller that must tell them apart tests the source first.
    return Guarded<int>("getOtsuThreshold : ", "doing IPP operation(ippiComputeThreshold_Otsu)", true, 0, [&]() {
        if (PixelsOf(*theSource) != Pixels::Gray8)
            throw QNException("Unsupported Color Model");
        std::uint8_t threshold = 255;
        // Otsu's method derives from the histogram the grey level that best separates dark from
        // bright pixels, so the caller supplies no parameter.
        Check(ippiComputeThreshold_Otsu_8u_C1R(Samples<std::uint8_t>(*theSource), theSource->getStepBytes(),
                                               SizeOf(*theSource), &threshold),
              "Error while doing IPP operation(ippiComputeThreshold_Otsu)", "OtsuThreshold");
        return static_cast<int>(threshold);
    });
}

bool QNProcessor::applyLabelMarkers(QNImage* theImage, int theMinLabel, int theMaxLabel, int& theLabelCount) {
    if (!theImage) {
        Log(QNR_LOG_WARNING, "applyLabelMarkers: Invalid Argument theImage == NULL");
        return false;
    }
    // Label 0 has to stay free for the background; getROIContourLabel begins its search at 1 for
    // the same reason.
    if (theMinLabel <= 0) {
        Log(QNR_LOG_WARNING, "applyLabelMarkers: Invalid Argument theMinLabel <= 0");
        return false;
    }
    if (theMaxLabel >= 255) {
        Log(QNR_LOG_WARNING, "applyLabelMarkers: Invalid Argument theMaxLabel >= 255");
        return false;
    }
    return Guarded<bool>("applyLabelMarkers: ", "doing IPP operation(ippiLabelMarkers)", false, false, [&]() {
        if (PixelsOf(*theImage) != Pixels::Gray8)
            throw QNException("Unsupported Color Model");
        // The scratch size depends on the image size, so it is asked for on each call.
        int bufferSize = 0;
        Check(ippiLabelMarkersGetBufferSize_8u_C1R(SizeOf(*theImage), &bufferSize),
              "Error while doing IPP operation(ippiLabelMarkersGetBufferSize)", "LabelMarkers");
        WorkBuffer buffer(static_cast<std::uint8_t*>(ippMalloc(bufferSize)));
        if (!buffer)
            Raise("Error while doing IPP operation(ippMalloc)", "LabelMarkers");
        // A local count keeps theLabelCount unchanged when labelling fails.
        int count = 0;
        // Labelling works in place: the mask's samples are replaced by label numbers, so a caller
        // that still needs the mask clones it first. PIX_NORM_INF joins pixels that touch at a
        // corner as well as along a side.
        Check(ippiLabelMarkers_8u_C1IR(Samples<std::uint8_t>(*theImage), theImage->getStepBytes(), SizeOf(*theImage),
                                       theMinLabel, theMaxLabel, PIX_NORM_INF, &count, buffer.get()),
              "Error while doing IPP operation(ippiLabelMarkers)", "LabelMarkers");
        theLabelCount = count;
        return true;
    });
}

int QNProcessor::getROIContourLabel(const QNImage* theLabelledImage, int theLabelCount) {
    if (!theLabelledImage) {
        Log(QNR_LOG_WARNING, "getROIContourLabel : Invalid Argument theLabelledImage == NULL");
        return 0;
    }
    return Guarded<int>("getROIContourLabel : ", "counting the labels", false, 0, [&]() {
        // The loops below read the buffer directly, with no primitive to report a null pointer, so
        // it is tested here.
        if (PixelsOf(*theLabelledImage) != Pixels::Gray8 || !theLabelledImage->getData())
            throw QNException("Unsupported Color Model");
        // One pass counts every label at once; the answer is the one a count per label in range would give.
        std::array<std::int64_t, 256> counts{};
        for (int y = 0; y < theLabelledImage->getHeight(); ++y) {
            // The row start comes from the step, so padding at the row ends is not counted as
            // samples.
            const std::uint8_t* samples = SampleAt<std::uint8_t>(*theLabelledImage, 0, y);
            for (int x = 0; x < theLabelledImage->getWidth(); ++x)
                ++counts[samples[x]];
        }
        int best = 0;
        std::int64_t bestCount = 0;
        // Labels are taken to run from 1 to theLabelCount, and the limit of 255 keeps the index
        // inside the array. The strict comparison lets the lowest label win a tie: with counts
        // 500, 900 and 900 the answer is 2. With no labelled pixel it stays 0.
        for (int label = 1; label <= std::min(theLabelCount, 255); ++label) {
            if (counts[static_cast<std::size_t>(label)] > bestCount) {
                best = label;
                bestCount = counts[static_cast<std::size_t>(label)];
            }
        }
        return best;
    });
}

bool QNProcessor::hasSufficientMemoryForTissueDetection(const QNImage* theSource) {
    if (!theSource) {
        Log(QNR_LOG_WARNING, "hasSufficientMemoryForTissueDetection: Invalid Argument theSource == NULL");
        return false;
    }
    int bufferSize = 0;
    const PixStatus status = ippiLabelMarkersGetBufferSize_8u_C1R(SizeOf(*theSource), &bufferSize);
    // A trial allocation of the scratch buffer that applyLabelMarkers needs for an image of this
    // size. It is freed on return, so true says that the memory was there at this moment and
    // reserves nothing.
    WorkBuffer buffer(status == PIX_OK ? static_cast<std::uint8_t*>(ippMalloc(bufferSize)) : nullptr);
    if (!buffer) {
        // Reached when the size query fails as well as when the allocation does; the size logged
        // is whatever the query left in bufferSize, 0 if it wrote nothing.
        Log(QNR_LOG_INFO, "hasSufficientMemoryForTissueDetection: Required Buffer Size: %d", bufferSize);
        return false;
    }
    return true;
}
