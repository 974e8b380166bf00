#pragma once

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNObject.h"

// The base of every drawable annotation: pen style (or DrawTextA format flags for texts), kind, pen width
// and colour (a COLORREF, 0x00BBGGRR). The kind is fixed by each class's constructor and never changes, so
// the type tests always tell the object's real class.
//
// Under the process-wide shadow mode an annotation that has a shadow is drawn twice: first its shadow, a
// black copy with the shadow's pen style and a wider pen, then the annotation itself in white
// (QNAnnotationCollection::addAnnotation).
class QNAnnotation : public QNObject {
public:
    enum Kind { kNone = 0, kText = 1, kLine = 2, kEllipse = 3, kPoint = 4, kRectangle = 5, kIcon = 6 };

    static constexpr COLORREF kYellow = 0x00FFFF;
    static constexpr COLORREF kWhite = 0xFFFFFF;
    static constexpr COLORREF kBlack = 0x000000;

    QNAnnotation();
    QNAnnotation(const QNAnnotation&) = delete;
    QNAnnotation& operator=(const QNAnnotation&) = delete;
    ~QNAnnotation() override;

    // A new object of the same kind with every field copied; null when it cannot be allocated.
    virtual QNAnnotation* clone() const;
    // Copies style, thickness and colour into the target (which keeps its own kind); false for null.
    virtual bool copy(QNAnnotation* theTarget) const;
    // A clone drawn as this annotation's shadow: the shadow's pen style and width, black. Null when the
    // clone cannot be made.
    virtual QNAnnotation* createShadow() const;
    virtual bool hasShadow() const;
    virtual int getShadowPenStyle() const;
    virtual int getShadowWidth() const;

    int getStyle() const { return itsStyle; }
    void setStyle(int theStyle) { itsStyle = theStyle; }
    int getType() const { return itsType; }
    int getThickness() const { return itsThickness; }
    void setThickness(int theThickness) { itsThickness = theThickness; }
    COLORREF getColor() const { return itsColor; }
    void setColor(COLORREF theColor) { itsColor = theColor; }

    bool isText() const { return itsType == kText; }
    bool isLine() const { return itsType == kLine; }
    bool isEllipse() const { return itsType == kEllipse; }
    bool isPoint() const { return itsType == kPoint; }
    bool isRectangle() const { return itsType == kRectangle; }
    bool isIcon() const { return itsType == kIcon; }
    // True when the red, green and blue bytes of the colour are not all equal.
    bool hasNonGrayColor() const;

protected:
    // For the kinds: sets the class name and the kind.
    QNAnnotation(const char* theClassName, Kind theType);
    // The shadow width of the kinds that widen their shadow by three pixels instead of two, without
    // overflowing for absurd widths.
    int widenedBy(int thePixels) const;

private:
    int itsStyle;
    int itsType;
    int itsThickness;
    COLORREF itsColor;
};
