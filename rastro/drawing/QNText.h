#pragma once

#include "platform/rw/RWCString.h"
#include "rastro/drawing/QNAnnotation.h"

// A text annotation: the text, its bounding box, whether it is drawn on an opaque (black) background, and
// the style class that a prefix of the text chose (the font of a DICOM overlay text: 0 none, 1 to 10 as
// applyStylePrefix lists them). Its style is a DrawTextA format. Texts get no shadow copy; under the
// shadow mode they are drawn with a shadow of their own.
class QNText : public QNAnnotation {
public:
    QNText();
    explicit QNText(const RWCString& theText);
    ~QNText() override;

    QNAnnotation* clone() const override;
    using QNAnnotation::copy;
    // Copies the base fields and every field of the text into the target; false for null.
    virtual bool copy(QNText* theTarget) const;

    RWCString getText() const { return itsText; }
    void setText(const RWCString& theText) { itsText = theText; }
    void getBoundingBox(int& theLeft, int& theTop, int& theRight, int& theBottom) const;
    void setBoundingBox(int theLeft, int theTop, int theRight, int theBottom);
    void setOpaqueBackground(bool theOpaque) { itsOpaqueBackground = theOpaque; }
    bool isOpaqueBackground() const { return itsOpaqueBackground; }
    int getStyleClass() const { return itsStyleClass; }

    // Looks at the very beginning of the text (exact case) for the style prefixes in their order; the
    // first that matches is removed and sets the colour and the style class (true). Without a match
    // nothing changes (false).
    //   "BOLD_" 1 yellow, "BOLDHILITE_" 5 yellow, "BOLDWHITESM_" 2 white, "BOLDWHITEREG_" 3 white,
    //   "BOLDWHITELG_" 4 white, "HILITE_" 6 yellow, "BOLDHILITELG_" 7 yellow, "BOLDHILITESM_" 8 yellow,
    //   "HILITESM_" 9 yellow, "HILITELG_" 10 yellow.
    bool applyStylePrefix();

private:
    RWCString itsText;
    int itsLeft;
    int itsTop;
    int itsRight;
    int itsBottom;
    bool itsOpaqueBackground;
    int itsStyleClass;
};
