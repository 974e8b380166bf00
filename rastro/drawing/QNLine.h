#pragma once

#include "rastro/drawing/QNAnnotation.h"

// A line from start to end, optionally with 7-pixel ticks across both ends, a tick across the end only,
// or an arrow head of the arrow size at the start. Its style is a pen style. Its shadow is drawn with
// PS_INSIDEFRAME and a pen three pixels wider.
class QNLine : public QNAnnotation {
public:
    QNLine();
    ~QNLine() override;

    QNAnnotation* clone() const override;
    using QNAnnotation::copy;
    // Copies the base fields and every field of the line into the target; false for null.
    virtual bool copy(QNLine* theTarget) const;
    bool hasShadow() const override;
    int getShadowPenStyle() const override;
    int getShadowWidth() const override;

    int getStartX() const { return itsStartX; }
    void setStartX(int theX) { itsStartX = theX; }
    int getStartY() const { return itsStartY; }
    void setStartY(int theY) { itsStartY = theY; }
    int getEndX() const { return itsEndX; }
    void setEndX(int theX) { itsEndX = theX; }
    int getEndY() const { return itsEndY; }
    void setEndY(int theY) { itsEndY = theY; }
    bool getShowEndMarkers() const { return itsShowEndMarkers; }
    void setShowEndMarkers(bool theShow) { itsShowEndMarkers = theShow; }
    int getArrowSize() const { return itsArrowSize; }
    void setArrowSize(int theSize) { itsArrowSize = theSize; }
    bool getShowArrow() const { return itsShowArrow; }
    void setShowArrow(bool theShow) { itsShowArrow = theShow; }
    bool getShowEndMarker() const { return itsShowEndMarker; }
    void setShowEndMarker(bool theShow) { itsShowEndMarker = theShow; }

private:
    int itsStartX;
    int itsStartY;
    int itsEndX;
    int itsEndY;
    bool itsShowEndMarkers;
    int itsArrowSize;
    bool itsShowArrow;
    bool itsShowEndMarker;
};
