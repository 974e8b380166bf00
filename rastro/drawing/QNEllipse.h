#pragma once

#include "rastro/drawing/QNAnnotation.h"

// An ellipse outline inscribed in the box (x1, y1)-(x2, y2). Its style is a pen style.
class QNEllipse : public QNAnnotation {
public:
    QNEllipse();
    ~QNEllipse() override;

    QNAnnotation* clone() const override;
    using QNAnnotation::copy;
    // Copies the base fields and the box into the target; false for null.
    virtual bool copy(QNEllipse* theTarget) const;
    bool hasShadow() const override;

    void setCoordinates(int theX1, int theY1, int theX2, int theY2);
    void getCoordinates(int& theX1, int& theY1, int& theX2, int& theY2) const;

private:
    int itsX1;
    int itsY1;
    int itsX2;
    int itsY2;
};
