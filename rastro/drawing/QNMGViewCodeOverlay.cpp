/*
 * Holds the view code's text object and font settings, replacing the text whole whenever the code
 * changes.
 */
#include "rastro/drawing/QNMGViewCodeOverlay.h"

#include "rastro/drawing/QNText.h"

QNMGViewCodeOverlay::QNMGViewCodeOverlay()
    : itsViewCode(nullptr), itsFontName("MS Sans Serif"), itsFontSize(10), itsFontWeight(0), itsPresent(false),
      itsPosition(0) {}

QNMGViewCodeOverlay::~QNMGViewCodeOverlay() { delete itsViewCode; }

void QNMGViewCodeOverlay::setViewCode(const RWCString& theViewCode) {
    // Built before the old text is deleted, so an exception here leaves the overlay unchanged.
    QNText* text = new QNText(theViewCode);
    delete itsViewCode;
    itsViewCode = text;
    if (!theViewCode.isNull())
        itsPresent = true;
}
