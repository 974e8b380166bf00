#pragma once

#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"

class QNAnnotation;
class QNAnnotationCollection;
class QNLine;
class QNRectangle;
class QNText;

// The building blocks of the Java annotation conversion: new drawable annotations made from read values, and
// the groups that several readers append the same way. An annotation that cannot be allocated is left out.
class QNAnnotationBuilder {
public:
    QNAnnotationBuilder() = delete;

    // Pen style of dotted lines and rectangles.
    static constexpr int kDotted = 2;
    // DrawTextA formats: several left-aligned lines; one centred line.
    static constexpr int kSeveralLines = 260;
    static constexpr int kOneLine = 293;
    static constexpr COLORREF kRed = 0x0000FF;

    // A label as the measurements carry it: its box, the anchor line to the box's centre, the box's highlight
    // and the text.
    struct Label {
        RECT box{0, 0, 0, 0};
        bool anchored = false;
        POINT anchor{0, 0};
        bool highlighted = false;
        RWCString text;
        int style = kOneLine;
        bool warning = false;
    };

    static std::unique_ptr<QNLine> line(const POINT& from, const POINT& to);
    static std::unique_ptr<QNText> text(const RWCString& text, const RECT& box, int style);
    // A rectangle on the box (given to the rectangle as top, left, bottom, right).
    static std::unique_ptr<QNRectangle> rectangle(const RECT& box);

    // Hands the annotation to the collection (nothing for null).
    static void append(QNAnnotationCollection* collection, std::unique_ptr<QNAnnotation> annotation);
    template <class Kind> static void append(QNAnnotationCollection* collection, std::unique_ptr<Kind> annotation) {
        append(collection, std::unique_ptr<QNAnnotation>(annotation.release()));
    }

    // The box's centre: left + (right - left) / 2, top + (bottom - top) / 2, truncating toward zero.
    static POINT centre(const RECT& box);
    // The label's annotations in order: the dotted anchor line, the box's rectangle, the text (red for a
    // warning) when it is not empty.
    static void appendLabel(QNAnnotationCollection* collection, const Label& label);
    // A highlight marker at the point when shown (QNAnnotationReader::makeHighlightMarker), in the colour when
    // one is given.
    static void appendMarker(QNAnnotationCollection* collection, bool shown, const POINT& at);
    static void appendMarker(QNAnnotationCollection* collection, bool shown, const POINT& at, COLORREF colour);
};
