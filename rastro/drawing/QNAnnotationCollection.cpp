/*
 * Stores annotations in drawing order and applies the shadow mode once, at the moment of adding.
 * The mode changes the passed object itself, so switching it later leaves stored entries as they
 * are.
 */
#include "rastro/drawing/QNAnnotationCollection.h"

#include "rastro/drawing/QNAnnotation.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/drawing/QNText.h"

QNAnnotationCollection::QNAnnotationCollection() = default;

QNAnnotationCollection::~QNAnnotationCollection() {
    for (QNAnnotation* annotation : itsAnnotations)
        delete annotation;
}

void QNAnnotationCollection::addAnnotation(QNAnnotation* theAnnotation) {
    if (!theAnnotation)
        return;
    if (QNShadowMode::isOn()) {
        if (theAnnotation->hasShadow()) {
            // The shadow goes in first because later entries are drawn over earlier ones; if none
            // could be made, the annotation is still added alone.
            if (QNAnnotation* shadow = theAnnotation->createShadow())
                itsAnnotations.append(shadow);
            theAnnotation->setColor(QNAnnotation::kWhite);
        } else if (QNText* text = dynamic_cast<QNText*>(theAnnotation)) {
            text->setOpaqueBackground(false);
        }
    }
    itsAnnotations.append(theAnnotation);
}

int QNAnnotationCollection::getCount() const { return static_cast<int>(itsAnnotations.entries()); }

QNAnnotation* QNAnnotationCollection::annotationAt(int theIndex) const {
    // A negative index turns into one far past the end, which the vector refuses.
    return itsAnnotations.at(static_cast<size_t>(theIndex));
}
