/*
 * Sorts overlay texts into per-area lists and notes whether a coloured one was passed in. addText
 * creates each text, applies its prefix, tests the colour and then files it by area. The lists own
 * the texts, so pointers from getText end with the overlay.
 */
#include "rastro/drawing/QNDICOMOverlay.h"

#include "rastro/drawing/QNText.h"

QNDICOMOverlay::QNDICOMOverlay()
    : itsTexts{RWTValOrderedVector<QNText*>(64), RWTValOrderedVector<QNText*>(64), RWTValOrderedVector<QNText*>(64),
               RWTValOrderedVector<QNText*>(64), RWTValOrderedVector<QNText*>(64), RWTValOrderedVector<QNText*>(64),
               RWTValOrderedVector<QNText*>(64), RWTValOrderedVector<QNText*>(64)},
      itsFontSize(0), itsFontStyle(0), itsColoredText(false) {}

QNDICOMOverlay::~QNDICOMOverlay() {
    for (RWTValOrderedVector<QNText*>& area : itsTexts)
        for (QNText* text : area)
            delete text;
}

void QNDICOMOverlay::addText(int theArea, const RWCString& theText) {
    QNText* text = new QNText(theText);
    text->applyStylePrefix();
    // Once set, the flag is not tested again, so a later grey text cannot clear it.
    if (!itsColoredText)
        itsColoredText = text->hasNonGrayColor();
    if (isArea(theArea))
        itsTexts[theArea].append(text);
    else
        delete text;
}

int QNDICOMOverlay::getTextCount(int theArea) const {
    return isArea(theArea) ? static_cast<int>(itsTexts[theArea].entries()) : 0;
}

QNText* QNDICOMOverlay::getText(int theArea, int theIndex) const {
    // The area is checked before it indexes the array, which unlike the vector has no bounds check
    // of its own.
    if (!isArea(theArea))
        return nullptr;
    // A negative index turns into one far past the end, which the vector refuses.
    return itsTexts[theArea].at(static_cast<size_t>(theIndex));
}
