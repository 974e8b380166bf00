/*
 * Turns the rotation and flip settings into calls on QNProcessor, with null telling the caller to
 * keep its image. Neither method checks the presentation state, which must not be null.
 */
#include "rastro/pipeline/QNOrientationProcessor.h"

#include "pixkern/Pixkern.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/presentation/QNPresentationState.h"

QNOrientationProcessor::~QNOrientationProcessor() = default;

QNImage* QNOrientationProcessor::rotate(const QNImage* theSource,
                                        const QNPresentationState* thePresentationState) const {
    const short degrees = thePresentationState->getRotation();
    // Angles are not reduced first: 450 or -90 turns nothing.
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return nullptr;
    return QNProcessor::rotate(theSource, degrees);
}

QNImage* QNOrientationProcessor::flip(const QNImage* theSource, const QNPresentationState* thePresentationState) const {
    if (!thePresentationState->isHorizontalFlip())
        return nullptr;
    return QNProcessor::mirror(theSource, PIX_AXIS_VERTICAL);
}
