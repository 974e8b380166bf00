/*
 * Keeps the summary's lines in the order they were added, as text objects created here from plain
 * strings and deleted with the overlay, so a pointer from getTextLine must not outlive it or be
 * deleted by the caller.
 */
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"

#include "rastro/drawing/QNText.h"

// 64 is the starting capacity, not a count: the list begins empty.
QNCADMarkingSummaryOverlay::QNCADMarkingSummaryOverlay()
    : itsLines(64), itsFontName("MS Sans Serif"), itsFontSize(10), itsFontWeight(0), itsPosition(0) {}

QNCADMarkingSummaryOverlay::~QNCADMarkingSummaryOverlay() {
    for (QNText* line : itsLines)
        delete line;
}

void QNCADMarkingSummaryOverlay::addTextLine(const RWCString& theText) { itsLines.append(new QNText(theText)); }

int QNCADMarkingSummaryOverlay::getTextLineCount() const { return static_cast<int>(itsLines.entries()); }

QNText* QNCADMarkingSummaryOverlay::getTextLine(int theIndex) const {
    // A negative index turns into one far past the end, which the vector refuses.
    return itsLines.at(static_cast<size_t>(theIndex));
}
