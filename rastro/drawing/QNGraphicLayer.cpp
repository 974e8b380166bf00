#include "rastro/drawing/QNGraphicLayer.h"


QNGraphicLayer::QNGraphicLayer() : itsAnnotations(64) {}

QNGraphicLayer::~QNGraphicLayer() = default;

void QNGraphicLayer::addAnnotation(QNAnnotation* theAnnotation) {
    if (theAnnotation)
        itsAnnotations.append(theAnnotation);
}

int QNGraphicLayer::getCount() const { return static_cast<int>(itsAnnotations.entries()); }

QNAnnotation* QNGraphicLayer::annotationAt(int theIndex) const {
    // A negative index turns into one far past the end, which the vector refuses.
    return itsAnnotations.at(static_cast<size_t>(theIndex));
}
