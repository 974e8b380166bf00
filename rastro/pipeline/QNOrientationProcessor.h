#pragma once

class QNImage;
class QNPresentationState;

// The rotation and flip steps: a quarter turn chosen by the presentation state's rotation (90, 180 or 270
// degrees clockwise; any other value turns nothing), and the mirror about the vertical axis when the
// horizontal flip is set. Each answers a new image (the caller's) or null when it does not apply.
class QNOrientationProcessor {
public:
    virtual ~QNOrientationProcessor();

    QNImage* rotate(const QNImage* theSource, const QNPresentationState* thePresentationState) const;
    QNImage* flip(const QNImage* theSource, const QNPresentationState* thePresentationState) const;
};
