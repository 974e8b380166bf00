#pragma once

#include "platform/rw/RWTValOrderedVector.h"

class QNAnnotation;

// An ordered list of annotations that does not own them (the collections do).
class QNGraphicLayer {
public:
    QNGraphicLayer();
    QNGraphicLayer(const QNGraphicLayer&) = delete;
    QNGraphicLayer& operator=(const QNGraphicLayer&) = delete;
    virtual ~QNGraphicLayer();

    // Appends a non-null annotation.
    void addAnnotation(QNAnnotation* theAnnotation);
    int getCount() const;
    // The annotation at the index; an index outside the layer throws RWBoundsErr.
    QNAnnotation* annotationAt(int theIndex) const;

private:
    RWTValOrderedVector<QNAnnotation*> itsAnnotations;
};
