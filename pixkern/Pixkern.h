#pragma once

// libPixkern.so: the imaging primitives the renderer calls, under the names the renderer uses for them.
//
// Conventions shared by every primitive
// -------------------------------------
// - An image plane is a data pointer, a row step in bytes and a region size. The pointer addresses the
//   region's top-left sample; row y starts step * y bytes after it. A row of the region holds
//   width * channels samples; three-channel samples are interleaved (c0 c1 c2 c0 c1 c2 ...).
// - Suffixes name the sample type and layout: 8u unsigned 8-bit, 16u unsigned 16-bit, 16s signed 16-bit
//   (two's complement), C1 one channel, C3 three interleaved channels, R a region, I in place (source
//   and destination are the same plane), M masked.
// - Every primitive checks its arguments before touching a sample and answers a status instead:
//   a null pointer PIX_ERR_NULL_PTR, a width or height of 0 or below PIX_ERR_SIZE, a row step that is not
//   positive or is smaller than the region's row PIX_ERR_STEP, a plane that would span more than
//   PIX_MAX_ALLOC_BYTES (no image can be larger) PIX_ERR_SIZE, a 16-bit plane whose pointer or step is
//   not a multiple of 2 PIX_ERR_ALIGN, a region that leaves an image whose size the primitive is told
//   PIX_ERR_ROI. What a primitive cannot know (how far a caller's buffer really reaches) is the caller's
//   promise, stated at the primitive.
// - Source and destination of a non-in-place primitive do not overlap, except where a primitive says so.
// - Nothing here keeps state between calls (except the explicit dilation state). Passes over millions of
//   pixels may cut the rows into bands worked on threads of their own (Bands.h); a call returns only when
//   every band is done, so callers see one synchronous call.
// - Results that do not fit the destination type saturate to its range. Where a result is rounded, halves
//   round upward: floor(v + 0.5).

#include "pixkern/PixkernApi.h"

#include <cstdint>

extern "C" {

// ---------------------------------------------------------------------------------------------------
// Types and status codes
// ---------------------------------------------------------------------------------------------------

struct PixSize {
    int width;
    int height;
};

struct PixPoint {
    int x;
    int y;
};

struct PixRect {
    int x;
    int y;
    int width;
    int height;
};

// 0 is success; every other status is a failure that changed nothing in the destination.
typedef int PixStatus;

enum PixStatusCode : int {
    PIX_OK = 0,
    PIX_ERR_NULL_PTR = -1,      // a required pointer is null
    PIX_ERR_SIZE = -2,          // a width or height of 0 or below, or a size whose byte count is too large
    PIX_ERR_STEP = -3,          // a row step that is not positive or smaller than the row it must hold
    PIX_ERR_ALIGN = -4,         // a 16-bit plane whose pointer or row step is odd
    PIX_ERR_ROI = -5,           // a region that leaves its image, or a destination smaller than required
    PIX_ERR_MEM_ALLOC = -6,     // working memory could not be had
    PIX_ERR_INTERPOLATION = -7, // an interpolation code the primitive does not support
    PIX_ERR_FACTOR = -8,        // a resize factor that is not a finite number above 0
    PIX_ERR_BAD_ARG = -9,       // a shift or centre that is not finite
    PIX_ERR_ANGLE = -10,        // a rotation other than an exact quarter, half or three-quarter turn
    PIX_ERR_AXIS = -11,         // an unknown mirror axis
    PIX_ERR_CHANNEL_ORDER = -12,// a channel index outside 0 to 2
    PIX_ERR_LUT_LEVELS = -13,   // fewer than 2 levels, or levels that decrease
    PIX_ERR_DIVISOR = -14,      // a filter divisor of 0
    PIX_ERR_MASK = -15,         // a mask or kernel size of 0 or below, an anchor outside it, an empty mask
    PIX_ERR_BORDER = -16,       // an unknown border type
    PIX_ERR_THRESHOLD = -17,    // a lower threshold or bound above the upper one
    PIX_ERR_LABEL = -18,        // labels outside 1 <= smallest <= largest <= 254
    PIX_ERR_NORM = -19,         // an unknown connectivity norm
};

// The text of a status, for log lines ("Null pointer", ...). An unknown code answers "Unknown status".
// The text is static and never null.
PIXKERN_API const char* ippGetStatusString(PixStatus status);

// ---------------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------------

// The largest block the allocators hand out, in bytes: every byte of an image is then reachable with
// int row steps and row counts.
inline constexpr int64_t PIX_MAX_ALLOC_BYTES = 0x7FFFFFFF;

// Image allocation. The row step (written to *pStepBytes) is width * bytes per pixel rounded up to a
// multiple of 32 bytes; the first row starts on a 64-byte boundary. A width or height of 0 or below,
// a null pStepBytes, or a block (step * height) above PIX_MAX_ALLOC_BYTES answers null and leaves
// *pStepBytes alone (sizes are computed in 64 bits, so no product wraps). Released with ippiFree.
PIXKERN_API uint8_t* ippiMalloc_8u_C1(int width, int height, int* pStepBytes);
PIXKERN_API uint16_t* ippiMalloc_16u_C1(int width, int height, int* pStepBytes);
PIXKERN_API int16_t* ippiMalloc_16s_C1(int width, int height, int* pStepBytes);
PIXKERN_API uint8_t* ippiMalloc_8u_C3(int width, int height, int* pStepBytes);
// Releases an image from the image allocators; null is ignored.
PIXKERN_API void ippiFree(void* ptr);

// Work buffers: length bytes on a 64-byte boundary; a length of 0 or below answers null. Released
// with ippFree; null is ignored.
PIXKERN_API void* ippMalloc(int length);
PIXKERN_API void ippFree(void* ptr);

// Both kinds of block are one heap: ippiFree and ippFree release either. A block's content is undefined
// when handed out. Blocks of 1 MiB and more are kept when released, in a locked cache of at most 8
// blocks, 256 MiB and 30 seconds, and handed out again for a request of at least four fifths of their
// size: images made at every render then reuse memory the process has already touched instead of
// faulting in fresh pages. New blocks of 4 MiB and more are asked for with transparent huge pages.

// ---------------------------------------------------------------------------------------------------
// Copy, set, channels, conversion, borders
// ---------------------------------------------------------------------------------------------------

// Row-wise copy of the region between planes of different row steps. The 16s copy copies 16-bit
// samples bit for bit, so it serves signed and unsigned images alike.
PIXKERN_API PixStatus ippiCopy_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                      PixSize roiSize);
PIXKERN_API PixStatus ippiCopy_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                       PixSize roiSize);
PIXKERN_API PixStatus ippiCopy_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                      PixSize roiSize);

// Masked copy: dst(x, y) = src(x, y) where mask(x, y) != 0; other destination samples keep their value.
// The mask is an 8-bit plane of the region's size with its own row step.
PIXKERN_API PixStatus ippiCopy_8u_C1MR(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                       PixSize roiSize, const uint8_t* pMask, int maskStep);
PIXKERN_API PixStatus ippiCopy_16s_C1MR(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                        PixSize roiSize, const uint8_t* pMask, int maskStep);

// Fills the region with a value; the C3 form writes value[0], value[1], value[2] into every pixel.
PIXKERN_API PixStatus ippiSet_8u_C1R(uint8_t value, uint8_t* pDst, int dstStep, PixSize roiSize);
PIXKERN_API PixStatus ippiSet_16s_C1R(int16_t value, int16_t* pDst, int dstStep, PixSize roiSize);
PIXKERN_API PixStatus ippiSet_8u_C3R(const uint8_t value[3], uint8_t* pDst, int dstStep, PixSize roiSize);

// In place: channel c of every pixel becomes the old channel dstOrder[c]; {2, 1, 0} exchanges the
// first and third channels (RGB <-> BGR). Indices outside 0 to 2 answer PIX_ERR_CHANNEL_ORDER.
PIXKERN_API PixStatus ippiSwapChannels_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, PixSize roiSize,
                                               const int dstOrder[3]);

// Saturating conversion to 8 bits: values below 0 become 0, values above 255 become 255.
PIXKERN_API PixStatus ippiConvert_16u8u_C1R(const uint16_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            PixSize roiSize);
PIXKERN_API PixStatus ippiConvert_16s8u_C1R(const int16_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            PixSize roiSize);

// Copies the source region into a larger destination region with its top-left corner at
// (leftBorderWidth, topBorderHeight) and fills every border from the nearest edge sample:
// dst(x, y) = src(clamp(x - left, 0, srcW - 1), clamp(y - top, 0, srcH - 1)) for the whole destination
// region (corners take the corner sample). The destination must hold the source and both borders:
// dstW >= srcW + left and dstH >= srcH + top (else PIX_ERR_ROI); negative borders answer PIX_ERR_SIZE.
// The right and bottom borders are whatever the destination has beyond.
PIXKERN_API PixStatus ippiCopyReplicateBorder_8u_C1R(const uint8_t* pSrc, int srcStep, PixSize srcRoiSize,
                                                     uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                                                     int topBorderHeight, int leftBorderWidth);
PIXKERN_API PixStatus ippiCopyReplicateBorder_16s_C1R(const int16_t* pSrc, int srcStep, PixSize srcRoiSize,
                                                      int16_t* pDst, int dstStep, PixSize dstRoiSize,
                                                      int topBorderHeight, int leftBorderWidth);
PIXKERN_API PixStatus ippiCopyReplicateBorder_8u_C3R(const uint8_t* pSrc, int srcStep, PixSize srcRoiSize,
                                                     uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                                                     int topBorderHeight, int leftBorderWidth);

// ---------------------------------------------------------------------------------------------------
// Mirror and rotation
// ---------------------------------------------------------------------------------------------------

// Mirror axes, numbered as the renderer's flip kinds.
enum PixAxis : int {
    PIX_AXIS_HORIZONTAL = 1, // about the horizontal axis: rows exchanged, dst(x, y) = src(x, h-1-y)
    PIX_AXIS_VERTICAL = 2,   // about the vertical axis: columns exchanged, dst(x, y) = src(w-1-x, y)
    PIX_AXIS_BOTH = 3,       // both: dst(x, y) = src(w-1-x, h-1-y)
};

// Mirrors the region in place. Other axis values answer PIX_ERR_AXIS.
PIXKERN_API PixStatus ippiMirror_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, PixSize roiSize, int flip);
PIXKERN_API PixStatus ippiMirror_16u_C1IR(uint16_t* pSrcDst, int srcDstStep, PixSize roiSize, int flip);
PIXKERN_API PixStatus ippiMirror_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, PixSize roiSize, int flip);

// Exact rotation by a multiple of 90 degrees. A source pixel (x, y) moves to
//     x' = x cos(a) + y sin(a) + xShift,   y' = -x sin(a) + y cos(a) + yShift
// (a in degrees, y growing downward). With a w by h source:
//     angle 270, shift (h-1, 0):    a clockwise quarter turn,    out(x', y') = in(y', h-1-x'), h wide, w high;
//     angle 180, shift (w-1, h-1):  a half turn,                 out(x, y) = in(w-1-x, h-1-y);
//     angle 90,  shift (0, w-1):    a counter-clockwise quarter, out(x', y') = in(w-1-y', x'), h wide, w high.
// Any angle that is a multiple of 90 (negative and above 360 too) is accepted; any other angle, or a
// shift that is not a whole number, answers PIX_ERR_ANGLE (there is nothing to interpolate, so the
// interpolation argument is accepted and ignored). Source pixels come only from srcRoi (a rectangle in
// source image coordinates that must lie inside srcSize, else PIX_ERR_ROI); destination coordinates are
// relative to pDst and only pixels inside dstRoi (x, y >= 0) are written. Destination pixels onto which
// no pixel of srcRoi moves keep their value.
PIXKERN_API PixStatus ippiRotate_8u_C1R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                        uint8_t* pDst, int dstStep, PixRect dstRoi, double angle,
                                        double xShift, double yShift, int interpolation);
PIXKERN_API PixStatus ippiRotate_16u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                         uint16_t* pDst, int dstStep, PixRect dstRoi, double angle,
                                         double xShift, double yShift, int interpolation);
PIXKERN_API PixStatus ippiRotate_8u_C3R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                        uint8_t* pDst, int dstStep, PixRect dstRoi, double angle,
                                        double xShift, double yShift, int interpolation);

// ---------------------------------------------------------------------------------------------------
// Resize
// ---------------------------------------------------------------------------------------------------

// Interpolation codes, as the viewer sends them. Any other code answers PIX_ERR_INTERPOLATION and
// writes nothing (the renderer logs the status and goes on with the image unzoomed).
enum PixInterpolation : int {
    PIX_INTER_NN = 1,     // nearest: the source pixel whose cell holds the mapped point
    PIX_INTER_LINEAR = 2, // bilinear between the four nearest samples
    PIX_INTER_CUBIC = 4,  // bicubic convolution (Keys, a = -0.5) over the 4 x 4 nearest samples
    PIX_INTER_SUPER = 8,  // super-sampling: the exact area average of the source under the pixel
};

// Common to both resizes:
// - The source is srcRoi, a rectangle in source image coordinates that must lie inside srcSize
//   (PIX_ERR_ROI otherwise). It covers the cells [rx, rx + rw) x [ry, ry + rh): sample (i, j) owns the
//   cell [i, i+1) x [j, j+1). Samples outside srcRoi are never read.
// - A destination pixel is written only when its mapped point (below) lies inside that footprint;
//   every other destination pixel keeps its value (callers pre-fill the background).
// - Edge clamping: where an interpolation needs samples beyond the footprint (the right-hand neighbour
//   of the last column, cubic taps, area beyond an edge), the nearest edge sample stands in for them.
// - Linear, cubic and super-sampled values are computed in double precision, rounded (floor(v + 0.5))
//   and saturated to the sample type. Super-sampling weighs every source cell by the exact area it
//   shares with the pixel's footprint (fractional coverage at both ends) and divides by that footprint's
//   area, so 1/2 and 1/4 on an aligned grid give the rounded block average. It is defined for every
//   factor; above 1 it blends the one or two cells under the pixel.
// - Factors must be finite numbers from 1e-9 to 1e9 (PIX_ERR_FACTOR); centres and shifts finite
//   (PIX_ERR_BAD_ARG).
// - Mapped points within 1e-7 of a whole number are taken as that number, so that rounding in the
//   mapping never moves an exact grid point into the neighbouring cell.
// - Super-sampling also takes memory of its own for one row of column sums as wide as the source part
//   it reads (PIX_ERR_MEM_ALLOC when it cannot be had).

// Zoom about a centre, on an integer grid (no half-pixel shift). Destination pixel (X, Y) of the
// destination region (pDst is its top-left pixel) maps to the source point
//     u = (X - W/2) / xFactor + xCenter,   v = (Y - H/2) / yFactor + yCenter
// with W/2 and H/2 the exact halves of the region size (2.5 for a width of 5). That point is where
// the sample lies: nearest takes sample (floor(u), floor(v)), linear and cubic interpolate the samples at
// the integer points around (u, v), and super-sampling averages the source area
// [u(X), u(X+1)) x [v(Y), v(Y+1)). The pixel is written when rx <= u < rx + rw and ry <= v < ry + rh.
// So source point (0, 0) lands on destination (W/2 - s * xCenter, H/2 - s * yCenter): a caller that
// wants it at (x, H - h * s - y) passes xCenter = (W/2 - x) / s and yCenter = h - (H/2 - y) / s, and an
// image zoomed by s covers exactly the w * s by h * s pixels from there. (A caller that computes W/2 in
// integers moves an odd-sized output by half a pixel.) Working memory is taken and
// released inside (PIX_ERR_MEM_ALLOC when it cannot be had).
PIXKERN_API PixStatus ippiResizeCenter_8u_C1R(const uint8_t* pSrc, PixSize srcSize, int srcStep,
                                              PixRect srcRoi, uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                                              double xFactor, double yFactor, double xCenter, double yCenter,
                                              int interpolation);
PIXKERN_API PixStatus ippiResizeCenter_16u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep,
                                               PixRect srcRoi, uint16_t* pDst, int dstStep, PixSize dstRoiSize,
                                               double xFactor, double yFactor, double xCenter, double yCenter,
                                               int interpolation);
PIXKERN_API PixStatus ippiResizeCenter_8u_C3R(const uint8_t* pSrc, PixSize srcSize, int srcStep,
                                              PixRect srcRoi, uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                                              double xFactor, double yFactor, double xCenter, double yCenter,
                                              int interpolation);
// The zoom of ippiResizeCenter_8u_C1R over the display bytes a palette gives a 16-bit image (as
// ippiLUTPalette_16u8u_C1R with the same table and bits would make them), without making that display
// image: each source row is looked up as the zoom first reads it. The same bytes as the two passes.
PIXKERN_API PixStatus pixResizeCenterPalette_16u8u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep,
                                                       PixRect srcRoi, const uint8_t* pTable, int nBitSize,
                                                       uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                                                       double xFactor, double yFactor, double xCenter,
                                                       double yCenter, int interpolation);

// Resize with the square-pixel model: pixel i covers [i, i+1) in both images, and a destination
// coordinate is d = factor * s + shift of the source coordinate s. Destination pixel (X, Y) (relative to
// pDst, written only inside dstRoi) is sampled at its centre: the source point
//     cx = (X + 0.5 - xShift) / xFactor,   cy = (Y + 0.5 - yShift) / yFactor.
// It is written when rx <= cx < rx + rw and ry <= cy < ry + rh. Nearest takes the sample whose cell holds
// (cx, cy); linear and cubic interpolate between sample centres (sample i at i + 0.5); super-sampling
// averages the source area under the pixel, [(X - xShift) / xFactor, (X + 1 - xShift) / xFactor) by the
// same in y. pBuffer is the caller's work buffer of at least the size that
// ippiResizeSqrPixelGetBufSize answers for a size no smaller than dstRoi's and the same channel count
// and interpolation (its size cannot be checked here).
PIXKERN_API PixStatus ippiResizeSqrPixel_8u_C1R(const uint8_t* pSrc, PixSize srcSize, int srcStep,
                                                PixRect srcRoi, uint8_t* pDst, int dstStep, PixRect dstRoi,
                                                double xFactor, double yFactor, double xShift, double yShift,
                                                int interpolation, uint8_t* pBuffer);
PIXKERN_API PixStatus ippiResizeSqrPixel_16u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep,
                                                 PixRect srcRoi, uint16_t* pDst, int dstStep, PixRect dstRoi,
                                                 double xFactor, double yFactor, double xShift, double yShift,
                                                 int interpolation, uint8_t* pBuffer);
PIXKERN_API PixStatus ippiResizeSqrPixel_16s_C1R(const int16_t* pSrc, PixSize srcSize, int srcStep,
                                                 PixRect srcRoi, int16_t* pDst, int dstStep, PixRect dstRoi,
                                                 double xFactor, double yFactor, double xShift, double yShift,
                                                 int interpolation, uint8_t* pBuffer);
PIXKERN_API PixStatus ippiResizeSqrPixel_8u_C3R(const uint8_t* pSrc, PixSize srcSize, int srcStep,
                                                PixRect srcRoi, uint8_t* pDst, int dstStep, PixRect dstRoi,
                                                double xFactor, double yFactor, double xShift, double yShift,
                                                int interpolation, uint8_t* pBuffer);
// The work-buffer size in bytes for a destination of dstSize with nChannel (1 or 3) channels.
// PIX_ERR_SIZE for a size of 0 or below or a buffer above PIX_MAX_ALLOC_BYTES, PIX_ERR_BAD_ARG for
// another channel count, PIX_ERR_INTERPOLATION for an unknown code.
PIXKERN_API PixStatus ippiResizeSqrPixelGetBufSize(PixSize dstSize, int nChannel, int interpolation,
                                                   int* pBufferSize);

// ---------------------------------------------------------------------------------------------------
// Table lookup
// ---------------------------------------------------------------------------------------------------

// Level-table lookup: a sample v with pLevels[k] <= v < pLevels[k+1] becomes pValues[k]
// (k = 0 .. nLevels-2, nLevels-1 values); a sample below pLevels[0] or at or above pLevels[nLevels-1]
// passes through unchanged. The output has the source's type; a value outside it saturates. Levels
// must not decrease (equal neighbours make an empty interval) and nLevels must be at least 2, else
// PIX_ERR_LUT_LEVELS. Levels outside the sample type's range are allowed. The C3 form looks each
// channel up in its own table (pass the same table three times for one table). In place
// (pSrc == pDst with equal steps) is allowed.
PIXKERN_API PixStatus ippiLUT_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                     PixSize roiSize, const int32_t* pValues, const int32_t* pLevels,
                                     int nLevels);
PIXKERN_API PixStatus ippiLUT_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                      PixSize roiSize, const int32_t* pValues, const int32_t* pLevels,
                                      int nLevels);
PIXKERN_API PixStatus ippiLUT_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                      PixSize roiSize, const int32_t* pValues, const int32_t* pLevels,
                                      int nLevels);
PIXKERN_API PixStatus ippiLUT_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                     PixSize roiSize, const int32_t* const pValues[3],
                                     const int32_t* const pLevels[3], const int nLevels[3]);

// Palette lookup into 8 bits: each destination byte is pTable[sample & (2^nBitSize - 1)], the sample taken
// as its unsigned bit pattern (a signed 16-bit sample -1 indexes entry 65535 with nBitSize 16). pTable holds
// 2^nBitSize entries; nBitSize is 1 to 8 for 8-bit sources and 1 to 16 for 16-bit ones, else PIX_ERR_SIZE.
// One pass over the image: the renderer's display tables map stored values straight to display bytes.
PIXKERN_API PixStatus ippiLUTPalette_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            PixSize roiSize, const uint8_t* pTable, int nBitSize);
PIXKERN_API PixStatus ippiLUTPalette_16u8u_C1R(const uint16_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                               PixSize roiSize, const uint8_t* pTable, int nBitSize);

// ---------------------------------------------------------------------------------------------------
// Filters and morphology (sources pre-bordered by the caller)
// ---------------------------------------------------------------------------------------------------
// For the filter and the median, pSrc addresses the source sample under destination (0, 0); the source
// must reach anchor.x columns to the left and anchor.y rows above it and (size - 1 - anchor) beyond the
// region's right and bottom ends (ippiCopyReplicateBorder makes such an image). The source's row step
// must cover a bordered row (PIX_ERR_STEP otherwise); the reach itself is the caller's promise.

// Integer-kernel filter: dst(x, y) = sum over j < kh, i < kw of
//     pKernel[j * kw + i] * src(x + i - anchor.x, y + j - anchor.y),
// divided by divisor (rounded to nearest, halves away from 0) and saturated to the sample type. The
// kernel is not mirrored (a correlation; for the symmetric sharpening kernels it is the convolution).
// Sums are exact (64-bit where 32 bits could overflow; a kernel whose absolute sum times the largest
// sample passes 2^62 answers PIX_ERR_MASK, as do a kernel size of 0 or below and an anchor outside the
// kernel). C3 filters each channel on its own.
PIXKERN_API PixStatus ippiFilter_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                        PixSize dstRoiSize, const int32_t* pKernel, PixSize kernelSize,
                                        PixPoint anchor, int divisor);
PIXKERN_API PixStatus ippiFilter_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                         PixSize dstRoiSize, const int32_t* pKernel, PixSize kernelSize,
                                         PixPoint anchor, int divisor);
PIXKERN_API PixStatus ippiFilter_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                        PixSize dstRoiSize, const int32_t* pKernel, PixSize kernelSize,
                                        PixPoint anchor, int divisor);

// Exact median over the mask's mw * mh samples (at most 2^31 - 1 of them, else PIX_ERR_MASK) src(x + i - anchor.x, y + j - anchor.y): the value of
// rank (mw * mh - 1) / 2 counted from 0 in ascending order (the 41st of 81 for 9 x 9; the lower median
// for an even count). Cost per pixel does not depend on the mask size (column histograms).
PIXKERN_API PixStatus ippiFilterMedian_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              PixSize dstRoiSize, PixSize maskSize, PixPoint anchor);

// Dilation state: made for a mask and the widest region it will serve.
struct PixMorphState;

// Border types of the dilation.
enum PixBorderType : int {
    PIX_BORDER_REPLICATE = 1, // samples beyond the region are the nearest edge sample of the region
};

// Makes a dilation state for regions up to roiWidth wide. Mask elements that are not 0 belong to the
// structuring element; the anchor is the mask element placed on the output pixel (0 <= anchor < mask
// size), and a mask without any non-zero element answers PIX_ERR_MASK. *ppState is null on failure.
PIXKERN_API PixStatus ippiMorphologyInitAlloc_8u_C1R(int roiWidth, const uint8_t* pMask, PixSize maskSize,
                                                     PixPoint anchor, PixMorphState** ppState);
// Dilation with a replicated border: dst(x, y) = the maximum over the non-zero mask elements (i, j) of
// src(clamp(x + i - anchor.x, 0, W-1), clamp(y + j - anchor.y, 0, H-1)) (the mask is not mirrored).
// Only the region's own samples are read, whatever lies around it. When the non-zero elements fill their
// bounding rectangle (a rectangular mask), the cost per pixel does not depend on the mask size (running
// maxima, van Herk / Gil-Werman); other masks take the maximum over their elements directly. A region
// wider than the state was made for answers PIX_ERR_SIZE; a border type other than
// PIX_BORDER_REPLICATE PIX_ERR_BORDER. A state serves one call at a time (it holds the working rows).
PIXKERN_API PixStatus ippiDilateBorderReplicate_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst,
                                                       int dstStep, PixSize roiSize, int borderType,
                                                       PixMorphState* pState);
// Releases a dilation state; null is ignored.
PIXKERN_API PixStatus ippiMorphologyFree(PixMorphState* pState);

// ---------------------------------------------------------------------------------------------------
// Thresholds, Otsu, marker labelling, counting
// ---------------------------------------------------------------------------------------------------

// dst = value where src > threshold, else src.
PIXKERN_API PixStatus ippiThreshold_GTVal_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                 PixSize roiSize, uint8_t threshold, uint8_t value);
PIXKERN_API PixStatus ippiThreshold_GTVal_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst,
                                                  int dstStep, PixSize roiSize, uint16_t threshold,
                                                  uint16_t value);
PIXKERN_API PixStatus ippiThreshold_GTVal_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst,
                                                  int dstStep, PixSize roiSize, int16_t threshold,
                                                  int16_t value);
// dst = valueLT where src < thresholdLT, valueGT where src > thresholdGT, else src.
// thresholdLT above thresholdGT answers PIX_ERR_THRESHOLD.
PIXKERN_API PixStatus ippiThreshold_LTValGTVal_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst,
                                                      int dstStep, PixSize roiSize, uint8_t thresholdLT,
                                                      uint8_t valueLT, uint8_t thresholdGT, uint8_t valueGT);

// Otsu's threshold over the 256-bin histogram of the region: for every t from 0 to 255, class 0 holds the
// values 0..t and class 1 the values t+1..255; the answer is the t with the largest between-class
// variance w0 * w1 * (m0 - m1)^2 (a class without pixels gives 0), the first such t on ties (compared
// exactly, in integer arithmetic). A region of one value therefore answers 0. A region of more than
// 2^31 - 1 samples answers PIX_ERR_SIZE.
PIXKERN_API PixStatus ippiComputeThreshold_Otsu_8u_C1R(const uint8_t* pSrc, int srcStep, PixSize roiSize,
                                                       uint8_t* pThreshold);

// Connectivity norms of the marker labelling.
enum PixNorm : int {
    PIX_NORM_INF = 0, // infinity norm: 8-connected
    PIX_NORM_L1 = 1,  // L1 norm: 4-connected
};

// The work-buffer size in bytes that ippiLabelMarkers_8u_C1IR needs for a region of roiSize
// (PIX_ERR_SIZE for a size of 0 or below or a buffer above PIX_MAX_ALLOC_BYTES).
PIXKERN_API PixStatus ippiLabelMarkersGetBufferSize_8u_C1R(PixSize roiSize, int* pBufSize);
// Labels connected markers in place: every non-zero pixel is a marker; markers connected under the norm
// form a component. Components are numbered in the raster order of their first pixel (top row first,
// left to right) with minLabel, minLabel + 1, ... maxLabel; when there are more components than labels,
// every further component also gets maxLabel (they share the last label). Zero pixels stay 0.
// *pNumber receives the number of labels used, min(components, maxLabel - minLabel + 1): with minLabel 1
// the labels in the image are exactly 1 .. *pNumber. Labels must satisfy 1 <= minLabel <= maxLabel <= 254
// (PIX_ERR_LABEL); pBuffer holds at least the size ippiLabelMarkersGetBufferSize_8u_C1R answers for
// roiSize (its size cannot be checked here).
PIXKERN_API PixStatus ippiLabelMarkers_8u_C1IR(uint8_t* pMarker, int markerStep, PixSize roiSize, int minLabel,
                                               int maxLabel, int norm, int* pNumber, uint8_t* pBuffer);

// Counts the samples with lowerBound <= v <= upperBound; lowerBound above upperBound answers
// PIX_ERR_THRESHOLD, a region of more than 2^31 - 1 samples PIX_ERR_SIZE.
PIXKERN_API PixStatus ippiCountInRange_8u_C1R(const uint8_t* pSrc, int srcStep, PixSize roiSize, int* pCounts,
                                              uint8_t lowerBound, uint8_t upperBound);

} // extern "C"
