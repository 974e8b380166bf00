#pragma once

#include <cstdint>

#include "rastro/image/QNImage.h"

class DICOMDataObject;
class QNLUTData;
class QNPresentationState;

// The renderer's one gateway to the imaging primitives: stateless operations that take images, call the
// primitive of the image's pixel format (models 1-2 8-bit grey, 3-4 16-bit grey, signed or unsigned by the
// image's flag, 5-6 24-bit colour; any other model fails) and answer a new image (owned by the caller), a
// value or a success flag. Regions are whole images unless said otherwise.
//
// Every line is logged with the prefix "QNProcessor::" and the operation's name. A null argument is a
// warning and answers null, false or 0. A primitive's failure becomes a QNException ("Error while doing
// IPP operation(<primitive>)", often as "QNProcessor::<Step> ..."), which the operation logs at error
// level ("<operation> : Caught exception %s.") and then passes on or turns into null, as each operation
// says; any other failure is logged at fatal level and passed on. An operation never answers an image it
// has freed.
//
// Sizes are computed in 64 bits: an image whose bytes exceed the primitives' allocation limit
// (PIX_MAX_ALLOC_BYTES) is refused before anything is allocated.
class QNProcessor {
public:
    virtual ~QNProcessor();

    // Allocation and copies --------------------------------------------------------------------------------

    // A new image with its own aligned buffer, its step the allocator's, the model and the signed flag set.
    // Throws (after logging) "QNProcessor::Create Error while doing IPP operation(ippiMalloc(<bytes>bytes))"
    // for a failed allocation, a size of 0 or below, or a model outside 1 to 6.
    static QNImage* create(int theWidth, int theHeight, QNCOLORMODEL theColorModel, bool theSigned);
    // create, then a copy of the pixels, high bit, bits stored and bits allocated. Passes failures on.
    static QNImage* clone(const QNImage* theSource);
    // Copies the image's height rows from data whose rows are theDataStep bytes apart into the image.
    static bool copy1(QNImage* theImage, const void* theData, int theDataStep);
    // Copies the image's rows out into a destination whose rows are theDestStep bytes apart.
    static bool copy2(const QNImage* theImage, void* theDest, int theDestStep);
    // Fills the image (colour images: the value in all three channels).
    static bool set(QNImage* theImage, int theValue);
    // Fills everything outside the rectangle, clamped to the image first.
    static bool setOutside(QNImage* theImage, int theX, int theY, int theWidth, int theHeight, int theValue);
    // Releases pixel memory made by create.
    static void free(void* theData);
    // Swaps channels 0 and 2 of a colour image in place.
    static bool RGBToBGR(QNImage* theImage);

    // Geometry ---------------------------------------------------------------------------------------------

    // A clockwise turn by 90, 180 or 270 degrees; null for any other angle (logs as getRotatedImage).
    static QNImage* rotate(const QNImage* theSource, int theDegrees);
    // A mirrored copy: 1 rows exchanged, 2 columns exchanged, 3 both; null for another kind (logs as
    // flipImage). The source is left as it is.
    static QNImage* mirror(const QNImage* theSource, int theKind);
    // Zoom by theScale and pan: the source's top-left corner lands at (theX, H - h * s - theY) of a new
    // theOutWidth x theOutHeight image; everything beyond the zoomed image is 0. Interpolation 8 above a
    // scale of 1 becomes 2 (linear).
    static QNImage* resizeAndShiftImage(const QNImage* theSource, double theScale, int theX, int theY,
                                        int theOutWidth, int theOutHeight, int theInterpolation);
    // resizeAndShiftImage of the 8-bit display image the table makes of the 16-bit grey source (its 65536
    // entries indexed by the sample's bits, as applyDisplayTable does), without making that image; the same
    // bytes. Null (nothing done) for a source that is not 16-bit grey or a scale of 1.
    static QNImage* resizeAndShiftThroughTable(const QNImage* theSource, const std::uint8_t* theTable, double theScale,
                                               int theX, int theY, int theOutWidth, int theOutHeight,
                                               int theInterpolation);
    // The magnifier's zoom about the centre (theX + W / 2, theY + H / 2) of the source.
    static QNImage* resizeImage(const QNImage* theSource, double theScale, int theX, int theY, int theOutWidth,
                                int theOutHeight, int theInterpolation);
    // The source fitted into the output, centred, the rest filled with the source's maximum (models 1 and 3)
    // or 0; null on failure.
    static QNImage* resizeSqrPixelImage(const QNImage* theSource, int theOutWidth, int theOutHeight,
                                        int theInterpolation);

    // Lookup tables ----------------------------------------------------------------------------------------

    // Kinds of table for applyLUT.
    static constexpr int kModalityLUT = 1;
    static constexpr int kPresentationLUT = 3;
    // Reads LUT Descriptor and LUT Data of the item and applies the table to a copy of the image; kind 3 is
    // a presentation table, any other kind a modality table. Null when the table is refused or unreadable.
    // A presentation table applied to an 8-bit image whose entry count is not 256 is sampled across the
    // whole display range: value v takes entry round(v * (n - 1) / 255).
    static constexpr int kDisplayRangeEntries = 256;
    static QNImage* applyLUT(const QNImage* theSource, const DICOMDataObject* theLUTItem, int theKind,
                             const QNPresentationState* thePresentationState);
    // Maps a copy of the image through the table with DICOM semantics (below the first mapped value the
    // first entry, above the last the last entry). Null when the data holds fewer entries than the table
    // names, or on failure.
    static QNImage* applyLUTToImage(const QNImage* theSource, const QNLUTData* theTable);
    // Reads the LUT Descriptor (0028,3002) of a lookup-table item into the table: the number of entries
    // (0 stands for 65536), the first mapped value (signed for a signed image, unsigned otherwise) and the
    // bits per entry. Throws QNException "Failed to get (LUT Descriptor) VR from the image." when it is
    // missing and "Failed to get (LUT Descriptor) attribute from the image." when it is not three words.
    static void readLUTDescriptor(const DICOMDataObject& theItem, bool theSignedImage, QNLUTData& theTable);
    // Reads the LUT Data (0028,3006) into the table: 16-bit words when stored as OW, SS or US (8-bit
    // entries packed two to a word are unpacked, the first in the low byte), bytes otherwise. The table
    // records how many entries the data really holds. Throws QNException when it is missing or unreadable.
    static void readLUTData(const DICOMDataObject& theItem, QNLUTData& theTable);
    // Maps every sample through a display table straight to 8 bits, in one pass. Grey sources give a new
    // MONOCHROME2_8 image (unsigned, bits 8/8, high bit 7) through a table of 256 entries (8-bit samples)
    // or 65536 entries (16-bit samples, indexed by the sample's bit pattern: a signed -1 is entry 65535);
    // with theToRGB they give an RGB_24 image with the looked-up byte in all three channels. Colour
    // sources (models 5 and 6) give an image of their own model, every channel through the 256 entries.
    // Null on failure (logged).
    static QNImage* applyDisplayTable(const QNImage* theSource, const std::uint8_t* theTable, bool theToRGB = false);
    // Maps the image through a level table (theCount + 1 levels, theCount values) into a new 8-bit
    // MONOCHROME2 image; 16-bit sources pass through a 16-bit image and a saturating conversion.
    static QNImage* getLUTAppliedImage(const QNImage* theSource, const int* theLookupTable, const int* theLevels,
                                       int theCount);

    // Filters and segmentation -----------------------------------------------------------------------------

    // Convolution with an integer kernel (divisor 1) over a replicated border (logs as sharpenImage); the
    // anchor must lie in the kernel's first half (the centre, as the sharpening kernels have it). Null on
    // failure.
    static QNImage* filter(const QNImage* theSource, const int* theKernel, int theKernelWidth, int theKernelHeight,
                           int theAnchorX, int theAnchorY);
    // The image inside a replicated border of rows / 2 and columns / 2 (both odd and positive) on every
    // side; models 1, 2, 5 and 6.
    static QNImage* getCopyReplicateBorderAppliedImage(const QNImage* theSource, int theKernelRows,
                                                       int theKernelCols);
    // Median over the mask (odd sizes) with a replicated border; 8-bit models.
    static QNImage* getFilterMedianAppliedImage(const QNImage* theSource, int theMaskWidth, int theMaskHeight);
    // Dilation by a rectangle of ones (odd sizes) with a replicated border; 8-bit models.
    static QNImage* getDilateAppliedImage(const QNImage* theSource, int theKernelRows, int theKernelCols);
    // A copy where values above the threshold become the value; 8-bit and 16-bit models.
    static QNImage* getThresholdGTValAppliedImage(const QNImage* theSource, int theThreshold, int theValue);
    // A copy where values below the lower threshold become the lower value and values above the upper one
    // the upper value; 8-bit models.
    static QNImage* getThresholdGTValLTValAppliedImage(const QNImage* theSource, int theLowerThreshold,
                                                       int theLowerValue, int theUpperThreshold, int theUpperValue);
    // Otsu's threshold of an 8-bit image (255 before it is computed).
    static int getOtsuThreshold(const QNImage* theSource);
    // Labels the 8-connected non-zero regions in place with theMinLabel (above 0) up to theMaxLabel (below
    // 255); theLabelCount receives the number of labels used.
    static bool applyLabelMarkers(QNImage* theImage, int theMinLabel, int theMaxLabel, int& theLabelCount);
    // The label from 1 to theLabelCount with the most pixels (the first on a tie); 0 on failure or when no
    // label has a pixel.
    static int getROIContourLabel(const QNImage* theLabelledImage, int theLabelCount);
    // Whether the labelling's work buffer for the image's size can be had.
    static bool hasSufficientMemoryForTissueDetection(const QNImage* theSource);
};
