/*
 * Stores a text with its box and look, and turns a style prefix at the start of the text into a
 * colour and a style class. The prefix stays part of the text until applyStylePrefix is called, so
 * getText answers it unstripped before that. The style class is changed only there and by copy.
 */
#include "rastro/drawing/QNText.h"

#include <cstring>
#include <new>

namespace {

// One row of the prefix table. Each prefix has a single underscore, at its end, so no prefix is
// the start of another and at most one row can match a text.
struct StylePrefix {
    const char* prefix;
    int styleClass;
    COLORREF color;
};

// In the order they are tried.
constexpr StylePrefix kStylePrefixes[] = {
    {"BOLD_", 1, QNAnnotation::kYellow},         {"BOLDHILITE_", 5, QNAnnotation::kYellow},
    {"BOLDWHITESM_", 2, QNAnnotation::kWhite},   {"BOLDWHITEREG_", 3, QNAnnotation::kWhite},
    {"BOLDWHITELG_", 4, QNAnnotation::kWhite},   {"HILITE_", 6, QNAnnotation::kYellow},
    {"BOLDHILITELG_", 7, QNAnnotation::kYellow}, {"BOLDHILITESM_", 8, QNAnnotation::kYellow},
    {"HILITESM_", 9, QNAnnotation::kYellow},     {"HILITELG_", 10, QNAnnotation::kYellow},
};

} // namespace

QNText::QNText() : QNText(RWCString()) {}

QNText::QNText(const RWCString& theText)
    : QNAnnotation("QNText", kText), itsText(theText), itsLeft(0), itsTop(0), itsRight(0), itsBottom(0),
      itsOpaqueBackground(false), itsStyleClass(0) {}

QNText::~QNText() = default;

QNAnnotation* QNText::clone() const {
    QNText* copied = new (std::nothrow) QNText();
    if (copied)
        copy(copied);
    return copied;
}

bool QNText::copy(QNText* theTarget) const {
    if (!QNAnnotation::copy(theTarget))
        return false;
    theTarget->itsText = itsText;
    theTarget->itsLeft = itsLeft;
    theTarget->itsTop = itsTop;
    theTarget->itsRight = itsRight;
    theTarget->itsBottom = itsBottom;
    theTarget->itsOpaqueBackground = itsOpaqueBackground;
    theTarget->itsStyleClass = itsStyleClass;
    return true;
}

void QNText::getBoundingBox(int& theLeft, int& theTop, int& theRight, int& theBottom) const {
    theLeft = itsLeft;
    theTop = itsTop;
    theRight = itsRight;
    theBottom = itsBottom;
}

void QNText::setBoundingBox(int theLeft, int theTop, int theRight, int theBottom) {
    itsLeft = theLeft;
    itsTop = theTop;
    itsRight = theRight;
    itsBottom = theBottom;
}

// "BOLDHILITE_Lung" fails on "BOLD_" at its fifth character, matches the next row and becomes
// "Lung", yellow, class 5. Each call strips one prefix, so a second call could strip another.
bool QNText::applyStylePrefix() {
    for (const StylePrefix& style : kStylePrefixes) {
        const std::size_t length = std::strlen(style.prefix);
        // The length test keeps memcmp from reading past a text shorter than the prefix.
        if (itsText.length() >= length && std::memcmp(itsText.data(), style.prefix, length) == 0) {
            itsText.remove(0, length);
            setColor(style.color);
            itsStyleClass = style.styleClass;
            return true;
        }
    }
    return false;
}
