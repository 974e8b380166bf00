/*
 * Turns display pixels over, either along the tissue span of the rows or for the whole grey scale.
 * applyInverting first has findRowEdges make sure of the edges stored on the source image, then
 * maps the source through the display table. With edges, invertInside flips the finished pixels;
 * without them, the table itself is turned over before the mapping. The edge arrays on the source
 * image are the state shared by these steps.
 */
#include "rastro/lut/QNTissueInversion.h"

#include <algorithm>
#include <cstdint>

#include "rastro/base/QNException.h"
#include "rastro/base/QNObject.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNDisplayTable.h"
#include "rastro/regions/ImageRegionsDetector.h"

bool QNTissueInversion::findRowEdges(QNImage* theImage, DICOMDataObject* theDataSet, const QNObject& theLogger) {
    if (!theImage)
        return false;
    if (theImage->getRowwiseEdgeStartPoints() && theImage->getRowwiseEdgeEndPoints())
        return true;
    try {
        ImageRegionsDetector detector;
        detector.detectBodyPartEdgesUsingZephyrix(theImage, theDataSet);
    } catch (const ExceptionBase& caught) {
        // The detector logged it; the image is then shown as one without tissue.
        theLogger.logError("Caught exception %s.", caught.why());
    }
    // The image's arrays decide the answer, not the detector call: a detection that ended without
    // an exception but left either array null still counts as a failure.
    if (theImage->getRowwiseEdgeStartPoints() && theImage->getRowwiseEdgeEndPoints())
        return true;
    theLogger.logWarning("Failed to find the body part region.");
    return false;
}

void QNTissueInversion::invertInside(QNImage& theDisplay, const QNImage& theSource, Rule theRule) {
    const std::uint16_t* starts = theSource.getRowwiseEdgeStartPoints();
    const std::uint16_t* ends = theSource.getRowwiseEdgeEndPoints();
    if (!starts || !ends)
        return;
    const int width = std::min(theDisplay.getWidth(), theSource.getWidth());
    const int height = std::min(theDisplay.getHeight(), theSource.getHeight());
    for (int y = 0; y < height; ++y) {
        const int s = starts[y], e = ends[y];
        // A row with s = e = 40 is skipped by kStartBeforeEnd, while kInsideImage turns over its
        // one pixel.
        const bool inside = theRule == kStartBeforeEnd ? s < e : s < width && e > 0 && e < width;
        if (!inside)
            continue;
        std::uint8_t* row = static_cast<std::uint8_t*>(theDisplay.getData()) +
                            static_cast<std::ptrdiff_t>(y) * theDisplay.getStepBytes();
        // The end column is part of the span, so s = 10 and e = 12 flip three pixels. The limit
        // width - 1 keeps an end beyond the narrower image inside the row.
        for (int x = s; x <= std::min(e, width - 1); ++x)
            row[x] = static_cast<std::uint8_t>(255 - row[x]);
    }
}

QNImage* QNTissueInversion::applyInverting(QNImage* theSource, QNDisplayTable& theTable, Rule theRule,
                                           DICOMDataObject* theDataSet, const QNObject& theLogger,
                                           bool* theEdgesFound) {
    const bool edges = findRowEdges(theSource, theDataSet, theLogger);
    if (theEdgesFound)
        *theEdgesFound = edges;
    // This must come before the mapping, and it changes the caller's table: after a call without
    // edges, theTable stays turned over.
    if (!edges)
        theTable.invert();
    QNImage* display = QNProcessor::applyDisplayTable(theSource, theTable.data());
    if (display && edges)
        invertInside(*display, *theSource, theRule);
    return display;
}
