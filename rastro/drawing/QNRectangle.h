#pragma once

#include "rastro/drawing/QNAnnotation.h"

// A rectangle outline. Its pen is 2 pixels wide unless set otherwise; its shadow is drawn with
// PS_INSIDEFRAME and a pen three pixels wider.
class QNRectangle : public QNAnnotation {
public:
    QNRectangle();
    ~QNRectangle() override;

    QNAnnotation* clone() const override;
    using QNAnnotation::copy;
    // Copies the base fields and the four sides into the target; false for null.
    virtual bool copy(QNRectangle* theTarget) const;
    bool hasShadow() const override;
    int getShadowPenStyle() const override;
    int getShadowWidth() const override;

    int getTop() const { return itsTop; }
    void setTop(int theTop) { itsTop = theTop; }
    int getLeft() const { return itsLeft; }
    void setLeft(int theLeft) { itsLeft = theLeft; }
    int getBottom() const { return itsBottom; }
    void setBottom(int theBottom) { itsBottom = theBottom; }
    int getRight() const { return itsRight; }
    void setRight(int theRight) { itsRight = theRight; }

private:
    int itsTop;
    int itsLeft;
    int itsBottom;
    int itsRight;
};
