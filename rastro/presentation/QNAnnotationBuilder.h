#pragma once

#include <jni.h>

#include <memory>
#include <optional>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/JavaAnnotationObject.h"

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

    // The object a reader reads, when it may append: nothing for a null object, or for a null collection,
    // which is logged as "<reader> : Invalid Argument theAnnotationCollection == NULL"; nothing also for an
    // object that is not of the class (or no class).
    static std::optional<JavaAnnotationObject> open(JNIEnv* env, jobject object, QNAnnotationCollection* collection,
                                                    jobject overlay, jclass javaClass, const char* reader);
    // The point a getter of the overlay argument returns; (0, 0) when there is none.
    static POINT point(const JavaAnnotationObject& java, jmethodID getter);

    // Runs a reader's body: a QNException is logged as the error "<reader> : Caught exception <text>." and
    // passed on unless swallowed; anything else is logged as the fatal "<reader> : Caught unhandled exception
    // while <activity>." and passed on.
    template <class Body>
    static void guarded(const char* reader, const char* activity, bool swallowQNException, Body&& body) {
        try {
            body();
        } catch (const QNException& e) {
            QNUtil::log(QNR_LOG_ERROR, "%s : Caught exception %s.", reader, e.why());
            if (!swallowQNException)
                throw;
        } catch (...) {
            QNUtil::log(QNR_LOG_FATAL, "%s : Caught unhandled exception while %s.", reader, activity);
            throw;
        }
    }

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
