#pragma once

#include "platform/rw/RWCString.h"

class QNText;

// The mammography view code shown in one corner of the image (0 top left, 1 top right, 2 bottom left,
// 3 bottom right), with its font. It owns its text.
class QNMGViewCodeOverlay {
public:
    QNMGViewCodeOverlay();
    QNMGViewCodeOverlay(const QNMGViewCodeOverlay&) = delete;
    QNMGViewCodeOverlay& operator=(const QNMGViewCodeOverlay&) = delete;
    virtual ~QNMGViewCodeOverlay();

    // Replaces the text; a text that is not empty marks the view code present (an empty one never clears
    // the mark).
    void setViewCode(const RWCString& theViewCode);
    QNText* getViewCode() const { return itsViewCode; }
    bool isPresent() const { return itsPresent; }
    const RWCString& getFontName() const { return itsFontName; }
    int getFontSize() const { return itsFontSize; }
    int getFontWeight() const { return itsFontWeight; }
    int getPosition() const { return itsPosition; }
    void setPosition(int thePosition) { itsPosition = thePosition; }

private:
    QNText* itsViewCode;
    RWCString itsFontName;
    int itsFontSize;
    int itsFontWeight;
    bool itsPresent;
    int itsPosition;
};
