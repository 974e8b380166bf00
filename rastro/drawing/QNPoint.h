#pragma once

#include "rastro/drawing/QNAnnotation.h"

// A point marker at (x, y): shape 0 a filled circle of radius thickness, 1 an upright cross, 2 a diagonal
// cross, 3 a circle outline of radius size. Its pen is 4 pixels wide unless set otherwise.
class QNPoint : public QNAnnotation {
public:
    enum Shape { kFilledCircle = 0, kUprightCross = 1, kDiagonalCross = 2, kCircleOutline = 3 };

    QNPoint();
    ~QNPoint() override;

    QNAnnotation* clone() const override;
    using QNAnnotation::copy;
    // Copies the base fields and every field of the point into the target; false for null.
    virtual bool copy(QNPoint* theTarget) const;
    bool hasShadow() const override;

    int getX() const { return itsX; }
    void setX(int theX) { itsX = theX; }
    int getY() const { return itsY; }
    void setY(int theY) { itsY = theY; }
    int getShape() const { return itsShape; }
    void setShape(int theShape) { itsShape = theShape; }
    int getSize() const { return itsSize; }
    void setSize(int theSize) { itsSize = theSize; }

private:
    int itsX;
    int itsY;
    int itsShape;
    int itsSize;
};
