// The readers of texts, arrows, graphic objects, CAD markings, spine labels, overlay icons and ultrasound
// regions.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNEllipse.h"
#include "rastro/drawing/QNIcon.h"
#include "rastro/drawing/QNIconCache.h"
#include "rastro/drawing/QNIconNode.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNRectangle.h"
#include "rastro/drawing/QNText.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/JavaAnnotationObject.h"
#include "rastro/presentation/QNAnnotationBuilder.h"
#include "rastro/presentation/QNAnnotationReader.h"
#include "rastro/presentation/QNCoordinate.h"

namespace {

using Builder = QNAnnotationBuilder;
using ClassByName = JavaAnnotationObject::ClassByName;

// A macro rather than a constant, because the class paths are built by joining adjacent string
// literals, as in QN_PRESENTATION_CLASS "GraphicObject". The slashes are the form JNI uses for
// class names.
#define QN_PRESENTATION_CLASS "com/quorin/renderer/presentation/"

constexpr COLORREF kGreen = 0x00FF00;
// A COLORREF is laid out as 0x00BBGGRR, so this is red 0x8C, green 0x80 and blue 0xC8, not the
// other way round.
constexpr COLORREF kSpineLabel = 0xC8808C;
constexpr COLORREF kOddVertebra = 0xC04080;

// Drops the success flag that java.point returns, so a caller cannot tell a failed read from a
// real point. Where that matters java.point is called directly, as for the anchor in addTextObject
// and the arrow end in addVertebraAnnotation.
POINT ReadPoint(const JavaAnnotationObject& java, const char* name) {
    POINT point{0, 0};
    java.point(java.method(name, QN_JAVA_POINT_GETTER), point.x, point.y);
    return point;
}

// This helper and the next three each pair a getter name with the signature for one result type.
// JNI finds a method by name and signature together, so the helper has to match the Java return
// type.
RECT ReadRectangle(const JavaAnnotationObject& java, const char* name) {
    return java.rectangle(java.method(name, QN_JAVA_RECTANGLE_GETTER));
}

bool ReadFlag(const JavaAnnotationObject& java, const char* name) {
    return java.flag(java.method(name, QN_JAVA_FLAG_GETTER));
}

int ReadInt(const JavaAnnotationObject& java, const char* name) {
    return java.integer(java.method(name, QN_JAVA_INT_GETTER));
}

RWCString ReadText(const JavaAnnotationObject& java, const char* name) {
    return java.text(java.method(name, QN_JAVA_STRING_GETTER));
}

// Guards against lines of zero length: they have no direction, so the readers give them no arrow
// head or end ticks.
bool Differ(const POINT& a, const POINT& b) { return a.x != b.x || a.y != b.y; }

// A line in the colour (when given) with the style, appended.
void AppendLine(QNAnnotationCollection* collection, const POINT& from, const POINT& to, int style, COLORREF colour) {
    // The result is tested before the setters run, but the append is made either way, so
    // Builder::append has to accept a null pointer.
    std::unique_ptr<QNLine> line = Builder::line(from, to);
    if (line) {
        line->setStyle(style);
        line->setColor(colour);
    }
    Builder::append(collection, std::move(line));
}

// Sets the colour explicitly, which is how spine labels replace the yellow default.
void AppendText(QNAnnotationCollection* collection, const RWCString& text, const RECT& box, int style,
                COLORREF colour = QNAnnotation::kYellow) {
    std::unique_ptr<QNText> shown = Builder::text(text, box, style);
    if (shown)
        shown->setColor(colour);
    Builder::append(collection, std::move(shown));
}

// The floats of a graphic object's data as pixel coordinates.
int Pixel(float value) { return QNCoordinate::truncate(value); }

// The two line readers of ultrasound regions: the label, then the line with an arrow head at its start or
// with ticks at both ends.
void AddUSRegionMeasurement(JNIEnv* env, jobject object, QNAnnotationCollection* collection, jobject overlay,
                            const char* className, const char* reader, bool arrow) {
    // Declared before opened and so destroyed after it: the class reference has to stay valid for
    // as long as the object opened with it is in use.
    ClassByName javaClass(env, className);
    auto opened = Builder::open(env, object, collection, overlay, javaClass.get(), reader);
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    POINT start = ReadPoint(java, "getStartPoint");
    POINT end = ReadPoint(java, "getEndPoint");
    RECT box = ReadRectangle(java, "getLabelBoundingBox");
    RWCString label = ReadText(java, "getLabel");
    if (!label.isNull())
        AppendText(collection, label, box, Builder::kOneLine);
    std::unique_ptr<QNLine> line = Builder::line(start, end);
    // When both points coincide, say at (40,40), the line is still appended, but with neither head
    // nor ticks.
    if (line && Differ(start, end)) {
        if (arrow)
            line->setShowArrow(true);
        else
            line->setShowEndMarkers(true);
    }
    Builder::append(collection, std::move(line));
}

// Every non-null element of the vector that the state's method (by name) returns, through the reader.
template <class Reader>
void ConvertStateVector(JNIEnv* env, jclass stateClass, jobject state, const char* method, Reader reader) {
    // JNI forbids most calls while a Java exception is pending, so this test comes before the
    // state's method is called. The readers passed in hold references to their callers' arguments
    // and must not be kept after the return.
    if (!env || env->ExceptionCheck())
        return;
    jobject vector = QNUtil::callVectorMethod(env, stateClass, state, method);
    JavaAnnotationObject::forEachElement(env, vector, reader);
    if (vector)
        env->DeleteLocalRef(vector);
}

} // namespace

void QNAnnotationReader::addTextAnnotation(JNIEnv* env, jobject text, QNAnnotationCollection* collection,
                                           jobject overlay) {
    // The class and method IDs come ready from the table in QNUtil::javaIDs(), so nothing is
    // looked up by name here, unlike in the readers that use ClassByName.
    const auto& slots = QNUtil::javaIDs().textAnnotation;
    auto opened = Builder::open(env, text, collection, overlay, slots.javaClass, "addTextAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    RECT box = java.rectangle(slots.getLabelBoundingBox);
    // The highlight frame is appended before the text and does not depend on it: a highlighted
    // annotation without text still gets its frame.
    if (java.flag(slots.isHighlight))
        Builder::append(collection, Builder::rectangle(box));
    RWCString shown = java.text(slots.getText);
    if (!shown.isNull())
        Builder::append(collection, Builder::text(shown, box, Builder::kOneLine));
}

void QNAnnotationReader::addTextObject(JNIEnv* env, jobject text, QNAnnotationCollection* collection,
                                       jobject overlay) {
    const auto& slots = QNUtil::javaIDs().textObject;
    auto opened = Builder::open(env, text, collection, overlay, slots.javaClass, "addTextObject");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    RWCString value = java.text(slots.getUnformattedTextValue);
    RECT box = java.rectangle(slots.getBoundingBox);
    AppendText(collection, value, box, Builder::kSeveralLines);
    POINT anchor{0, 0};
    // The anchor is read only if it is visible, and the line is added only if that read succeeds;
    // otherwise a line could run from the preset (0,0). With an anchor at (80,90) and a box
    // starting at (100,50), the dotted line goes from (80,90) to (100,50).
    if (java.flag(slots.getAnchorPointVisibility) && java.point(slots.getAnchorPoint, anchor.x, anchor.y))
        AppendLine(collection, anchor, POINT{box.left, box.top}, Builder::kDotted, QNAnnotation::kYellow);
}

void QNAnnotationReader::addArrowAnnotation(JNIEnv* env, jobject arrow, QNAnnotationCollection* collection,
                                            jobject overlay) {
    ClassByName arrowClass(env, QN_PRESENTATION_CLASS "ArrowAnnotation");
    auto opened = Builder::open(env, arrow, collection, overlay, arrowClass.get(), "addArrowAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    // The highlight state picks which getter is called, so the width used for a highlighted arrow
    // is decided on the Java side.
    int thickness = ReadFlag(java, "isHighlight") ? ReadInt(java, "getHighlightThickness")
                                                    : ReadInt(java, "getThickness");
    POINT start = ReadPoint(java, "getStartPoint");
    POINT end = ReadPoint(java, "getEndPoint");
    Builder::Label label;
    label.box = ReadRectangle(java, "getLabelBoundingBox");
    // Both flags are needed: an anchor without a label would leave a connecting line that leads to
    // nothing.
    label.anchored = ReadFlag(java, "isLabelAnchor") && ReadFlag(java, "hasLabel");
    // Gives the anchor a defined value in every case; the Java anchor point is read over it only
    // for an anchored label.
    label.anchor = start;
    if (label.anchored)
        java.point(java.method("getAnchorPoint", QN_JAVA_POINT_GETTER), label.anchor.x, label.anchor.y);
    label.highlighted = ReadFlag(java, "isLabelHighlight");
    label.text = ReadText(java, "getLabel");
    // The label goes into the collection first, then the arrow line, then the markers of its two
    // ends. Keep this order if the order of the collection matters to its users.
    Builder::appendLabel(collection, label);
    std::unique_ptr<QNLine> line = Builder::line(start, end);
    if (line) {
        line->setThickness(thickness);
        line->setShowArrow(Differ(start, end));
    }
    Builder::append(collection, std::move(line));
    Builder::appendMarker(collection, ReadFlag(java, "isStartPointHighlight"), start);
    Builder::appendMarker(collection, ReadFlag(java, "isEndPointHighlight"), end);
}

// Turns one graphic object into shapes according to its type string and a flat array of x, y
// floats. Each type demands its own number of values, and an array of the wrong length adds
// nothing. With asCADMarking the shapes are white and those that touch clip are left out; without
// it they are yellow and clip has no effect.
void QNAnnotationReader::addGraphicAnnotation(JNIEnv* env, jobject graphic, QNAnnotationCollection* collection,
                                              jobject overlay, int thickness, bool asCADMarking, const RECT& clip) {
    ClassByName graphicClass(env, QN_PRESENTATION_CLASS "GraphicObject");
    auto opened = Builder::open(env, graphic, collection, overlay, graphicClass.get(), "addGraphicAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    RWCString type = ReadText(java, "getGraphicType");
    auto data = static_cast<jfloatArray>(java.object(
        java.method("getGraphicData", "(Lcom/quorin/renderer/presentation/IPSOverlayInterface;)[F"), true));
    if (!data)
        return;
    // The method's signature makes the result a float array.
    std::vector<float> values(static_cast<std::size_t>(env->GetArrayLength(data)));
    // The values are copied out so that the Java array can be released before the first shape is
    // built; the early returns below then have nothing to free. An empty array passes through here
    // and fails the length check of its type.
    if (!values.empty())
        env->GetFloatArrayRegion(data, 0, static_cast<jsize>(values.size()), values.data());
    env->DeleteLocalRef(data);

    const COLORREF colour = asCADMarking ? QNAnnotation::kWhite : QNAnnotation::kYellow;
    const std::size_t n = values.size();
    // For CAD markings clip is an area to keep free, so a true result means the shape is dropped.
    // For other graphics the result is false whatever the point.
    auto inside = [&](int x, int y) {
        return asCADMarking && QNUtil::isPointInside(clip.left, clip.top, clip.right, clip.bottom, x, y);
    };
    // The common end of every shape: it takes the base type, so lines, points and ellipses all
    // receive thickness and colour here. A shape that could not be created is dropped.
    auto finish = [&](std::unique_ptr<QNAnnotation> shape) {
        if (!shape)
            return;
        shape->setThickness(thickness);
        shape->setColor(colour);
        Builder::append(collection, std::move(shape));
    };
    // Takes the corners of the bounding box in the order left, top, right, bottom. A CAD marking
    // is judged by this box, not by the curve inside it, so it can be dropped although only a
    // corner of the box meets clip.
    auto ellipse = [&](int x1, int y1, int x2, int y2) {
        if (asCADMarking &&
            QNUtil::isRectangleCrossing(clip.left, clip.top, clip.right, clip.bottom, x1, y1, x2, y2))
            return;
        std::unique_ptr<QNEllipse> shape(new (std::nothrow) QNEllipse());
        if (shape)
            shape->setCoordinates(x1, y1, x2, y2);
        finish(std::move(shape));
    };

    if (type == "POLYLINE") {
        // A segment needs two points, so four values, and an odd count would leave an x without
        // its y.
        if (n < 4 || n % 2 != 0)
            return;
        // Steps by one point and reads two, so neighbouring segments share a point. The six values
        // 1,1,5,1,5,9 give the lines (1,1) to (5,1) and (5,1) to (5,9).
        for (std::size_t i = 0; i + 3 < n; i += 2) {
            POINT from{Pixel(values[i]), Pixel(values[i + 1])};
            POINT to{Pixel(values[i + 2]), Pixel(values[i + 3])};
            // Only this segment is skipped; the loop goes on, so a CAD polyline can come out with
            // gaps where its points fall inside clip.
            if (inside(from.x, from.y) || inside(to.x, to.y))
                continue;
            finish(Builder::line(from, to));
        }
    } else if (type == "POINT") {
        if (n != 2)
            return;
        int x = Pixel(values[0]), y = Pixel(values[1]);
        if (inside(x, y))
            return;
        // The point type is read through the more specific class, which is looked up only once the
        // graphic is known to be a point that will be drawn.
        ClassByName pointClass(env, QN_PRESENTATION_CLASS "PointGraphicObject");
        RWCString pointType = QNUtil::callStringMethod(env, pointClass.get(), graphic, "getPointTypeAsString");
        std::unique_ptr<QNPoint> point(new (std::nothrow) QNPoint());
        if (point) {
            point->setX(x);
            point->setY(y);
            // Any string other than the two named ones falls back to the filled circle, so an
            // unfamiliar type still shows up.
            point->setShape(pointType == "CROSS" ? QNPoint::kDiagonalCross
                            : pointType == "PLUS" ? QNPoint::kUprightCross
                                                  : QNPoint::kFilledCircle);
        }
        finish(std::move(point));
    } else if (type == "CIRCLE") {
        if (n != 4)
            return;
        // The first pair is the centre and the second a point on the circle, so their distance is
        // the radius. The values 50,50,53,54 give dx = -3, dy = -4 and r = 5, hence the box 45,45
        // to 55,55.
        const float dx = values[0] - values[2], dy = values[1] - values[3];
        const float r = std::sqrt(dx * dx + dy * dy);
        ellipse(Pixel(values[0] - r), Pixel(values[1] - r), Pixel(values[0] + r), Pixel(values[1] + r));
    } else if (type == "ELLIPSE") {
        if (n != 8)
            return;
        // The four points are reduced to their upright bounding box, so their order does not
        // matter. The points (10,20), (30,20), (20,15) and (20,25) give left 10, top 15, right 30
        // and bottom 25.
        float left = values[0], top = values[1], right = values[0], bottom = values[1];
        for (std::size_t i = 2; i < 8; i += 2) {
            left = std::fmin(left, values[i]);
            right = std::fmax(right, values[i]);
            top = std::fmin(top, values[i + 1]);
            bottom = std::fmax(bottom, values[i + 1]);
        }
        ellipse(Pixel(left), Pixel(top), Pixel(right), Pixel(bottom));
    }
    // "INTERPOLATED" and any other type: nothing.
}

void QNAnnotationReader::getCADMarkings(JNIEnv* env, jobject vector, QNAnnotationCollection* collection,
                                        jobject overlay, const RECT& clip) {
    if (!collection) {
        QNUtil::log(QNR_LOG_WARNING, "getCADMarkings : Invalid Argument theAnnotationCollection == NULL");
        return;
    }
    Builder::guarded("getCADMarkings", "getting graphic annotation object", false, [&] {
        JavaAnnotationObject::forEachElement(env, vector, [&](jobject marking) {
            // CAD markings have a fixed thickness of 3. A marking that is rejected returns from
            // its own call only, and the elements after it are still read.
            addGraphicAnnotation(env, marking, collection, overlay, 3, true, clip);
        });
    });
}

void QNAnnotationReader::getCADMarkingSummaryOverlay(JNIEnv* env, jclass /*stateClass*/, jobject /*state*/,
                                                     jobject summary, QNCADMarkingSummaryOverlay* target,
                                                     jobject overlay) {
    if (!target) {
        QNUtil::log(QNR_LOG_WARNING, "getCADMarkingSummaryOverlay : Invalid Argument theOverlay == NULL");
        return;
    }
    if (!summary)
        return;
    ClassByName summaryClass(env, QN_PRESENTATION_CLASS "CADMarkingSummary");
    JavaAnnotationObject java(env, summary, summaryClass.get(), overlay);
    if (!java.readable())
        return;
    int fontSize = ReadInt(java, "getCADSummaryFontSize");
    // A size of zero or less leaves the target's present font size as it is.
    if (fontSize > 0)
        target->setFontSize(fontSize);
    // 700 is the GDI weight for bold.
    target->setFontWeight(700);
    target->setFontName(ReadText(java, "getCADSummaryFontName"));
    jmethodID location = java.method("getCADMarkingSummaryDisplayLocation",
                                     "(Lcom/quorin/renderer/presentation/IPSOverlayInterface;)I");
    // The method ID must be valid and no exception pending before CallIntMethod. The getter takes
    // the overlay as its argument, so it is passed along here.
    if (location && !env->ExceptionCheck()) {
        jint where = env->CallIntMethod(summary, location, overlay);
        // After an exception the returned number means nothing, so the position is left unchanged.
        if (!env->ExceptionCheck()) {
            // The Java locations do not map in order: 1 and 2 both become position 0, 3 becomes 2
            // and 4 becomes 1. Any other value keeps the position the target already has.
            if (where == 1 || where == 2)
                target->setPosition(0);
            else if (where == 3)
                target->setPosition(2);
            else if (where == 4)
                target->setPosition(1);
        }
    }
    jobject lines = java.object(java.method("getCADAlgorithmSummary", QN_JAVA_VECTOR_GETTER));
    JavaAnnotationObject::forEachElement(env, lines, [&](jobject line) {
        // Lines are added to the target without removing earlier ones here, so a caller that fills
        // the same overlay twice has to allow for that.
        RWCString text = QNUtil::toRWCString(env, line);
        if (!text.isNull())
            target->addTextLine(text);
    });
    if (lines)
        env->DeleteLocalRef(lines);
}

void QNAnnotationReader::getSpineAnnotations(JNIEnv* env, jobject vector, QNAnnotationCollection* collection,
                                             jobject overlay) {
    Builder::guarded("getSpineAnnotations", "getting spine annotations", true, [&] {
        if (!vector)
            return;
        if (!collection) {
            QNUtil::log(QNR_LOG_WARNING, "getSpineAnnotations : Invalid Argument theAnnotationCollection == NULL");
            return;
        }
        ClassByName vertebraClass(env, "com/quorin/presentation/SpineLabeling/VertebraSpineLabelAnnotation");
        ClassByName diskClass(env, QN_PRESENTATION_CLASS "DiskLabelAnnotation");
        // IsInstanceOf below needs both classes, so if either cannot be found no label is read,
        // even if the vector holds only the other kind.
        if (!vertebraClass.get() || !diskClass.get())
            return;
        // The first disk label ends the work: returning from the lambda skips one element, so this
        // flag has to skip each later one. For vertebra, vertebra, disk, vertebra the first two
        // vertebrae and the disk are read and the last vertebra is not.
        bool diskSeen = false;
        JavaAnnotationObject::forEachElement(env, vector, [&](jobject label) {
            if (diskSeen)
                return;
            if (env->IsInstanceOf(label, vertebraClass.get())) {
                addVertebraAnnotation(env, label, collection, overlay);
            } else if (env->IsInstanceOf(label, diskClass.get())) {
                setDiskLabelAnnotation(env, label, collection, overlay);
                // Set even if the disk label itself added nothing to the collection.
                diskSeen = true;
            }
        });
    });
}

void QNAnnotationReader::addVertebraAnnotation(JNIEnv* env, jobject vertebra, QNAnnotationCollection* collection,
                                               jobject overlay) {
    Builder::guarded("addVertebraAnnotation", "getting the vertebra annotation", false, [&] {
        // Looked up again here, so that the method can also be called for a single vertebra
        // without going through getSpineAnnotations.
        ClassByName vertebraClass(env, "com/quorin/presentation/SpineLabeling/VertebraSpineLabelAnnotation");
        auto opened = Builder::open(env, vertebra, collection, overlay, vertebraClass.get(), "addVertebraAnnotation");
        if (!opened)
            return;
        const JavaAnnotationObject& java = *opened;
        // Chosen once and used for every shape of this vertebra, so that its lines, label, markers
        // and frame match.
        const COLORREF colour = ReadFlag(java, "isOddVertebra") ? kOddVertebra : kSpineLabel;
        POINT start = ReadPoint(java, "getStartPoint");
        POINT end = ReadPoint(java, "getEndPoint");
        // The edit state decides two things: whether the dotted line from start to end is shown,
        // and which thickness the arrow gets.
        const bool editing = ReadFlag(java, "isEditState");
        if (editing)
            AppendLine(collection, start, end, Builder::kDotted, colour);
        // An X centred on the start point.
        int half = ReadInt(java, "getCrossHairLength");
        // A length of zero would shrink the X to almost nothing, so it becomes 2.
        if (half == 0)
            half = 2;
        // Widened to 64 bits so that negating it or adding one cannot overflow, whatever length
        // Java returns; QNCoordinate::offset then clamps the sum to the int range.
        const std::int64_t l = half;
        // The second end of each stroke lies one pixel further out than the first. For a start of
        // (100,100) and l = 2 the strokes run from (102,98) to (97,103) and from (98,98) to
        // (103,103). If the last pixel of a line is not drawn, as with GDI's LineTo, both cover 98
        // to 102 and stay centred.
        AppendLine(collection, POINT{QNCoordinate::offset(start.x, l), QNCoordinate::offset(start.y, -l)},
                   POINT{QNCoordinate::offset(start.x, -l - 1), QNCoordinate::offset(start.y, l + 1)}, 0, colour);
        AppendLine(collection, POINT{QNCoordinate::offset(start.x, -l), QNCoordinate::offset(start.y, -l)},
                   POINT{QNCoordinate::offset(start.x, l + 1), QNCoordinate::offset(start.y, l + 1)}, 0, colour);
        POINT arrowEnd{0, 0};
        // No arrow is added if its end point cannot be read or coincides with the end of the
        // annotation.
        if (java.point(java.method("getArrowEndPoint", QN_JAVA_POINT_GETTER), arrowEnd.x, arrowEnd.y) &&
            Differ(arrowEnd, end)) {
            // arrowEnd is passed as the start of the line; swapping the two points would move the
            // arrow head to the other end.
            std::unique_ptr<QNLine> arrow = Builder::line(arrowEnd, end);
            if (arrow) {
                arrow->setShowArrow(true);
                arrow->setArrowSize(15);
                arrow->setColor(colour);
            }
            int thickness = editing ? ReadInt(java, "getHighlightThickness") : ReadInt(java, "getThickness");
            if (arrow)
                arrow->setThickness(thickness);
            Builder::append(collection, std::move(arrow));
        }
        RWCString label = ReadText(java, "getLabel");
        RECT box = ReadRectangle(java, "getLabelBoundingBox");
        if (!label.isNull())
            AppendText(collection, label, box, Builder::kOneLine, colour);
        Builder::appendMarker(collection, ReadFlag(java, "isStartPointHighlight"), start, colour);
        Builder::appendMarker(collection, ReadFlag(java, "isEndPointHighlight"), end, colour);
        // The frame uses the label's box and is added even if the label has no text. Its style,
        // colour and thickness are set here in place of those from Builder::rectangle.
        if (ReadFlag(java, "isLabelHighlight")) {
            std::unique_ptr<QNRectangle> frame = Builder::rectangle(box);
            if (frame) {
                frame->setStyle(Builder::kDotted);
                frame->setColor(colour);
                frame->setThickness(1);
            }
            Builder::append(collection, std::move(frame));
        }
    });
}

void QNAnnotationReader::setDiskLabelAnnotation(JNIEnv* env, jobject disk, QNAnnotationCollection* collection,
                                                jobject overlay) {
    Builder::guarded("setDiskLabelAnnotation", "getting disk label annotation", false, [&] {
        ClassByName diskClass(env, QN_PRESENTATION_CLASS "DiskLabelAnnotation");
        auto opened = Builder::open(env, disk, collection, overlay, diskClass.get(), "setDiskLabelAnnotation");
        if (!opened)
            return;
        const JavaAnnotationObject& java = *opened;
        RECT box = ReadRectangle(java, "getLabelBoundingBox");
        // The frame keeps the look Builder::rectangle gives it; only the text below takes the
        // spine label colour.
        if (ReadFlag(java, "isHighlight"))
            Builder::append(collection, Builder::rectangle(box));
        RWCString text = ReadText(java, "getText");
        if (!text.isNull())
            AppendText(collection, text, box, Builder::kOneLine, kSpineLabel);
    });
}

void QNAnnotationReader::addImageIcon(JNIEnv* env, jobject icon, QNAnnotationCollection* collection,
                                      jobject overlay) {
    ClassByName iconClass(env, QN_PRESENTATION_CLASS "IWOverlayIcon");
    auto opened = Builder::open(env, icon, collection, overlay, iconClass.get(), "addImageIcon");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    int width = ReadInt(java, "getWidth");
    int height = ReadInt(java, "getHeight");
    RWCString name = ReadText(java, "getName");
    // Width and height serve twice: to build the bitmap when the name is not cached yet, and to
    // size the icon placed in the collection.
    QNIconNode* node = cachedIconNode(env, icon, width, height, name);
    if (!node)
        return;
    POINT at{0, 0};
    // getCoordinate takes no arguments, so its signature is written out here. If the point cannot
    // be read, the icon is still appended.
    java.point(java.method("getCoordinate", "()Ljava/awt/Point;"), at.x, at.y, false);
    Builder::append(collection, std::unique_ptr<QNIcon>(new (std::nothrow)
                                                            QNIcon(at.x, at.y, width, height, node->getBitmap(), true)));
}

QNIconNode* QNAnnotationReader::cachedIconNode(JNIEnv* env, jobject icon, int width, int height,
                                               const RWCString& name) {
    QNIconCache* cache = QNIconCache::getInstance();
    // Icons are found by name alone. Two icons with the same name share the first one's bitmap,
    // whatever their sizes, so a name has to stand for one image.
    QNIconNode* node = cache->getOverlayIcon(name);
    if (!node) {
        node = getImageIconNode(env, icon, width, height, name);
        // Only a node that was built goes into the cache, so a failed icon is tried again the next
        // time it is met. The returned node stays in the cache, and callers must not delete it.
        if (node) {
            cache->addOverlayIcon(node);
            QNUtil::log(QNR_LOG_INFO, "Icon Cache : Added overlay icon %s", name.data());
        }
    }
    if (!node)
        QNUtil::log(QNR_LOG_WARNING, "addImageIcon Unable to add the icon to the annotation collection.");
    return node;
}

// For callers that do not know the size: reads it from the icon and passes it to the overload
// below, which turns down sizes that are not positive.
QNIconNode* QNAnnotationReader::getImageIconNode(JNIEnv* env, jobject icon, const RWCString& name) {
    if (!icon || !env || env->ExceptionCheck())
        return nullptr;
    jclass iconClass = env->GetObjectClass(icon);
    int width = QNUtil::callIntMethod(env, iconClass, icon, "getWidth");
    int height = QNUtil::callIntMethod(env, iconClass, icon, "getHeight");
    env->DeleteLocalRef(iconClass);
    return getImageIconNode(env, icon, width, height, name);
}

QNIconNode* QNAnnotationReader::getImageIconNode(JNIEnv* env, jobject icon, int width, int height,
                                                 const RWCString& name) {
    if (!icon) {
        QNUtil::log(QNR_LOG_ERROR, "getImageIconNode Invalid Argument");
        return nullptr;
    }
    try {
        // Rejects bad sizes before any pixel is read, so width and height are positive when the
        // bitmap is made.
        if (width <= 0 || height <= 0 || !env || env->ExceptionCheck())
            return nullptr;
        jclass iconClass = env->GetObjectClass(icon);
        JavaAnnotationObject java(env, icon, iconClass, nullptr);
        auto pixels = static_cast<jintArray>(java.object(java.method("getPixelData", "()[I")));
        // java was built with this class reference, so look up no further methods through it after
        // this line.
        env->DeleteLocalRef(iconClass);
        if (!pixels)
            return nullptr;
        // The method's signature makes the result an int array.
        std::vector<jint> copy(static_cast<std::size_t>(env->GetArrayLength(pixels)));
        if (!copy.empty())
            env->GetIntArrayRegion(pixels, 0, static_cast<jsize>(copy.size()), copy.data());
        env->DeleteLocalRef(pixels);
        // An array shorter than width x height gives no bitmap.
        HBITMAP bitmap = QNIconNode::getBitmap(copy.data(), copy.size(), width, height);
        if (!bitmap)
            return nullptr;
        QNIconNode* node = new (std::nothrow) QNIconNode(bitmap, name);
        // Without a node nothing would hold the bitmap, so its GDI handle is freed here; otherwise
        // the node takes it along.
        if (!node)
            DeleteObject(bitmap);
        return node;
    } catch (...) {
        // The exception is logged and passed on, so callers get null for the expected failures and
        // an exception for the rest.
        QNUtil::log(QNR_LOG_FATAL, "getImageIconNode : Caught unhandled exception while getting the image icon.");
        throw;
    }
}

// This method and the next two differ only in the state's getter and in the reader applied to each
// element.
void QNAnnotationReader::convertUSRegionAnnotations(JNIEnv* env, jclass stateClass, jobject state,
                                                    QNAnnotationCollection* collection, jobject overlay) {
    ConvertStateVector(env, stateClass, state, "getUSRegionAnnotations",
                       [&](jobject region) { addUSRegionAnnotation(env, region, collection, overlay); });
}

void QNAnnotationReader::convertUSRegionArrowAnnotations(JNIEnv* env, jclass stateClass, jobject state,
                                                         QNAnnotationCollection* collection, jobject overlay) {
    ConvertStateVector(env, stateClass, state, "getUSRegionArrowAnnotations",
                       [&](jobject arrow) { addUSRegionArrowAnnotation(env, arrow, collection, overlay); });
}

void QNAnnotationReader::convertUSRegionLineAnnotations(JNIEnv* env, jclass stateClass, jobject state,
                                                        QNAnnotationCollection* collection, jobject overlay) {
    ConvertStateVector(env, stateClass, state, "getUSRegionLineAnnotations",
                       [&](jobject line) { addUSRegionLineAnnotation(env, line, collection, overlay); });
}

void QNAnnotationReader::addUSRegionAnnotation(JNIEnv* env, jobject region, QNAnnotationCollection* collection,
                                               jobject overlay) {
    ClassByName regionClass(env, QN_PRESENTATION_CLASS "USRegionAnnotation");
    auto opened = Builder::open(env, region, collection, overlay, regionClass.get(), "addUSRegionAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    RECT b = ReadRectangle(java, "getBounds");
    const bool highlighted = ReadFlag(java, "isHighlight");
    const COLORREF colour = highlighted ? kGreen : QNAnnotation::kYellow;
    // When highlighted, the left edge starts one pixel above the box: for a top of 20 it runs from
    // 19. The offset is clamped, so a top at the lowest int stays where it is.
    const int leftTop = highlighted ? QNCoordinate::offset(b.top, -1) : b.top;
    AppendLine(collection, POINT{b.left, b.top}, POINT{b.right, b.top}, Builder::kDotted, colour);
    AppendLine(collection, POINT{b.left, leftTop}, POINT{b.left, b.bottom}, Builder::kDotted, colour);
    // The bottom edge runs from right to left, so its dots are counted from the right corner.
    AppendLine(collection, POINT{b.right, b.bottom}, POINT{b.left, b.bottom}, Builder::kDotted, colour);
    AppendLine(collection, POINT{b.right, b.top}, POINT{b.right, b.bottom}, Builder::kDotted, colour);
}

void QNAnnotationReader::addUSRegionArrowAnnotation(JNIEnv* env, jobject arrow, QNAnnotationCollection* collection,
                                                    jobject overlay) {
    // The final true asks for an arrow head instead of end ticks.
    AddUSRegionMeasurement(env, arrow, collection, overlay, QN_PRESENTATION_CLASS "USRegionArrowAnnotation",
                           "addUSRegionArrowAnnotation", true);
}

void QNAnnotationReader::addUSRegionLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                                   jobject overlay) {
    // The final false asks for ticks at both ends instead of an arrow head.
    AddUSRegionMeasurement(env, line, collection, overlay, QN_PRESENTATION_CLASS "USRegionLineAnnotation",
                           "addUSRegionLineAnnotation", false);
}
