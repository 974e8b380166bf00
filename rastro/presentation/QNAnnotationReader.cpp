// The dispatcher of the Java annotation conversion and the readers of the measurements.
#include "rastro/presentation/QNAnnotationReader.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "rastro/base/QNException.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNEllipse.h"
#include "rastro/drawing/QNIcon.h"
#include "rastro/drawing/QNIconCache.h"
#include "rastro/drawing/QNIconNode.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNText.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/JavaAnnotationObject.h"
#include "rastro/presentation/QNAnnotationBuilder.h"
#include "rastro/presentation/QNCoordinate.h"

namespace {

using Builder = QNAnnotationBuilder;

// COLORREF holds its bytes as 0x00BBGGRR, so these values read backwards to an RGB eye: 0xFF0080
// is red 128, green 0, blue 255, a violet.
constexpr COLORREF kCrossReferenceColour = 0xFF0080;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kCutLineColour = 0xBFC8CB;
// Red 255 and green 255 with no blue, so a selected cut line is yellow; the same value read as
// RRGGBB would be cyan.
constexpr COLORREF kCutLineSelected = 0x00FFFF;
constexpr COLORREF kCutLineUnderMouse = 0xC04080;
// The degree sign of the ANSI code page, after the label of an angle.
constexpr char kDegreeSign[] = "\xB0";

// POINT is a plain C struct without comparison operators, hence this helper. One differing
// coordinate is enough: (40, 60) and (40, 61) differ.
bool Differ(const POINT& a, const POINT& b) { return a.x != b.x || a.y != b.y; }

// The highlight width while the element is highlighted, else its own.
template <class Slots> int Thickness(const JavaAnnotationObject& java, const Slots& slots) {
    // Just one of the two thickness getters is called per element. Slots can be any identifier
    // struct with these three members, so a new annotation kind can use the helper without a
    // change here.
    return java.flag(slots.isHighlight) ? java.integer(slots.getHighlightThickness)
                                        : java.integer(slots.getThickness);
}

// A line with the thickness, appended; end markers (ticks at both ends) when asked.
void AppendLine(QNAnnotationCollection* collection, const POINT& from, const POINT& to, int thickness,
                bool endMarkers = false) {
    // The null test covers only the setters; the pointer goes on to append in either case, so
    // append decides what becomes of a line that could not be made.
    std::unique_ptr<QNLine> line = Builder::line(from, to);
    if (line) {
        line->setThickness(thickness);
        line->setShowEndMarkers(endMarkers);
    }
    Builder::append(collection, std::move(line));
}

// The measurements drawn with a degree sign (joint lines, angles, Cobb angles), in order: the label (one
// centred line, default colour, the degree sign after the text; anchored at defaultAnchor unless Java names an
// anchor), the lines with the thickness, the highlight markers the flags ask for.
template <class Slots>
void AppendAngleMeasurement(QNAnnotationCollection* collection, const JavaAnnotationObject& java,
                            const Slots& slots, const POINT& defaultAnchor,
                            std::initializer_list<std::pair<POINT, POINT>> lines,
                            std::initializer_list<std::pair<jmethodID, POINT>> markers) {
    Builder::Label label;
    label.box = java.rectangle(slots.getLabelBoundingBox);
    label.anchored = java.flag(slots.isLabelAnchor);
    // The default has to be in place before the flag is tested: java.point writes into
    // label.anchor only for an anchored label, and otherwise this value stays.
    label.anchor = defaultAnchor;
    if (label.anchored)
        java.point(slots.getAnchorPoint, label.anchor.x, label.anchor.y);
    label.highlighted = java.flag(slots.isLabelHighlight);
    label.text = java.text(slots.getLabel);
    // An empty text stays empty, so that no lone degree sign is drawn for a measurement without a
    // label. A text "45" becomes the three bytes '4', '5', 0xB0.
    if (!label.text.isNull())
        label.text += kDegreeSign;
    // Label, thickness and anchor are all read before the first append. The append order below is
    // the drawing order: the label lies at the bottom, the lines over it, the markers on top.
    int thickness = Thickness(java, slots);
    Builder::appendLabel(collection, label);
    for (const auto& line : lines)
        AppendLine(collection, line.first, line.second, thickness);
    // Each pair ties the identifier of a highlight flag to the point it belongs to. The flag is
    // read from Java here, just before its marker is appended, not together with the values above.
    for (const auto& marker : markers)
        Builder::appendMarker(collection, java.flag(marker.first), marker.second);
}

// Throws when the last element left a Java exception pending: it ends the whole conversion.
void ThrowOnJavaException(JNIEnv* env, int line) {
    // ExceptionCheck only looks and does not clear, so the Java exception is still pending while
    // the QNException travels up. Code that catches it may call only the few JNI functions allowed
    // in that state until the exception is cleared or control returns to Java.
    if (env->ExceptionCheck()) {
        // The fixed text, the name and a line number of ten digits stay below 60 characters, so
        // 128 is ample; snprintf would cut a longer text instead of overrunning the buffer.
        char message[128];
        std::snprintf(message, sizeof message, "Java exception in native code %s at line %d", "QNUtil", line);
        throw QNException(message);
    }
}

// Sends one element to the reader of its kind. The kind is a plain int, so a value outside the
// enum can arrive and ends in the default branch with nothing appended. A new kind needs its
// enumerator in the header and a case here.
void ReadElement(JNIEnv* env, jobject element, QNAnnotationCollection* collection, jobject overlay, int kind) {
    switch (kind) {
    case QNAnnotationReader::kLine: QNAnnotationReader::addLineAnnotation(env, element, collection, overlay); break;
    case QNAnnotationReader::kPlumbLine:
        QNAnnotationReader::addPlumbLineAnnotation(env, element, collection, overlay);
        break;
    case QNAnnotationReader::kTransicialLine:
        QNAnnotationReader::addTransicialLineAnnotation(env, element, collection, overlay);
        break;
    case QNAnnotationReader::kJointLine:
        QNAnnotationReader::addJointLineAnnotation(env, element, collection, overlay);
        break;
    case QNAnnotationReader::kCutLines: QNAnnotationReader::addCutLines(env, element, collection, overlay); break;
    case QNAnnotationReader::kAngle: QNAnnotationReader::addAngleAnnotation(env, element, collection, overlay); break;
    case QNAnnotationReader::kROI: QNAnnotationReader::addROIAnnotation(env, element, collection, overlay); break;
    case QNAnnotationReader::kText: QNAnnotationReader::addTextAnnotation(env, element, collection, overlay); break;
    case QNAnnotationReader::kArrow: QNAnnotationReader::addArrowAnnotation(env, element, collection, overlay); break;
    case QNAnnotationReader::kCobbAngle:
        QNAnnotationReader::addCobbAngleAnnotation(env, element, collection, overlay);
        break;
    case QNAnnotationReader::kOverlayIcon: QNAnnotationReader::addImageIcon(env, element, collection, overlay); break;
    // A graphic annotation draws nothing itself: it holds two vectors, which go back through
    // convertAnnotationVector with the kinds of their elements. Those kinds have plain readers, so
    // the recursion ends one level down. Graphics come before texts so that the texts lie on top.
    case QNAnnotationReader::kGraphicAnnotation: {
        const auto& slots = QNUtil::javaIDs().graphicAnnotationObject;
        JavaAnnotationObject java(env, element, slots.javaClass, overlay);
        if (!java.readable())
            break;
        jobject graphics = java.object(slots.getGraphicObjects);
        QNAnnotationReader::convertAnnotationVector(env, graphics, collection, overlay,
                                                    QNAnnotationReader::kGraphicObject);
        // A local reference otherwise lives until the native call returns to Java. Since this runs
        // once per element of an outer vector, references left behind would pile up with the
        // number of annotations.
        if (graphics)
            env->DeleteLocalRef(graphics);
        jobject texts = java.object(slots.getTextObjects);
        QNAnnotationReader::convertAnnotationVector(env, texts, collection, overlay, QNAnnotationReader::kTextObject);
        if (texts)
            env->DeleteLocalRef(texts);
        break;
    }
    case QNAnnotationReader::kGraphicObject:
        // Ordinary graphics take thickness 1 and are not CAD markings; the clip rectangle is empty
        // because it matters only to CAD markings.
        QNAnnotationReader::addGraphicAnnotation(env, element, collection, overlay, 1, false, RECT{0, 0, 0, 0});
        break;
    case QNAnnotationReader::kTextObject: QNAnnotationReader::addTextObject(env, element, collection, overlay); break;
    default: break;
    }
}

} // namespace

void QNAnnotationReader::convertAnnotationVector(JNIEnv* env, jobject vector, QNAnnotationCollection* collection,
                                                 jobject overlay, int kind) {
    // A missing vector counts as nothing to draw and is tested first, so a null vector together
    // with a null collection returns without a log line.
    if (!vector)
        return;
    if (!collection) {
        QNUtil::log(QNR_LOG_WARNING, "convertAnnotationVector : Invalid Argument theAnnotationCollection == NULL");
        return;
    }
    // The check after each element stops the loop at the first one that left an exception, so no
    // later element is read. Elements appended before that stay in the collection; nothing here
    // takes them back. The two checks pass different line numbers, which tells in the message
    // whether an element or the vector itself failed.
    JavaAnnotationObject::forEachElement(env, vector, [&](jobject element) {
        ReadElement(env, element, collection, overlay, kind);
        ThrowOnJavaException(env, __LINE__);
    });
    // An exception raised while the vector itself was read ends the conversion the same way.
    ThrowOnJavaException(env, __LINE__);
}

// The marker is handed out as a bare pointer and no record of it is kept, so the caller owns it
// and has to pass it on or delete it. The centre is used as given, without any mapping.
QNPoint* QNAnnotationReader::makeHighlightMarker(int x, int y) {
    QNPoint* marker = new (std::nothrow) QNPoint();
    if (marker) {
        marker->setX(x);
        marker->setY(y);
        marker->setShape(QNPoint::kCircleOutline);
        marker->setSize(8);
        marker->setThickness(1);
    }
    return marker;
}

// Shows the course the other measurement readers follow too: open the object, read its values,
// then append the parts from bottom to top. Here the label comes first, the line over it and the
// end point markers last.
void QNAnnotationReader::addLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                           jobject overlay) {
    const auto& slots = QNUtil::javaIDs().lineAnnotation;
    // The reader's name is passed along for the log lines, so a copied reader must get its own
    // name here. An empty result ends the reader before anything is appended.
    auto opened = Builder::open(env, line, collection, overlay, slots.javaClass, "addLineAnnotation");
    if (!opened)
        return;
    // A reference into opened, which therefore has to stay alive for as long as java is used.
    const JavaAnnotationObject& java = *opened;
    int thickness = Thickness(java, slots);
    POINT start = Builder::point(java, slots.getStartPoint);
    POINT end = Builder::point(java, slots.getEndPoint);
    Builder::Label label;
    label.box = java.rectangle(slots.getLabelBoundingBox);
    label.anchored = java.flag(slots.isLabelAnchor);
    // An unanchored label keeps the start of the line as its anchor; Java's own point replaces it
    // only when the flag is set.
    label.anchor = start;
    if (label.anchored)
        java.point(slots.getAnchorPoint, label.anchor.x, label.anchor.y);
    label.highlighted = java.flag(slots.isLabelHighlight);
    label.text = java.text(slots.getLabel);
    label.style = java.flag(slots.isMultiLineLabel) ? Builder::kSeveralLines : Builder::kOneLine;
    label.warning = java.flag(slots.isWarningLabel);
    Builder::appendLabel(collection, label);
    // The end ticks are asked for only when the line has a length. With both ends at (40, 60)
    // Differ gives false and the line is appended without ticks.
    AppendLine(collection, start, end, thickness, Differ(start, end));
    Builder::appendMarker(collection, java.flag(slots.isStartPointHighlight), start);
    Builder::appendMarker(collection, java.flag(slots.isEndPointHighlight), end);
}

// The plainest of the line readers: no label, no highlight markers and no end ticks, since
// AppendLine is left at its default. Highlighting shows only through the thickness.
void QNAnnotationReader::addPlumbLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                                jobject overlay) {
    const auto& slots = QNUtil::javaIDs().plumbLineAnnotation;
    auto opened = Builder::open(env, line, collection, overlay, slots.javaClass, "addPlumbLineAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    int thickness = Thickness(java, slots);
    POINT start = Builder::point(java, slots.getStartPoint);
    POINT end = Builder::point(java, slots.getEndPoint);
    AppendLine(collection, start, end, thickness);
}

// Reads three lines, a base line and two more, each with a label of its own, and appends them once
// all points, labels and styles are known. Only the highlight flags of the points are still read
// during the appending.
void QNAnnotationReader::addTransicialLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                                     jobject overlay) {
    const auto& slots = QNUtil::javaIDs().transicialLineAnnotation;
    auto opened = Builder::open(env, line, collection, overlay, slots.javaClass, "addTransicialLineAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    struct Part {
        POINT start;
        POINT end;
        Builder::Label label;
    };
    int thickness = Thickness(java, slots);
    // The seven identifiers share one type, so two swapped arguments compile without complaint and
    // read the wrong value. Keep the order start, end, box, anchor flag, anchor, highlight flag,
    // text in each call.
    auto readPart = [&](jmethodID getStart, jmethodID getEnd, jmethodID getBox, jmethodID isAnchor,
                        jmethodID getAnchor, jmethodID isHighlight, jmethodID getLabel) {
        // Style and warning are not filled in here, because Java gives them once for the whole
        // annotation; the loop after the three calls sets them.
        Part part;
        part.start = Builder::point(java, getStart);
        part.end = Builder::point(java, getEnd);
        part.label.box = java.rectangle(getBox);
        part.label.anchored = java.flag(isAnchor);
        part.label.anchor = part.start;
        if (part.label.anchored)
            java.point(getAnchor, part.label.anchor.x, part.label.anchor.y);
        part.label.highlighted = java.flag(isHighlight);
        part.label.text = java.text(getLabel);
        return part;
    };
    Part base = readPart(slots.getBaseLineStartPoint, slots.getBaseLineEndPoint, slots.getBaseLineLabelBoundingBox,
                         slots.isBaseLineLabelAnchor, slots.getBaseLineAnchorPoint, slots.isBaseLineLabelHighlight,
                         slots.getBaseLineLabel);
    Part first = readPart(slots.getFirstLineStartPoint, slots.getFirstLineEndPoint,
                          slots.getFirstLineLabelBoundingBox, slots.isFirstLineLabelAnchor,
                          slots.getFirstLineAnchorPoint, slots.isFirstLineLabelHighlight, slots.getFirstLineLabel);
    // The axis point takes the place of the line's start for the highlight marker only; the line
    // itself is still drawn from first.start. It begins as the start point so that it holds a
    // sensible position before Java's value is read.
    POINT firstAxis = first.start;
    java.point(slots.getFirstLineAxisPoint, firstAxis.x, firstAxis.y);
    Part second = readPart(slots.getSecondLineStartPoint, slots.getSecondLineEndPoint,
                           slots.getSecondLineLabelBoundingBox, slots.isSecondLineLabelAnchor,
                           slots.getSecondLineAnchorPoint, slots.isSecondLineLabelHighlight,
                           slots.getSecondLineLabel);
    POINT secondAxis = second.start;
    java.point(slots.getSecondLineAxisPoint, secondAxis.x, secondAxis.y);
    int style = java.flag(slots.isMultiLineLabel) ? Builder::kSeveralLines : Builder::kOneLine;
    bool warning = java.flag(slots.isWarningLabel);
    // The list holds pointers so that the loop changes the three parts themselves and not copies.
    // It has to run before the labels are appended below.
    for (Part* part : {&base, &first, &second}) {
        part->label.style = style;
        part->label.warning = warning;
    }

    // The order differs from addLineAnnotation: labels and markers go in first and the three lines
    // last, so here the lines lie over the markers.
    Builder::appendLabel(collection, base.label);
    Builder::appendLabel(collection, first.label);
    Builder::appendMarker(collection, java.flag(slots.isFirstLineStartPointHighlight), firstAxis);
    Builder::appendMarker(collection, java.flag(slots.isFirstLineEndPointHighlight), first.end);
    Builder::appendLabel(collection, second.label);
    Builder::appendMarker(collection, java.flag(slots.isSecondLineStartPointHighlight), secondAxis);
    Builder::appendMarker(collection, java.flag(slots.isSecondLineEndPointHighlight), second.end);
    AppendLine(collection, base.start, base.end, thickness);
    for (const Part* part : {&first, &second}) {
        // These two lines are built by hand because they use setShowEndMarker, a different setter
        // from the setShowEndMarkers that AppendLine calls. The base line above has neither.
        std::unique_ptr<QNLine> across = Builder::line(part->start, part->end);
        if (across) {
            across->setThickness(thickness);
            across->setShowEndMarker(true);
        }
        Builder::append(collection, std::move(across));
    }
}

// Two sides meet in the vertex and a separate third line, the T line, is drawn after them. The
// order inside the braces is the drawing order, and the vertex is the label's default anchor.
void QNAnnotationReader::addJointLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                                jobject overlay) {
    const auto& slots = QNUtil::javaIDs().jointLineAnnotation;
    auto opened = Builder::open(env, line, collection, overlay, slots.javaClass, "addJointLineAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    POINT first = Builder::point(java, slots.getFirstEndPoint);
    POINT second = Builder::point(java, slots.getSecondEndPoint);
    POINT vertex = Builder::point(java, slots.getVertex);
    POINT tStart = Builder::point(java, slots.getTLineStartPoint);
    POINT tEnd = Builder::point(java, slots.getTLineEndPoint);
    AppendAngleMeasurement(collection, java, slots, vertex, {{first, vertex}, {vertex, second}, {tStart, tEnd}},
                           {{slots.isFirstEndPointHighlight, first},
                            {slots.isSecondEndPointHighlight, second},
                            {slots.isVertexPointHighlight, vertex},
                            {slots.isTLineStartPointHighlight, tStart},
                            {slots.isTLineEndPointHighlight, tEnd}});
}

// The same drawing as a joint line without the T line: two sides, first to vertex and vertex to
// second, and one possible marker for each of the three points.
void QNAnnotationReader::addAngleAnnotation(JNIEnv* env, jobject angle, QNAnnotationCollection* collection,
                                            jobject overlay) {
    const auto& slots = QNUtil::javaIDs().angleAnnotation;
    auto opened = Builder::open(env, angle, collection, overlay, slots.javaClass, "addAngleAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    POINT first = Builder::point(java, slots.getFirstEndPoint);
    POINT second = Builder::point(java, slots.getSecondEndPoint);
    POINT vertex = Builder::point(java, slots.getVertex);
    AppendAngleMeasurement(collection, java, slots, vertex, {{first, vertex}, {vertex, second}},
                           {{slots.isFirstEndPointHighlight, first},
                            {slots.isSecondEndPointHighlight, second},
                            {slots.isVertexPointHighlight, vertex}});
}

// The two reference lines need not touch, so there is no vertex to hang the label on; the start of
// the second line serves as the default anchor.
void QNAnnotationReader::addCobbAngleAnnotation(JNIEnv* env, jobject angle, QNAnnotationCollection* collection,
                                                jobject overlay) {
    const auto& slots = QNUtil::javaIDs().cobbAngleAnnotation;
    auto opened = Builder::open(env, angle, collection, overlay, slots.javaClass, "addCobbAngleAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    POINT firstStart = Builder::point(java, slots.getStartPointFirstRef);
    POINT firstEnd = Builder::point(java, slots.getEndPointFirstRef);
    POINT secondStart = Builder::point(java, slots.getStartPointSecondRef);
    POINT secondEnd = Builder::point(java, slots.getEndPointSecondRef);
    AppendAngleMeasurement(collection, java, slots, secondStart, {{firstStart, firstEnd}, {secondStart, secondEnd}},
                           {{slots.isStartPointFirstRefHighlight, firstStart},
                            {slots.isEndPointFirstRefHighlight, firstEnd},
                            {slots.isStartPointSecondRefHighlight, secondStart},
                            {slots.isEndPointSecondRefHighlight, secondEnd}});
}

void QNAnnotationReader::addCutLines(JNIEnv* env, jobject cutLines, QNAnnotationCollection* collection,
                                     jobject overlay) {
    const auto& slots = QNUtil::javaIDs().cutLines;
    auto opened = Builder::open(env, cutLines, collection, overlay, slots.javaClass, "addCutLines");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    // The container has no drawing of its own. Its cut lines are read one by one by
    // addCutLineAnnotation, each opened and drawn separately, in the order of the vector.
    jobject vector = java.object(slots.getCutLineVector);
    JavaAnnotationObject::forEachElement(
        env, vector, [&](jobject cutLine) { addCutLineAnnotation(env, cutLine, collection, overlay); });
    if (vector)
        env->DeleteLocalRef(vector);
}

void QNAnnotationReader::addCutLineAnnotation(JNIEnv* env, jobject cutLine, QNAnnotationCollection* collection,
                                              jobject overlay) {
    const auto& slots = QNUtil::javaIDs().cutLineAnnotation;
    // This one identifier is tested before the object is opened, so when it is missing the warning
    // is logged even for a null object. JNI does not allow a call through a null method
    // identifier.
    if (!slots.getStartPoint) {
        QNUtil::log(QNR_LOG_WARNING, "addCutLineAnnotation: Invalid Data CLA_getStartPointMID == NULL");
        return;
    }
    auto opened = Builder::open(env, cutLine, collection, overlay, slots.javaClass, "addCutLineAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    POINT start = Builder::point(java, slots.getStartPoint);
    POINT end = Builder::point(java, slots.getEndPoint);
    RECT box = java.rectangle(slots.getLabelBoundingBox);
    RWCString label = java.text(slots.getLabel);
    bool underMouse = java.flag(slots.isSelectedOnMouseOver);
    bool selected = java.flag(slots.isSelected);
    // The label appears only while the cut line is selected or under the mouse; a cut line at rest
    // shows just its line. The text is appended first and so lies under the line.
    if ((selected || underMouse) && !label.isNull()) {
        std::unique_ptr<QNText> text = Builder::text(label, box, Builder::kOneLine);
        if (text)
            text->setColor(selected ? kCutLineSelected : kCutLineUnderMouse);
        Builder::append(collection, std::move(text));
    }
    // At rest the line is grey in its default style. Selection wins over the mouse: with both
    // flags set the line is dotted and yellow, with only underMouse set it is dotted and violet,
    // the same colours as the label.
    std::unique_ptr<QNLine> shown = Builder::line(start, end);
    if (shown) {
        shown->setColor(kCutLineColour);
        if (selected || underMouse) {
            shown->setStyle(Builder::kDotted);
            shown->setColor(selected ? kCutLineSelected : kCutLineUnderMouse);
        }
    }
    Builder::append(collection, std::move(shown));
}

void QNAnnotationReader::getProbeAnnotation(JNIEnv* env, jobject probe, QNAnnotationCollection* collection,
                                            jobject overlay) {
    const auto& slots = QNUtil::javaIDs().probeAnnotation;
    auto opened = Builder::open(env, probe, collection, overlay, slots.javaClass, "getProbeAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    POINT at{0, 0};
    java.point(slots.getProbePoint, at.x, at.y, false);
    // Starts as false and is handed to java.rectangle, which reports through it. The label below
    // is drawn only when it came back true, while the cross is drawn in any case.
    bool boxed = false;
    RECT box = java.rectangle(slots.getLabelBoundingBox, &boxed, false);
    RWCString label = java.text(slots.getLabel);
    bool background = java.flag(slots.hasTextBackground);
    // The cross is two thin lines through the probe point. For a probe at (100, 50) the first runs
    // from (110, 50) to (90, 50), the second from (100, 40) to (100, 60).
    AppendLine(collection, POINT{QNCoordinate::offset(at.x, 10), at.y}, POINT{QNCoordinate::offset(at.x, -10), at.y},
               1);
    AppendLine(collection, POINT{at.x, QNCoordinate::offset(at.y, -10)}, POINT{at.x, QNCoordinate::offset(at.y, 10)},
               1);
    if (boxed && !label.isNull()) {
        // The text itself decides the style here; there is no flag from Java as for the other
        // measurements. In "a\nb" the search finds the break at index 1 and several lines are
        // chosen; "ab" gives RW_NPOS and one line.
        bool severalLines = label.first('\n') != RW_NPOS;
        std::unique_ptr<QNText> text =
            Builder::text(label, box, severalLines ? Builder::kSeveralLines : Builder::kOneLine);
        if (text)
            text->setOpaqueBackground(background);
        Builder::append(collection, std::move(text));
    }
}

void QNAnnotationReader::getCrossReferenceLine(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                               jobject overlay) {
    // The whole reader runs inside the guard, opening included. A return in the lambda leaves only
    // the lambda. All values are read before the first append, so an exception during the reading
    // leaves no half of the cross reference behind.
    Builder::guarded("getCrossReferenceLine", "getting cross reference line", true, [&] {
        const auto& slots = QNUtil::javaIDs().crossReferenceLine;
        auto opened = Builder::open(env, line, collection, overlay, slots.javaClass, "getCrossReferenceLine");
        if (!opened)
            return;
        const JavaAnnotationObject& java = *opened;
        POINT start = Builder::point(java, slots.getStartPoint);
        POINT end = Builder::point(java, slots.getEndPoint);
        RECT box = java.rectangle(slots.getLabelBoundingBox);
        RWCString label = java.text(slots.getLabel);
        std::unique_ptr<QNLine> shown = Builder::line(start, end);
        if (shown)
            shown->setColor(kCrossReferenceColour);
        Builder::append(collection, std::move(shown));
        // The label is appended after its line and lies on top of it, in the same colour. An empty
        // text adds no element.
        if (!label.isNull()) {
            std::unique_ptr<QNText> text = Builder::text(label, box, Builder::kOneLine);
            if (text)
                text->setColor(kCrossReferenceColour);
            Builder::append(collection, std::move(text));
        }
    });
}

void QNAnnotationReader::getThreeDCursor(JNIEnv* env, jobject cursor, QNAnnotationCollection* collection,
                                         jobject overlay) {
    const auto& slots = QNUtil::javaIDs().threeDCursorIcon;
    auto opened = Builder::open(env, cursor, collection, overlay, slots.javaClass, "getThreeDCursor");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    // The flag is looked up by name on each call, although the class and the line getters come
    // from the identifier cache. Without a cross hair the same object goes to addThreeDCursor,
    // which opens it again for itself.
    if (!java.flag(java.method("isCrossHair", "()Z"))) {
        addThreeDCursor(env, cursor, collection, overlay);
        return;
    }
    // Starts stand at even indexes with their ends right behind, and the drawing loop depends on
    // it: indexes 0 and 1 make the top line, 2 and 3 the bottom, 4 and 5 the left, 6 and 7 the
    // right one.
    const jmethodID getters[8] = {slots.getTopLineStartPoint,    slots.getTopLineEndPoint,
                                  slots.getBottomLineStartPoint, slots.getBottomLineEndPoint,
                                  slots.getLeftLineStartPoint,   slots.getLeftLineEndPoint,
                                  slots.getRightLineStartPoint,  slots.getRightLineEndPoint};
    POINT points[8];
    // All eight points are read before anything is drawn, so one that cannot be read leaves out
    // the whole cross hair instead of showing part of it.
    for (int i = 0; i < 8; ++i) {
        points[i] = POINT{0, 0};
        if (!java.point(getters[i], points[i].x, points[i].y))
            return;
    }
    for (int i = 0; i < 8; i += 2) {
        std::unique_ptr<QNLine> line = Builder::line(points[i], points[i + 1]);
        if (line)
            line->setColor(kGreen);
        Builder::append(collection, std::move(line));
    }
}

void QNAnnotationReader::addThreeDCursor(JNIEnv* env, jobject cursor, QNAnnotationCollection* collection,
                                         jobject overlay) {
    const auto& slots = QNUtil::javaIDs().threeDCursorIcon;
    auto opened = Builder::open(env, cursor, collection, overlay, slots.javaClass, "addThreeDCursor");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    int width = java.integer(java.method("getWidth", "()I"));
    int height = java.integer(java.method("getHeight", "()I"));
    RWCString name = java.text(java.method("getIconName", "()Ljava/lang/String;"));
    // The node belongs to the process-wide icon cache, so it is not deleted here. Size and name
    // have to be read first, because the cache is asked by name and a new node is built with that
    // size.
    QNIconNode* node = cachedIconNode(env, cursor, width, height, name);
    if (!node)
        return;
    POINT at{0, 0};
    java.point(java.method("getThreeDCursorLocation", QN_JAVA_POINT_GETTER), at.x, at.y);
    Builder::append(collection, std::unique_ptr<QNIcon>(new (std::nothrow) QNIcon(at.x, at.y, width, height,
                                                                                  node->getBitmap(), true)));
}

void QNAnnotationReader::addROIAnnotation(JNIEnv* env, jobject roi, QNAnnotationCollection* collection,
                                          jobject overlay) {
    const auto& slots = QNUtil::javaIDs().roiAnnotation;
    auto opened = Builder::open(env, roi, collection, overlay, slots.javaClass, "addROIAnnotation");
    if (!opened)
        return;
    const JavaAnnotationObject& java = *opened;
    // The widths are fixed here, 2 while highlighted and 1 otherwise; no thickness is read from
    // Java, so the Thickness helper is not used.
    int thickness = java.flag(slots.isHighlight) ? 2 : 1;
    POINT first = Builder::point(java, slots.getFirstBoundsPoint);
    POINT second = Builder::point(java, slots.getSecondBoundsPoint);
    Builder::Label label;
    label.box = java.rectangle(slots.getLabelBoundingBox);
    label.anchored = java.flag(slots.isLabelAnchor);
    // By default the label hangs on the middle of the edge at first.y. For bounds (100, 50) and
    // (200, 150) that is (150, 50).
    label.anchor = POINT{QNCoordinate::middle(first.x, second.x), first.y};
    if (label.anchored)
        java.point(slots.getLabelAnchorPoint, label.anchor.x, label.anchor.y);
    label.highlighted = java.flag(slots.isLabelHighlight);
    label.text = java.text(slots.getLabel);
    label.style = java.flag(slots.isMultiLineLabel) ? Builder::kSeveralLines : Builder::kOneLine;
    bool selected = java.flag(slots.isPointSelected);

    Builder::appendLabel(collection, label);
    std::unique_ptr<QNEllipse> ellipse(new (std::nothrow) QNEllipse());
    if (ellipse) {
        ellipse->setCoordinates(first.x, first.y, second.x, second.y);
        ellipse->setThickness(thickness);
    }
    Builder::append(collection, std::move(ellipse));
    // The handles below are for a selected region only; otherwise the label and the ellipse are
    // all there is.
    if (!selected)
        return;
    // Eight handles on the ellipse, the first at the top, going clockwise on the screen.
    const double a = (static_cast<double>(second.x) - first.x) * 0.5;
    // Half the height, as a is half the width. Both convert to double before subtracting, so
    // bounds far apart cannot overflow an int. They are negative when second lies left of or above
    // first.
    const double b = (static_cast<double>(second.y) - first.y) * 0.5;
    // The 0.01 moves whole results just below the integer, so rounding noise from sin and cos
    // cannot tip the truncation either way. Bounds (100, 50) and (200, 150) give a centre of
    // (149.99, 99.99).
    const double cx = first.x + a - 0.01;
    const double cy = first.y + b - 0.01;
    for (int i = 0; i < 8; ++i) {
        // Steps of 45 degrees. With the bounds above, i = 0 gives (149.99, 49.99), truncated to
        // (149, 49); i = 2 gives (199, 99), i = 4 gives (149, 149) and i = 6 gives (99, 99). The
        // cosine is subtracted because y grows downwards on the screen.
        const double theta = i * 0.125 * 2.0 * M_PI;
        Builder::appendMarker(collection, true,
                              POINT{QNCoordinate::truncate(cx + a * std::sin(theta)),
                                    QNCoordinate::truncate(cy - b * std::cos(theta))});
    }
}
