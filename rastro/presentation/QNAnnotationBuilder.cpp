/*
 * Makes drawable annotations from values read out of Java objects and hands them to a collection.
 * A reader first calls open to get a readable object, then makes single lines, texts and
 * rectangles, or appends a whole label or marker at once. Each new annotation is held by a
 * unique_ptr until append passes it to the collection. A failed allocation travels as null and is
 * dropped by append, so the other parts of a group are still added.
 */
#include "rastro/presentation/QNAnnotationBuilder.h"

#include <new>

#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNRectangle.h"
#include "rastro/drawing/QNText.h"
#include "rastro/presentation/QNAnnotationReader.h"
#include "rastro/presentation/QNCoordinate.h"

std::optional<JavaAnnotationObject> QNAnnotationBuilder::open(JNIEnv* env, jobject object,
                                                               QNAnnotationCollection* collection, jobject overlay,
                                                               jclass javaClass, const char* reader) {
    // A missing object is ordinary and ends quietly, so it is tested before the collection, whose
    // absence is logged.
    if (!object)
        return std::nullopt;
    if (!collection) {
        QNUtil::log(QNR_LOG_WARNING, "%s : Invalid Argument theAnnotationCollection == NULL", reader);
        return std::nullopt;
    }
    // The reader keeps the references as given without taking new ones, so they must outlive the
    // returned value.
    JavaAnnotationObject java(env, object, javaClass, overlay);
    if (!java.readable())
        return std::nullopt;
    return java;
}

POINT QNAnnotationBuilder::point(const JavaAnnotationObject& java, jmethodID getter) {
    // The getter leaves the coordinates untouched when there is no point, so these zeros are the
    // result; a caller cannot tell that from a real point at the origin.
    POINT at{0, 0};
    java.point(getter, at.x, at.y);
    return at;
}

std::unique_ptr<QNLine> QNAnnotationBuilder::line(const POINT& from, const POINT& to) {
    std::unique_ptr<QNLine> made(new (std::nothrow) QNLine());
    if (made) {
        made->setStartX(from.x);
        made->setStartY(from.y);
        made->setEndX(to.x);
        made->setEndY(to.y);
    }
    return made;
}

std::unique_ptr<QNText> QNAnnotationBuilder::text(const RWCString& text, const RECT& box, int style) {
    std::unique_ptr<QNText> made(new (std::nothrow) QNText(text));
    if (made) {
        // Takes left, top, right, bottom, the order of RECT.
        made->setBoundingBox(box.left, box.top, box.right, box.bottom);
        made->setStyle(style);
    }
    return made;
}

std::unique_ptr<QNRectangle> QNAnnotationBuilder::rectangle(const RECT& box) {
    std::unique_ptr<QNRectangle> made(new (std::nothrow) QNRectangle());
    if (made) {
        made->setTop(box.top);
        made->setLeft(box.left);
        made->setBottom(box.bottom);
        made->setRight(box.right);
    }
    return made;
}

void QNAnnotationBuilder::append(QNAnnotationCollection* collection, std::unique_ptr<QNAnnotation> annotation) {
    if (!collection || !annotation)
        return;
    // The collection owns the annotation once it holds it; should the list fail to grow, it is deleted here.
    collection->addAnnotation(annotation.get());
    // Let go only after the call has returned: releasing earlier would leak the annotation if
    // adding it threw.
    annotation.release();
}

POINT QNAnnotationBuilder::centre(const RECT& box) {
    // The half is added to the first edge, so an odd width is cut toward that edge: 10 to 21 gives
    // 10 + 11 / 2 = 15, while the reversed 21 to 10 gives 21 - 5 = 16.
    return POINT{QNCoordinate::middle(box.left, box.right), QNCoordinate::middle(box.top, box.bottom)};
}

// The three parts are independent: a label may have an anchor line or a highlight without text,
// and the warning colour touches the text alone.
void QNAnnotationBuilder::appendLabel(QNAnnotationCollection* collection, const Label& label) {
    if (label.anchored) {
        // The line ends at the centre of the box even when neither highlight nor text is appended
        // there.
        std::unique_ptr<QNLine> anchor = line(label.anchor, centre(label.box));
        if (anchor)
            anchor->setStyle(kDotted);
        append(collection, std::move(anchor));
    }
    if (label.highlighted)
        append(collection, rectangle(label.box));
    if (!label.text.isNull()) {
        std::unique_ptr<QNText> shown = text(label.text, label.box, label.style);
        if (shown && label.warning)
            shown->setColor(kRed);
        append(collection, std::move(shown));
    }
}

void QNAnnotationBuilder::appendMarker(QNAnnotationCollection* collection, bool shown, const POINT& at) {
    // The marker comes as a raw pointer that is owned from here on, so it is wrapped at once.
    if (shown)
        append(collection, std::unique_ptr<QNPoint>(QNAnnotationReader::makeHighlightMarker(at.x, at.y)));
}

void QNAnnotationBuilder::appendMarker(QNAnnotationCollection* collection, bool shown, const POINT& at,
                                       COLORREF colour) {
    if (!shown)
        return;
    std::unique_ptr<QNPoint> marker(QNAnnotationReader::makeHighlightMarker(at.x, at.y));
    // The colour has to be set before append, which empties the pointer.
    if (marker)
        marker->setColor(colour);
    append(collection, std::move(marker));
}
