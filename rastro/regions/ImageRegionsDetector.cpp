/*
 * Finds where tissue lies in an image: a first and last column for each row and a box around them.
 * One path builds a mask through a chain of QNProcessor images and traces its main label; the
 * other hands the pixels to the skin-line detector and turns its points into columns. Both put the
 * two columns on the source image and leave the box in itsBounds and the outcome in itsStatus,
 * which updateTissueRegionData then copies into itsTissueRegionData for saving. The persisting
 * entry points and the skin-line path first try edges stored earlier and detect anew when the row
 * count does not fit the image. Steps that fail mostly set itsStatus and then throw a QNException,
 * which passes through nested Rethrowing calls, so one failure can be logged at several levels.
 */
#include "rastro/regions/ImageRegionsDetector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace {

const char* const kMammographyForProcessing = "1.2.840.10008.5.1.4.1.1.1.2.1";
// Creator and keyword together name the private element in which isEdgeDetectionRequired looks for
// stored edges.
const char* const kCreator = "QUORIN0";
const char* const kKeyword = "QUORINMammoEdges";

// A zeroed array of count 16-bit columns, or null when there is no memory.
std::unique_ptr<std::uint16_t[]> Columns(std::size_t count) {
    // A count of 0 still allocates one element, so a null result means nothing but lack of memory.
    // The trailing parentheses zero the array, and the tracing methods rely on that for the rows
    // they never write.
    return std::unique_ptr<std::uint16_t[]>(new (std::nothrow) std::uint16_t[count == 0 ? 1 : count]());
}

// Runs the body. A QNException goes to onError and on to the caller; anything else is logged at fatal level
// as "<operation>Caught unhandled exception while <activity>." and passed on.
template <class Body, class OnError>
auto Rethrowing(const QNObject& object, const char* operation, const char* activity, Body body, OnError onError) {
    // The body may return void as well as a value. Both handlers end in a bare throw, which passes
    // on the same exception object, so a caller further out can still tell a QNException from
    // other types.
    try {
        return body();
    } catch (const QNException& e) {
        onError(e.why());
        throw;
    } catch (...) {
        // The format puts nothing between the operation and the text, so the operation must bring
        // its own separator, as "getLUTAppliedImage: " does.
        object.logFatal("%sCaught unhandled exception while %s.", operation, activity);
        throw;
    }
}

// The same with a QNException logged as the error "<operation>Caught exception <text>.".
template <class Body> auto Rethrowing(const QNObject& object, const char* operation, const char* activity, Body body) {
    return Rethrowing(object, operation, activity, body,
                      [&](const char* why) { object.logError("%sCaught exception %s.", operation, why); });
}

// Releases a detector result on every path.
struct ResultRelease {
    // Held by reference, so the result must outlive this guard. The detector's points may be read
    // only while the guard is in scope.
    TgmResult& result;
    ~ResultRelease() { TgmFreeResult(&result); }
};

} // namespace

// What the skin-line detector reads, and what must live as long as the call: the manufacturer text and,
// when the image's rows are padded, a packed copy of its pixels.
struct ImageRegionsDetector::TgmInput {
    // Zeroed at the start: nx, ny and pixelData stay 0 or null until createTGMImage fills them,
    // and its caller takes those values as the sign that there is no input. The manufacturer
    // pointer and, for padded rows, pixelData point into the members below, so those must not
    // change or move once the image is filled.
    TgmImage image{};
    RWCString manufacturer;
    std::vector<std::uint16_t> packedPixels;
};

ImageRegionsDetector::ImageRegionsDetector() : itsBounds{0, 0, 0, 0}, itsStatus(kNotDetected) {
    setClassName("ImageRegionsDetector");
}

ImageRegionsDetector::ImageRegionsDetector(const ImageRegionsDetector& other) = default;

ImageRegionsDetector& ImageRegionsDetector::operator=(const ImageRegionsDetector& other) = default;

ImageRegionsDetector::~ImageRegionsDetector() = default;

// ---- Shared steps ----------------------------------------------------------------------------------------

bool ImageRegionsDetector::hasValueIgnoringCase(DICOMDataObject* theDICOMDataObject, const char* theOperation,
                                                unsigned short theGroup, unsigned short theElement,
                                                const char* theValue, const char* theActivity) {
    // A null object counts as no match. It is logged but not thrown, so the callers need no check
    // of their own for this test.
    if (!theDICOMDataObject) {
        logError("Invalid Argument. DDO = NULL");
        return false;
    }
    try {
        RWCString text;
        if (!theDICOMDataObject->GetString(theGroup, theElement, text))
            return false;
        const std::string value = text.std();
        const std::size_t length = std::strlen(theValue);
        // The whole value must match, not just its start: "Pacsgear" equals "PACSGEAR", while
        // "PACSGEAR INC" fails here with 12 characters against 8. The equal lengths also keep the
        // loop below inside both texts.
        if (value.size() != length)
            return false;
        // The casts to unsigned char are needed because toupper is undefined for negative values,
        // which characters above 127 can have where char is signed.
        for (std::size_t i = 0; i < length; ++i)
            if (std::toupper(static_cast<unsigned char>(value[i])) != std::toupper(static_cast<unsigned char>(theValue[i])))
                return false;
        return true;
    } catch (const ExceptionBase& e) {
        // An element that cannot be read counts as no match, so detection goes ahead as for an
        // ordinary image. Exceptions of other types are passed on.
        logError("%s: Caught exception %s.", theOperation, e.why());
        return false;
    } catch (...) {
        logFatal("%s: Caught unhandled exception while checking the %s.", theOperation, theActivity);
        throw;
    }
}

bool ImageRegionsDetector::isManufacturerPACSGEAR(DICOMDataObject* theDICOMDataObject) {
    return hasValueIgnoringCase(theDICOMDataObject, "isManufacturerPACSGEAR", 0x0008, 0x0070, "PACSGEAR",
                                "Manufacturer");
}

// Asked along with the manufacturer test before the skin-line detector runs. The two persisting
// methods of the own analysis test the manufacturer alone.
bool ImageRegionsDetector::isDetectorTypeFilm(DICOMDataObject* theDICOMDataObject) {
    return hasValueIgnoringCase(theDICOMDataObject, "isDetectorTypeFilm", 0x0018, 0x7004, "FILM", "Detector Type");
}

// Must run before the tracing steps. With both sizes in 1 to 65535, a column index fits the 16-bit
// edge entries without loss, and the range 0 to width - 1 that traceEdgeBoundaries clamps to is
// never empty.
void ImageRegionsDetector::checkImageSize(const QNImage* theSourceImage) {
    const int width = theSourceImage->getWidth(), height = theSourceImage->getHeight();
    // Edge columns and the row count are 16-bit: wider or taller images cannot be described.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        itsStatus = kInvalidArgument;
        throw QNException("Invalid Data aWidth <= 0 || aHeight <= 0");
    }
}

bool ImageRegionsDetector::useStoredEdges(QNImage* theSourceImage) {
    // The row count is the test of whether stored edges belong to this image. On a mismatch
    // nothing has been changed yet, neither itsBounds nor the image, so the caller can try another
    // source or detect anew.
    if (itsTissueRegionData.getRowCount() != theSourceImage->getHeight())
        return false;
    itsBounds = itsTissueRegionData.getRegion();
    // The columns go over to the image, just as the tracing methods release theirs to it.
    // itsStatus is left as it was.
    theSourceImage->setRowwiseEdgeStartPoints(itsTissueRegionData.takeRowwiseEdgeStartPoints());
    theSourceImage->setRowwiseEdgeEndPoints(itsTissueRegionData.takeRowwiseEdgeEndPoints());
    return true;
}

void ImageRegionsDetector::allocateEdgeColumns(int theRows, std::unique_ptr<std::uint16_t[]>& theStarts,
                                               std::unique_ptr<std::uint16_t[]>& theEnds) {
    // Both columns start at 0. A row that a tracer leaves alone therefore reads start 0 and end 0,
    // and findBodyPartRegion takes an end of 0 as a row without tissue. If the second allocation
    // fails, the caller's smart pointers free the first.
    theStarts = Columns(static_cast<std::size_t>(theRows));
    if (!theStarts) {
        itsStatus = kInsufficientMemory;
        throw QNException("Failed to allocate memory for aRowwiseEdgeStartPoints");
    }
    theEnds = Columns(static_cast<std::size_t>(theRows));
    if (!theEnds) {
        itsStatus = kInsufficientMemory;
        throw QNException("Failed to allocate memory for aRowwiseEdgeEndPoints");
    }
}

void ImageRegionsDetector::checkTimeLimit(const char* theWarningFormat) {
    double elapsed;
    // When itsElapsedSecondsClock is set, it replaces the tick counter as the source of the time.
    // Otherwise the time comes from itsTickCounter, which detectBodyPartEdges resets before its
    // first step, so the limit applies to the steps together and not to each one.
    if (itsElapsedSecondsClock) {
        elapsed = itsElapsedSecondsClock();
    } else {
        itsTickCounter.lap();
        elapsed = itsTickCounter.getTotalSeconds();
    }
    // Exactly the limit still passes. The check runs between steps, so a slow step is not
    // interrupted; its overrun is noticed once it has returned.
    if (elapsed <= kTimeLimitSeconds)
        return;
    itsStatus = kTimeout;
    char line[300];
    // The caller's format must take a floating-point value first and an integer second, in the
    // order elapsed time, limit.
    QNFormat::print(line, sizeof line, theWarningFormat, elapsed, kTimeLimitSeconds);
    logWarning("%s", line);
    throw QNException("Timeout");
}

void ImageRegionsDetector::updateTissueRegionData(QNImage* theSourceImage) {
    if (!theSourceImage) {
        logWarning("detectTissueRegion: Invalid Argument theSourceImage == NULL");
        return;
    }
    // Call this after detection: it reads itsStatus, itsBounds and the columns that tracing has
    // put on the image. Version, status and region are written for failures too, so the outcome of
    // a failed run can be stored.
    itsTissueRegionData.setVersion(QNTissueRegionData::kVersion);
    itsTissueRegionData.setStatus(itsStatus);
    itsTissueRegionData.setRegion(itsBounds.left, itsBounds.top, itsBounds.right, itsBounds.bottom);
    if (itsStatus != kSuccess) {
        // A failed result carries no edges. Its row count of 0 can never equal the height of an
        // image that passed checkImageSize, so useStoredEdges turns it down.
        itsTissueRegionData.setRowCount(0);
        itsTissueRegionData.setRowwiseEdgeStartPoints(nullptr);
        itsTissueRegionData.setRowwiseEdgeEndPoints(nullptr);
        return;
    }
    itsTissueRegionData.setRowCount(theSourceImage->getHeight());
    itsTissueRegionData.setRowwiseEdgeStartPoints(theSourceImage->getRowwiseEdgeStartPoints());
    itsTissueRegionData.setRowwiseEdgeEndPoints(theSourceImage->getRowwiseEdgeEndPoints());
}

void ImageRegionsDetector::logDetailedError(DICOMDataObject* theDICOMDataObject, const char* theFormat, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, theFormat);
    QNFormat::vprint(line, sizeof line, theFormat, arguments);
    va_end(arguments);
    // The message comes first and the identifying values follow, so when the line is too long the
    // values are cut before the message. An element that is not found adds nothing, not even its
    // label.
    std::string text(line);
    if (theDICOMDataObject) {
        struct Item {
            unsigned short group, element;
            const char* label;
        };
        static const Item items[] = {{0x0010, 0x0010, " Patient Name: "},
                                     {0x0008, 0x0050, " Accession Number: "},
                                     {0x0020, 0x0011, " Series Number: "},
                                     {0x300A, 0x00C8, " Image Number: "}};
        for (const Item& item : items) {
            RWCString value;
            if (theDICOMDataObject->GetString(item.group, item.element, value))
                text += std::string(item.label) + value.std() + ",";
        }
    }
    if (text.size() > 511)
        text.resize(511);
    // Passed as an argument and not as the format, because element values may contain percent
    // signs.
    logError("%s", text.c_str());
}

// ---- Own analysis -----------------------------------------------------------------------------------------

QNImage* ImageRegionsDetector::getLUTAppliedImage(QNImage* theSource) {
    if (!theSource) {
        itsStatus = kInvalidArgument;
        logWarning("getProcessedImage: Invalid Argument theSource == NULL");
        return nullptr;
    }
    // Builds a lookup table that spreads the pixel range from minimum to maximum over 0 to 255 and
    // has QNProcessor apply it. The caller owns the returned image. Within this body a failure
    // throws; null is returned just for a null source.
    return Rethrowing(*this, "getLUTAppliedImage: ", "getting the LUT Applied image", [&] {
        const int minimum = theSource->getMinPixelValue();
        int maximum = theSource->getMaxPixelValue();
        const int bits = theSource->getBitsStored();
        if (minimum == 0 && maximum == 0) {
            itsStatus = kNoPixelData;
            throw QNException("All pixel data values are zero.");
        }
        if (bits < 1 || bits > 16) {
            itsStatus = kInvalidArgument;
            throw QNException("Invalid Data BitsStored");
        }
        // One entry for each value the stored bits can hold. For 12 bits that is 4096 entries:
        // unsigned values run from 0 to 4095 with limit 4096, signed ones from -2048 to 2047 with
        // offset -2048 and limit 2048.
        const int count = 1 << bits;
        // Table entry s stands for the value s + offset: signed images start at -2^(bits - 1).
        const int offset = theSource->isSigned() ? -(1 << (bits - 1)) : 0;
        const int limit = count + offset;
        if (maximum > limit) {
            logWarning("getLUTAppliedImage: Invalid Max Pixel Value in the source data(Max = %d). Since the BitsStored "
                       "is %d, It must be less than or equal to %d.",
                       maximum, bits, limit);
            logWarning("getLUTAppliedImage: Resetting to the Possible Max Pixel Value %d", limit);
        }
        // The limit itself is one past the largest value, so a maximum equal to it is lowered as
        // well, without a warning. With 12 unsigned bits both 4096 and 5000 become 4095.
        if (maximum >= limit)
            maximum = limit - 1;
        // An image of one single value ends here. Its span would be 0, and the scaling below
        // divides by the span.
        if (minimum >= maximum) {
            itsStatus = kNoPixelData;
            throw QNException("Total Pixel Count value must be greater than zero");
        }
        std::unique_ptr<int[]> table(new (std::nothrow) int[static_cast<std::size_t>(count)]);
        if (!table) {
            itsStatus = kInsufficientMemory;
            throw QNException("Unable to allocate memory for aLookupTable");
        }
        // One element more than the table, because the list of levels is closed by limit after the
        // loop.
        std::unique_ptr<int[]> levels(new (std::nothrow) int[static_cast<std::size_t>(count) + 1]);
        if (!levels) {
            itsStatus = kInsufficientMemory;
            throw QNException("Unable to allocate memory for aLevels");
        }
        const QNCOLORMODEL model = theSource->getColorModel();
        // In MONOCHROME1 the lowest value is the brightest. Turning the scale round for it gives
        // the later threshold steps the same sense of bright and dark for both colour models.
        const bool inverted = model == MONOCHROME1_8 || model == MONOCHROME1_16;
        const double span = static_cast<double>(maximum) - minimum;
        for (int s = 0; s < count; ++s) {
            const int v = s + offset;
            levels[s] = v;
            // Entries above the maximum become 0 in both directions. Without this branch the clamp
            // would make them 255 for an image that is not inverted.
            if (v > maximum) {
                table[s] = 0;
                continue;
            }
            // Values below the minimum (padding) stay at the dark or, inverted, the bright end.
            const double distance = inverted ? static_cast<double>(maximum) - v : static_cast<double>(v) - minimum;
            // Rounding up keeps any value off the dark end from falling to 0. With minimum 100 and
            // maximum 4095 the span is 3995: 100 gives 0, 101 gives 0.06 and so 1, 4095 gives 255.
            // Inverted, 100 gives 255 and 4095 gives 0.
            table[s] = static_cast<int>(std::clamp(std::ceil(distance * 255.0 / span), 0.0, 255.0));
        }
        levels[count] = limit;
        QNImage* applied = QNProcessor::getLUTAppliedImage(theSource, table.get(), levels.get(), count);
        if (!applied) {
            itsStatus = kLUTImageFailed;
            throw QNException("Failed to create the aLUTAppliedImage");
        }
        return applied;
    });
}

QNImage* ImageRegionsDetector::getProcessedImage(QNImage* theSource, DICOMDataObject* theDICOMDataObject) {
    if (!theSource || !theDICOMDataObject) {
        itsStatus = kInvalidArgument;
        logWarning("getProcessedImage: Invalid Argument theSource == NULL || theDICOMDataObject == NULL");
        return nullptr;
    }
    // Lack of memory is reported by null and itsStatus, not by an exception. detectBodyPartEdges
    // then returns that status, and no edges are set.
    if (!QNProcessor::hasSufficientMemoryForTissueDetection(theSource)) {
        itsStatus = kInsufficientMemory;
        logWarning("detectBodyPartEdges: Insufficient Memory to perform Tissue Region Detection Process.");
        return nullptr;
    }
    return Rethrowing(*this, "getProcessedImage: ", "getting the processed image", [&] {
        // The source was checked above, so this is never null: other failures in there throw. From
        // here on current owns the newest image, and an exception at any step frees it.
        std::unique_ptr<QNImage> current(getLUTAppliedImage(theSource));
        checkTimeLimit("detectBodyPartEdges: Time taken for applying Lookup table %.2lf seconds, which exceeds the "
                       "maximum allowed time %d seconds\n");
        // Each step's image replaces the one before.
        auto step = [&](QNImage* next, int failedStatus, const char* failure, const char* timeWarning) {
            // The new image is computed from current before this runs, so the old one can be freed
            // here. The image is stored before the time check, so that a timeout does not leak it.
            if (!next) {
                itsStatus = failedStatus;
                throw QNException(failure);
            }
            current.reset(next);
            checkTimeLimit(timeWarning);
        };
        int threshold = QNProcessor::getOtsuThreshold(current.get());
        if (threshold == 0)
            threshold = 1;
        // An eighth of the Otsu level keeps tissue far fainter than the level itself, such as the
        // thin zone near the skin. A level of 80 gives 10; the integer division turns levels below
        // 8 into 0.
        threshold /= 8;
        step(QNProcessor::getThresholdGTValLTValAppliedImage(current.get(), threshold, 0, 254, 0),
             kThresholdImageFailed, "Failed to create the aThresholdAppliedImage",
             "detectBodyPartEdges: Time taken to get ThresholdGTValLTVal Image %.2lf seconds, which exceeds the maximum "
             "allowed time %d seconds\n");
        // The median has to come before the dilation: it removes specks that are small against its
        // 9 by 9 window, which the dilation would otherwise grow into blocks of about 31 by 31.
        step(QNProcessor::getFilterMedianAppliedImage(current.get(), 9, 9), kMedianImageFailed,
             "Failed to create the aMedianFilterAppliedImage",
             "detectBodyPartEdges: Time taken to get Medianfiltered Image %.2lf seconds, which exceeds the maximum "
             "allowed time %d seconds\n");
        step(QNProcessor::getThresholdGTValAppliedImage(current.get(), 0, 255), kBinaryImageFailed,
             "Failed to create the aBinaryImage",
             "detectBodyPartEdges: Time taken to get ThresholdGTVal Image %.2lf seconds, which exceeds the maximum "
             "allowed time %d seconds\n");
        // Closes gaps in the mask and widens it by about 15 pixels on each side, so the edges
        // traced from it lie somewhat outside the thresholded tissue.
        step(QNProcessor::getDilateAppliedImage(current.get(), 31, 31), kDilatedImageFailed,
             "Failed to create the aDilatedImage",
             "detectBodyPartEdges: Time taken to get Dilated Image %.2lf seconds, which exceeds the maximum allowed "
             "time %d seconds\n");
        // Ownership passes to the caller.
        return current.release();
    });
}

short ImageRegionsDetector::traceRegionBoundaries(QNImage* theSourceImage, QNImage* theProcessedImage) {
    // A null argument is answered by the return value alone. itsStatus is not touched here;
    // detectBodyPartEdges stores the returned status.
    if (!theSourceImage) {
        logWarning("traceRegionBoundaries: Invalid Argument theSourceImage == NULL");
        return kInvalidArgument;
    }
    if (!theProcessedImage) {
        logWarning("traceRegionBoundaries: Invalid Argument theProcessedImage == NULL");
        return kInvalidArgument;
    }
    return Rethrowing(*this, "traceRegionBoundaries : ", "tracing the Tissue Region from the processed image pixel data", [&] {
        int labels = 0;
        // Labels from 1 to 254 fit into one byte and stay clear of the background 0 and the mask
        // value 255. The cast of the chosen label to 8 bits below depends on this range.
        if (!QNProcessor::applyLabelMarkers(theProcessedImage, 1, 254, labels)) {
            itsStatus = kLabelMarkersFailed;
            throw QNException("Failed to apply the LabelMarkers");
        }
        const int label = QNProcessor::getROIContourLabel(theProcessedImage, labels);
        if (label <= 0) {
            itsStatus = kNoRegionLabel;
            throw QNException("Failed to get the ROI Contour Label");
        }
        if (!theProcessedImage->getData())
            return kNoPixelData;
        const int width = theProcessedImage->getWidth(), height = theProcessedImage->getHeight();
        std::unique_ptr<std::uint16_t[]> starts, ends;
        allocateEdgeColumns(height, starts, ends);
        const auto target = static_cast<std::uint8_t>(label);
        for (int y = 0; y < height; ++y) {
            // Rows are found by the step and not by the width, because image rows may be padded at
            // the end.
            const std::uint8_t* row = static_cast<const std::uint8_t*>(theProcessedImage->getData()) +
                                      static_cast<std::ptrdiff_t>(y) * theProcessedImage->getStepBytes();
            // The first match from the left is the start and the first from the right is the end,
            // so holes between them count as tissue. For label 5 the row 0 0 5 5 0 5 0 0 gives
            // start 2 and end 5. A row without the label keeps 0 and 0.
            const std::uint8_t* first = std::find(row, row + width, target);
            if (first == row + width)
                continue;
            starts[y] = static_cast<std::uint16_t>(first - row);
            for (int x = width - 1; x >= 1; --x) {
                if (row[x] == target) {
                    ends[y] = static_cast<std::uint16_t>(x);
                    break;
                }
            }
        }
        // Handed over once the rows are done, so a failure before this point leaves the image's
        // previous edges in place.
        theSourceImage->setRowwiseEdgeStartPoints(starts.release());
        theSourceImage->setRowwiseEdgeEndPoints(ends.release());
        return kSuccess;
    });
}

short ImageRegionsDetector::findBodyPartRegion(QNImage* theSourceImage) {
    itsBounds = RECT{0, 0, 0, 0};
    const std::uint16_t* starts = theSourceImage->getRowwiseEdgeStartPoints();
    const std::uint16_t* ends = theSourceImage->getRowwiseEdgeEndPoints();
    // Without columns there is nothing to enclose: the box stays at zero and the result is still a
    // success.
    if (!starts || !ends)
        return kSuccess;
    const int width = theSourceImage->getWidth(), height = theSourceImage->getHeight();
    // The first run of valid rows at least a quarter of the image high, else the last run.
    bool inRun = false, accepted = false;
    for (int y = 0; y < height; ++y) {
        // An end of 0 marks a row in which no tissue was traced. The tests against the width drop
        // columns that lie outside the image.
        const bool valid = starts[y] < width && ends[y] != 0 && ends[y] < width;
        if (!valid) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            inRun = true;
            // Decided once, at the start of a run, by the height of the box so far. With 400 rows
            // the quarter is 100: a run over rows 10 to 19 has height 9 and is replaced by one
            // over rows 50 to 349, whose height 299 then keeps a later run at row 380 out.
            accepted = itsBounds.bottom - itsBounds.top < height / 4;
            if (accepted)
                itsBounds = RECT{starts[y], y, ends[y], y};
        } else if (accepted) {
            itsBounds.left = std::min<LONG>(itsBounds.left, starts[y]);
            // The bottom row belongs to the box, so a run of ten rows has a height of 9 here.
            itsBounds.bottom = y;
            itsBounds.right = std::max<LONG>(itsBounds.right, ends[y]);
        }
    }
    return kSuccess;
}

short ImageRegionsDetector::detectBodyPartEdges(QNImage* theSourceImage, DICOMDataObject* theDICOMDataObject) {
    if (!theSourceImage) {
        logWarning("detectBodyPartEdges: Invalid Argument theSourceImage == NULL");
        return static_cast<short>(itsStatus = kInvalidArgument);
    }
    if (!theDICOMDataObject) {
        logWarning("detectBodyPartEdges: Invalid Argument theDICOMDataObject == NULL");
        return static_cast<short>(itsStatus = kInvalidArgument);
    }
    // Detection ends in one of two ways: a status returned and kept in itsStatus, or an exception
    // that is logged and passed on. Callers have to deal with both.
    std::unique_ptr<QNImage> processed;
    return Rethrowing(*this, "detectBodyPartEdges: ", "detecting the Tissue Region", [&] {
        checkImageSize(theSourceImage);
        itsBounds = RECT{0, 0, 0, 0};
        // Starts the time that checkTimeLimit measures, so it must come before getProcessedImage.
        itsTickCounter.reset();
        processed.reset(getProcessedImage(theSourceImage, theDICOMDataObject));
        if (processed) {
            short status = traceRegionBoundaries(theSourceImage, processed.get());
            // The mask is no longer needed once the columns exist, so its memory is released
            // before the region search.
            processed.reset();
            if (status == kSuccess)
                status = findBodyPartRegion(theSourceImage);
            itsStatus = status;
        }
        // When getProcessedImage returned null it has already set itsStatus, and that value is
        // what the caller gets.
        return static_cast<short>(itsStatus);
    },
        [&](const char* why) {
            logDetailedError(theDICOMDataObject, "detectBodyPartEdges: Caught exception %s.", why);
        });
}

// ---- Persistence of the own analysis -------------------------------------------------------------------

void ImageRegionsDetector::detectBodyPartRegionAndPersistToFile(QNImage* theSourceImage,
                                                                const RWCString& theEdgeFileName,
                                                                DICOMDataObject* theDICOMDataObject) {
    if (!theSourceImage) {
        logWarning("detectBodyPartRegionAndPersistToFile : Invalid Argument theSourceImage == NULL");
        return;
    }
    if (!theDICOMDataObject) {
        logWarning("detectBodyPartRegionAndPersistToFile : Invalid Argument theDICOMDataObject == NULL");
        return;
    }
    return Rethrowing(*this, "detectBodyPartRegionAndPersistToFile : ", "detecting the Tissue Region", [&] {
        if (isManufacturerPACSGEAR(theDICOMDataObject)) {
            logInfo("detectBodyPartRegionAndPersistToFile: Skipping the Tissue Region detection for PACSGEAR scanned "
                    "image.");
            return;
        }
        checkImageSize(theSourceImage);
        QNTickCounter counter;
        // The DICOM object is asked before the file. The file is also tried when the object holds
        // edges whose row count does not fit, and detection runs when neither source serves.
        if ((itsTissueRegionData.readEdgeData(theDICOMDataObject) && useStoredEdges(theSourceImage)) ||
            (itsTissueRegionData.readEdgeFile(theEdgeFileName.data()) && useStoredEdges(theSourceImage))) {
            logInfo("Time taken to Read the Tissue Region Data is %.2lf milliseconds", counter.getElapsedMilliseconds());
            return;
        }
        // A failed detection writes no file, so the next call tries again. A failure by exception
        // does not reach the save either.
        if (detectBodyPartEdges(theSourceImage, theDICOMDataObject) != kSuccess)
            return;
        updateTissueRegionData(theSourceImage);
        itsTissueRegionData.saveEdgeFile(theEdgeFileName.data());
        logInfo("Time taken to Find and Save the Tissue Region co-ordiantes is %lfms", counter.getElapsedMilliseconds());
    });
}

bool ImageRegionsDetector::detectBodyPartEdgesAndPersistInDICOMObject(QNImage* theSourceImage,
                                                                      DICOMDataObject* theDICOMDataObject) {
    if (!theSourceImage) {
        logWarning("detectBodyPartEdgesAndPersistInDICOMObject: Invalid Argument theSourceImage == NULL");
        return false;
    }
    if (!theDICOMDataObject) {
        logWarning("detectBodyPartEdgesAndPersistInDICOMObject: Invalid Argument theDICOMDataObject == NULL");
        return false;
    }
    return Rethrowing(*this, "detectBodyPartEdgesAndPersistInDICOMObject: ", "detecting the Tissue Region", [&] {
        if (isManufacturerPACSGEAR(theDICOMDataObject)) {
            logInfo("detectBodyPartEdgesAndPersistInDICOMObject: Skipping Body Tissue Scan for PACSGEAR scanned images");
            return false;
        }
        checkImageSize(theSourceImage);
        QNTickCounter counter;
        // Stored edges of the right height are enough here. Unlike useStoredEdges, this sets
        // neither the image's columns nor itsBounds; a caller that needs them on the image has to
        // get them another way.
        if (itsTissueRegionData.readEdgeData(theDICOMDataObject) &&
            itsTissueRegionData.getRowCount() == theSourceImage->getHeight()) {
            logInfo("Time taken to read the edge data is %lfms", counter.getElapsedMilliseconds());
            return true;
        }
        // A failed detection is not passed on from here, so that its status can still be written
        // to the DICOM object below. The caller learns of it from the return value false.
        try {
            detectBodyPartEdges(theSourceImage, theDICOMDataObject);
        } catch (const QNException&) {
            logWarning("detectBodyPartEdges: Error while Detecting the Body Part Edges.");
        }
        updateTissueRegionData(theSourceImage);
        itsTissueRegionData.saveEdgeData(theDICOMDataObject);
        logInfo("Time taken to generate and save the edge data in DICOM Data Object is %.2lf milliseconds",
                itsTickCounter.getElapsedMilliseconds());
        return itsStatus == kSuccess;
    },
        [&](const char* why) {
            logDetailedError(theDICOMDataObject, "detectBodyPartEdgesAndPersistInDICOMObject: Caught exception %s.",
                             why);
        });
}

bool ImageRegionsDetector::isEdgeDetectionRequired(DICOMDataObject* theDICOMDataObject) {
    if (!theDICOMDataObject)
        return false;
    try {
        if (isManufacturerPACSGEAR(theDICOMDataObject)) {
            logInfo("isEdgeDetectionRequired: Skipping Tissue Region detection for PACSGEAR scanned image.");
            return false;
        }
        const VR* element = theDICOMDataObject->GetVR(RWCString(kCreator), RWCString(kKeyword));
        // The first 16-bit word is read below, so an element of fewer than two bytes cannot hold
        // it and counts as having no stored edges.
        if (!element || element->GetLength() <= 1)
            return true;
        unsigned short* words = nullptr;
        if (!theDICOMDataObject->GetWordsCopy(RWCString(kCreator), RWCString(kKeyword), words) || !words)
            throw QNException("Failed to retrieve Tissue Region data from VR");
        // The copied words belong to this method, and the smart pointer frees them on return.
        const std::unique_ptr<unsigned short[]> owned(words);
        // The first word is the version of the stored data. Any difference asks for a new
        // detection, whether the stored version is lower or higher.
        return owned[0] != QNTissueRegionData::kVersion;
    } catch (const QNException& e) {
        logError("isEdgeDetectionRequired: Caught exception %s.", e.why());
        // Stored data that cannot be read is treated as absent: detecting again replaces it, while
        // answering false would leave the image without usable edges.
        return true;
    } catch (...) {
        logFatal("isEdgeDetectionRequired: Caught unhandled exception while validating the Tissue Region.");
        throw;
    }
}

// ---- Skin-line detector -----------------------------------------------------------------------------------

void ImageRegionsDetector::createTGMImage(QNImage* theSourceImage, const RWCString& theOrientation,
                                          DICOMDataObject* theDICOMDataObject, TgmInput& theInput) {
    TgmImage& image = theInput.image;
    const int width = theSourceImage->getWidth(), height = theSourceImage->getHeight();
    image.nx = width;
    image.ny = height;
    // The detector reads rows without padding: padded rows are packed into a copy first.
    const int rowBytes = width * 2;
    // For a width of 3 the detector expects 6 bytes a row; a step of 8 means 2 bytes of padding,
    // and the rows are copied. Without padding the detector gets the image's own pixels, so the
    // source image must stay alive and unchanged during the call.
    if (theSourceImage->getData() && theSourceImage->getStepBytes() != rowBytes) {
        theInput.packedPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(theInput.packedPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                        static_cast<const char*>(theSourceImage->getData()) +
                            static_cast<std::ptrdiff_t>(y) * theSourceImage->getStepBytes(),
                        static_cast<std::size_t>(rowBytes));
        image.pixelData = theInput.packedPixels.data();
    } else {
        image.pixelData = static_cast<std::uint16_t*>(theSourceImage->getData());
    }
    const QNCOLORMODEL model = theSourceImage->getColorModel();
    // Pixel Representation: 0 means unsigned and 1 signed in DICOM, so unsigned is the starting
    // assumption.
    unsigned short representation = 0;
    theDICOMDataObject->GetUINT16(0x0028, 0x0103, representation);
    if (model == MONOCHROME1_8 || model == MONOCHROME2_8)
        image.pixelType = TgmUnsigned16;
    else if (model == MONOCHROME1_16 || model == MONOCHROME2_16)
        image.pixelType = representation == 0 ? TgmUnsigned16 : TgmSigned16;
    else
        image.pixelType = 0;
    image.photoInterpretation = model == MONOCHROME1_8 || model == MONOCHROME1_16 ? TgmMonochrome1 : TgmMonochrome2;
    if (!theDICOMDataObject->GetString(0x0008, 0x0070, theInput.manufacturer))
        theInput.manufacturer = "UNKNOWN";
    image.manufacturer = theInput.manufacturer.data();
    // Must agree with traceEdgeBoundaries, which puts the chest wall on the left for 'A' and on
    // the right for 'P'. The caller lets no other letter through.
    image.chestWallSide = theOrientation == "P" ? TgmRight : TgmLeft;
    RWCString sopClass;
    image.imageType = theDICOMDataObject->GetString(0x0008, 0x0016, sopClass) && sopClass == kMammographyForProcessing
                          ? TgmDerived
                          : TgmOriginal;
    // The padding elements have the sign of the pixels, so the sign picks the 16-bit getter. Read
    // as unsigned, a padding value of -2000 would come out as 63536 and match no pixel.
    auto padding = [&](unsigned short element, int& value) {
        if (theSourceImage->isSigned()) {
            short v = 0;
            if (!theDICOMDataObject->GetINT16(0x0028, element, v))
                return false;
            value = v;
        } else {
            unsigned short v = 0;
            if (!theDICOMDataObject->GetUINT16(0x0028, element, v))
                return false;
            value = v;
        }
        return true;
    };
    int value = 0;
    if (padding(0x0120, value)) {
        image.hasPixelPadding = 1;
        image.pixelPaddingValue = value;
        // A padding value alone stands for a range of one value. With value 0 and a range limit of
        // 10 the second read sets the range to 10; without the limit it stays 0.
        image.pixelPaddingRange = value;
    }
    if (padding(0x0121, value))
        image.pixelPaddingRange = value;
}

short ImageRegionsDetector::traceEdgeBoundaries(QNImage* theSourceImage, char theOrientation,
                                                const TgmResult& theResult) {
    const int width = theSourceImage->getWidth(), height = theSourceImage->getHeight();
    auto clampX = [&](long x) { return static_cast<LONG>(std::clamp<long>(x, 0, width - 1)); };
    auto clampY = [&](long y) { return static_cast<LONG>(std::clamp<long>(y, 0, height - 1)); };
    // The box may end on the image's last row or beyond it: it is kept inside the image, so that the rows
    // it names (and the fix-up of its first and last row below) exist.
    const long left = theResult.area.x, top = theResult.area.y;
    // The far sides are origin plus size. In an image 3000 columns wide, a box at x 0 with width
    // 3000 would end at column 3000 and is brought back to 2999.
    itsBounds = RECT{clampX(left), clampY(top), clampX(left + theResult.area.width),
                     clampY(top + theResult.area.height)};
    log(QNR_LOG_DEBUG, "itsBounds.top = %d : itsBounds.bottom = %d : itsBounds.left = %d : itsBounds.right = %d",
        static_cast<int>(itsBounds.top), static_cast<int>(itsBounds.bottom), static_cast<int>(itsBounds.left),
        static_cast<int>(itsBounds.right));
    return Rethrowing(*this, "traceEdgeBoundaries : ", "tracing the Tissue Region from the processed image pixel data", [&] {
        std::unique_ptr<std::uint16_t[]> starts, ends;
        allocateEdgeColumns(height, starts, ends);
        // A missing list or a negative count is treated as no points, which keeps the loop below
        // from reading through a null pointer.
        const int count = theResult.skinLinePoints ? std::max(theResult.numSkinLinePoints, 0) : 0;
        std::unique_ptr<std::uint16_t[]> xs = Columns(static_cast<std::size_t>(count));
        if (!xs) {
            itsStatus = kInsufficientMemory;
            throw QNException("Failed to allocate memory for aRowwiseEdgeXPoints");
        }
        std::unique_ptr<std::int32_t[]> ys(new (std::nothrow) std::int32_t[count == 0 ? 1 : count]());
        if (!ys) {
            itsStatus = kInsufficientMemory;
            throw QNException("Failed to allocate memory for aRowwiseEdgeYPoints");
        }
        log(QNR_LOG_DEBUG, "theResult.numSkinLinePoints = %d :", theResult.numSkinLinePoints);

        // One point per row: a point on the row of the point retained before it replaces that point's x.
        int retained = 0;
        for (int i = 0; i < count; ++i) {
            const TgmPoint& p = theResult.skinLinePoints[i];
            // Only neighbours in the list are compared. The points (100, 5), (104, 5), (110, 8)
            // leave x 104 for row 5 and x 110 for row 8. Each x is clamped to the image, while y
            // is kept as it is, since it is just compared and never used as an index.
            if (retained > 0 && ys[retained - 1] == p.y) {
                xs[retained - 1] = static_cast<std::uint16_t>(clampX(p.x));
            } else {
                xs[retained] = static_cast<std::uint16_t>(clampX(p.x));
                ys[retained] = p.y;
                ++retained;
            }
        }

        const bool chestWallLeft = theOrientation == 'A';
        if (theOrientation != 'A' && theOrientation != 'P')
            logWarning("traceEdgeBoundaries: Invalid Orientation = %c", theOrientation);
        else {
            int next = 0;
            std::uint16_t skin = 0;
            // Walks the rows and the retained points together, which relies on the points being
            // ordered by rising y. With x 104 at row 5 and x 110 at row 8, rows 5 to 7 get 104 and
            // row 8 onwards 110. Rows before the first point get 0, and rows outside the box keep
            // 0 in both columns.
            for (LONG k = itsBounds.top; k <= itsBounds.bottom; ++k) {
                // The skin line's x at this row: that of the last retained point at or above it.
                while (next < retained && ys[next] <= k)
                    skin = xs[next++];
                // The chest wall side is straight and takes the side of the box; the other side
                // follows the skin line.
                if (chestWallLeft) {
                    starts[k] = static_cast<std::uint16_t>(itsBounds.left);
                    ends[k] = skin;
                } else {
                    ends[k] = static_cast<std::uint16_t>(itsBounds.right);
                    starts[k] = skin;
                }
            }
            // The first and last row of the box take over the skin line of their inner neighbours,
            // for instance when the first point lies one row below the top and the top row still
            // has 0. This needs at least three rows.
            if (itsBounds.bottom - itsBounds.top > 1) {
                std::uint16_t* line = chestWallLeft ? ends.get() : starts.get();
                line[itsBounds.top] = line[itsBounds.top + 1];
                line[itsBounds.bottom] = line[itsBounds.bottom - 1];
            }
        }
        theSourceImage->setRowwiseEdgeStartPoints(starts.release());
        theSourceImage->setRowwiseEdgeEndPoints(ends.release());
        return kSuccess;
    });
}

bool ImageRegionsDetector::detectBodyPartEdgesUsingZephyrix(QNImage* theSource, DICOMDataObject* theDICOMDataObject) {
    if (!theSource || !theDICOMDataObject) {
        itsStatus = kInvalidArgument;
        logWarning("detectBodyPartEdgesUsingZephyrix: Invalid Argument theSource == NULL || theDICOMDataObject == NULL "
                   "ErrorCode = %d",
                   itsStatus);
        return false;
    }
    // Declared outside the body and zeroed, so the guard created later refers to a live object
    // that can be released even if the detector fills in nothing.
    TgmResult result{};
    return Rethrowing(*this, "detectBodyPartEdgesUsingZephyrix: ", "getting the processed image", [&] {
        if (isManufacturerPACSGEAR(theDICOMDataObject) || isDetectorTypeFilm(theDICOMDataObject)) {
            log(QNR_LOG_DEBUG, "detectBodyPartEdgesUsingZephyrix: Skipping the Tissue Region detection for Scanned "
                               "images.");
            return false;
        }
        checkImageSize(theSource);
        QNTickCounter counter;
        counter.restart(0.0);
        // Comes before the tests of bit depth and orientation, so stored edges are used even for
        // images that the detector itself could not take.
        if (itsTissueRegionData.readEdgeData(theDICOMDataObject) && useStoredEdges(theSource)) {
            log(QNR_LOG_DEBUG, "Time taken to read the edge data is %lfms", counter.getElapsedMilliseconds());
            return true;
        }
        if (theSource->getBitsAllocated() <= 8) {
            logInfo("detectBodyPartEdgesUsingZephyrix: Skipping the Tissue Region detection for image with "
                    "BitsAllocated value %d.",
                    theSource->getBitsAllocated());
            return false;
        }
        RWCString orientation;
        if (!theDICOMDataObject->GetString(0x0020, 0x0020, orientation)) {
            itsStatus = kInvalidOrientation;
            logWarning("detectBodyPartEdgesUsingZephyrix: Unable to retrieve Patient Orientation. Error Code = %d",
                       itsStatus);
            return false;
        }
        // The last character of the first value; a blank when the value has no second one.
        const std::string text = orientation.std();
        const std::size_t separator = text.find('\\');
        const char side = separator == std::string::npos || separator == 0 ? ' ' : text[separator - 1];
        if (side != 'A' && side != 'P') {
            itsStatus = kInvalidOrientation;
            logWarning("detectBodyPartEdgesUsingZephyrix: Invalid Patient Orientation. ErrorCode = %d, Patient "
                       "Orientation = %c",
                       itsStatus, side);
            return false;
        }
        // Must live until TgmDetect has returned, because the image inside points into it. If the
        // samples are not two bytes wide it stays zeroed, and the next check refuses it.
        TgmInput input;
        // The detector reads two bytes a pixel: an image of other samples cannot be its input.
        if (theSource->getBytesPerPixel() == 2)
            createTGMImage(theSource, RWCString(std::string(1, side)), theDICOMDataObject, input);
        if (input.image.nx == 0 || input.image.ny == 0 || !input.image.pixelData) {
            itsStatus = kInputImageFailed;
            logWarning("detectBodyPartEdgesUsingZephyrix: Zephyrix Input Image Creation Failed! ErrorCode = %d",
                       itsStatus);
            return false;
        }
        TgmAlgorithm algorithm{1, 1, 0.003, 1.0, 1};
        // The error branches below just log, so this is the status they leave behind, and the
        // method then returns false.
        itsStatus = kNotDetected;
        // Set up before the detector runs, so the result is released even when tracing throws, and
        // not before traceEdgeBoundaries has read the skin-line points.
        ResultRelease release{result};
        const int detected = TgmDetect(&input.image, &algorithm, &result);
        // The three warnings still come with a skin line, so they are traced like a full success.
        if (detected == TGM_OK || detected == TGM_WARN_UNRELIABLE || detected == TGM_WARN_SHAPE ||
            detected == TGM_WARN_BORDER) {
            logInfo("detectBodyPartEdgesUsingZephyrix: TGM_STATUS = %d", detected);
            // The order matters: tracing puts the columns on the image and sets the box,
            // updateTissueRegionData collects them along with the status, and only then is there
            // something to save.
            itsStatus = traceEdgeBoundaries(theSource, side, result);
            updateTissueRegionData(theSource);
            itsTissueRegionData.saveEdgeData(theDICOMDataObject);
        } else if (detected == TGM_ERROR) {
            logWarning("detectBodyPartEdgesUsingZephyrix: TGM_ERROR");
        } else if (detected == TGM_PARAM_ERROR) {
            logWarning("detectBodyPartEdgesUsingZephyrix: TGM_PARAM_ERROR");
        } else if (detected > TGM_WARN_BORDER) {
            logWarning("detectBodyPartEdgesUsingZephyrix: tgmStat = OTHER");
        }
        logInfo("Time taken to generate and save the edge data in DICOM Data Object is %.2lf milliseconds",
                itsTickCounter.getElapsedMilliseconds());
        return itsStatus == kSuccess;
    });
}
