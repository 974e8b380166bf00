#pragma once

#include "platform/rw/RWCString.h"

// A font as the drawing creates it: face name, CreateFontA height and weight.
//
// Two process-wide fonts exist while the library is loaded: the annotation font ("Arial", 16, weight 600),
// in which the graphic annotations are drawn, and the spine-label font ("Arial", 23, weight 400), in which
// the spine labels are drawn. The viewer replaces them at start-up; the drawing reads them as they stand.
// Both are read and replaced whole under a lock, so a replacement never tears a face name that another
// thread is reading.
class QNFont {
public:
    QNFont();
    QNFont(const RWCString& theFaceName, int theSize, int theWeight);

    const RWCString& getFaceName() const { return itsFaceName; }
    void setFaceName(const RWCString& theFaceName) { itsFaceName = theFaceName; }
    int getSize() const { return itsSize; }
    void setSize(int theSize) { itsSize = theSize; }
    int getWeight() const { return itsWeight; }
    void setWeight(int theWeight) { itsWeight = theWeight; }

    static QNFont getAnnotationFont();
    static void setAnnotationFont(const QNFont& theFont);
    static QNFont getSpineLabelFont();
    static void setSpineLabelFont(const QNFont& theFont);

private:
    RWCString itsFaceName;
    int itsSize;
    int itsWeight;
};
