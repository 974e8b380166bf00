/*
 * Scales an image and places it in a new image of the output size, or tells that doing so would
 * change nothing. The zoom factor and pan are first turned into one scale and offset by place,
 * which the identity test and the zoom share, so the two agree on where the image lands. Both
 * public entries go through zoom, which checks the arguments and leaves the pixel work to
 * QNProcessor. The interpolation is a process-wide setting read on each call, so nothing is kept
 * between calls.
 */
#include "rastro/pipeline/QNZoomPanProcessor.h"

#include <algorithm>

#include "pixkern/Pixkern.h"
#include "rastro/image/QNImage.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/presentation/QNPresentationState.h"

QNZoomPanProcessor::QNZoomPanProcessor() { setClassName("QNZoomPanProcessor"); }

QNZoomPanProcessor::~QNZoomPanProcessor() = default;

// The image sizes are divisors here, so callers make sure they are above 0 first. With a factor of
// 0, an image of 512 x 256 in an output of 1024 x 1024 gets the scale min(2, 4) = 2 and lands at x
// = 0, y = 256.
QNZoomPanProcessor::Placement QNZoomPanProcessor::place(int theWidth, int theHeight, double theZoomFactor,
                                                        int thePanX, int thePanY, int theOutWidth,
                                                        int theOutHeight) {
    // The pan counts only together with a positive factor; a fit ignores it and centres the image.
    if (theZoomFactor > 0.0)
        return {theZoomFactor, thePanX, thePanY};
    const double scale = std::min(static_cast<double>(theOutWidth) / theWidth,
                                  static_cast<double>(theOutHeight) / theHeight);
    // The margins of a fit are not negative, so adding 0.5 before the cast rounds to the nearest
    // pixel: a width of 100 at scale 1 in an output of 103 leaves 3, half of it is 1.5, and x
    // becomes 2.
    return {scale, static_cast<int>((theOutWidth - theWidth * scale) * 0.5 + 0.5),
            static_cast<int>((theOutHeight - theHeight * scale) * 0.5 + 0.5)};
}

bool QNZoomPanProcessor::isIdentity(const QNImage* theSource, const QNPresentationState* thePresentationState,
                                    int theOutWidth, int theOutHeight) {
    // Equal sizes above 0 also keep the division in place valid.
    if (!theSource || !thePresentationState || !theSource->getData() || theSource->getWidth() != theOutWidth ||
        theSource->getHeight() != theOutHeight || theOutWidth <= 0 || theOutHeight <= 0)
        return false;
    const QNCOLORMODEL model = theSource->getColorModel();
    // The test relies on the order of the colour model values; a model outside the range answers
    // false, so the step is run and not left out.
    if (model < MONOCHROME1_8 || model > RGB_24_ALT)
        return false;
    const int interpolation = QNPresentationState::getImageResamplingInterpolation();
    if (interpolation != PIX_INTER_NN && interpolation != PIX_INTER_LINEAR && interpolation != PIX_INTER_CUBIC &&
        interpolation != PIX_INTER_SUPER)
        return false;
    const Placement placement =
        place(theSource->getWidth(), theSource->getHeight(), thePresentationState->getZoomFactor(),
              thePresentationState->getPanX(), thePresentationState->getPanY(), theOutWidth, theOutHeight);
    // Exact comparison is enough: a fit of equal sizes divides each number by itself, giving
    // exactly 1.0, and the margins of 0 become 0.5, cut to 0.
    return placement.scale == 1.0 && placement.x == 0 && placement.y == 0;
}

QNImage* QNZoomPanProcessor::apply(const QNImage* theSource, const QNPresentationState* thePresentationState,
                                   int theOutWidth, int theOutHeight) const {
    return zoom(theSource, nullptr, thePresentationState, theOutWidth, theOutHeight);
}

QNImage* QNZoomPanProcessor::applyThroughTable(const QNImage* theSource, const std::uint8_t* theTable,
                                               const QNPresentationState* thePresentationState, int theOutWidth,
                                               int theOutHeight) const {
    // A null table must stop here, because zoom takes null to mean a plain resize and would give
    // the source's own values in place of display values.
    if (!theTable)
        return nullptr;
    return zoom(theSource, theTable, thePresentationState, theOutWidth, theOutHeight);
}

QNImage* QNZoomPanProcessor::zoom(const QNImage* theSource, const std::uint8_t* theTable,
                                  const QNPresentationState* thePresentationState, int theOutWidth,
                                  int theOutHeight) const {
    if (!theSource) {
        logWarning("apply : Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!thePresentationState) {
        logWarning("apply : Invalid Argument thePresentationState == NULL");
        return nullptr;
    }
    // An empty image gives null without a warning, before place would divide by its size.
    if (theSource->getWidth() <= 0 || theSource->getHeight() <= 0)
        return nullptr;
    // The placement is worked out inside the guarded body, so a failure there is reported like one
    // in the resize. Calls through a table are logged under the name apply too.
    return QNStepGuard::run(*this, "apply : ", "zooming the image", true, static_cast<QNImage*>(nullptr), [&]() {
        const Placement placement =
            place(theSource->getWidth(), theSource->getHeight(), thePresentationState->getZoomFactor(),
                  thePresentationState->getPanX(), thePresentationState->getPanY(), theOutWidth, theOutHeight);
        const int interpolation = QNPresentationState::getImageResamplingInterpolation();
        if (theTable)
            return QNProcessor::resizeAndShiftThroughTable(theSource, theTable, placement.scale, placement.x,
                                                           placement.y, theOutWidth, theOutHeight, interpolation);
        return QNProcessor::resizeAndShiftImage(theSource, placement.scale, placement.x, placement.y, theOutWidth,
                                                theOutHeight, interpolation);
    });
}
