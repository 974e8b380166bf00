#pragma once

#include <jni.h>

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNObject.h"
#include "rastro/glass/JavaGlassObject.h"

// A glass over the image whose area the renderer treats apart from the rest: its shape (0 elliptic, any
// other value rectangular; rectangular by default) and its area (left, top, right, bottom).
class QNAbstractMaskGlass : public QNObject {
public:
    QNAbstractMaskGlass();
    ~QNAbstractMaskGlass() override;

    void setMaskShape(int shape);
    int getMaskShape() const;
    void setMaskArea(const RECT& area);
    RECT getMaskArea() const;

    // Takes the shape ("getMaskShapeValue") and the area ("getMaskArea" with the overlay interface, which
    // may be null) of a Java glass.
    void readMask(const JavaGlassObject& glass, jobject overlay);

private:
    int itsMaskShape;
    RECT itsMaskArea;
};
