#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"

class QNText;

// The CAD marking summary: its text lines (owned), font and screen area.
class QNCADMarkingSummaryOverlay {
public:
    QNCADMarkingSummaryOverlay();
    QNCADMarkingSummaryOverlay(const QNCADMarkingSummaryOverlay&) = delete;
    QNCADMarkingSummaryOverlay& operator=(const QNCADMarkingSummaryOverlay&) = delete;
    virtual ~QNCADMarkingSummaryOverlay();

    // A new line with the text as it stands (no style prefix).
    void addTextLine(const RWCString& theText);
    int getTextLineCount() const;
    // An index outside the lines throws RWBoundsErr.
    QNText* getTextLine(int theIndex) const;

    const RWCString& getFontName() const { return itsFontName; }
    void setFontName(const RWCString& theFontName) { itsFontName = theFontName; }
    int getFontSize() const { return itsFontSize; }
    void setFontSize(int theFontSize) { itsFontSize = theFontSize; }
    int getFontWeight() const { return itsFontWeight; }
    void setFontWeight(int theFontWeight) { itsFontWeight = theFontWeight; }
    int getPosition() const { return itsPosition; }
    void setPosition(int thePosition) { itsPosition = thePosition; }

private:
    RWTValOrderedVector<QNText*> itsLines;
    RWCString itsFontName;
    int itsFontSize;
    int itsFontWeight;
    int itsPosition;
};
