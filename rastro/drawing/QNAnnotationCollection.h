#pragma once

#include "platform/rw/RWTValOrderedVector.h"

class QNAnnotation;

// An ordered list of annotations that owns them: they are drawn in list order and deleted with the
// collection. While the shadow mode is on, every annotation with a shadow is added as a pair: its black
// shadow first, then itself turned white; a text loses its opaque background instead (it is drawn with a
// shadow of its own).
class QNAnnotationCollection {
public:
    QNAnnotationCollection();
    QNAnnotationCollection(const QNAnnotationCollection&) = delete;
    QNAnnotationCollection& operator=(const QNAnnotationCollection&) = delete;
    virtual ~QNAnnotationCollection();

    // Takes the annotation over (null is ignored).
    void addAnnotation(QNAnnotation* theAnnotation);
    int getCount() const;
    // The annotation at the index; an index outside the list throws RWBoundsErr.
    QNAnnotation* annotationAt(int theIndex) const;

private:
    RWTValOrderedVector<QNAnnotation*> itsAnnotations;
};
