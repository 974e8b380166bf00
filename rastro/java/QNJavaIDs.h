/*
 * Turns one list of Java classes and their members into both a struct of JNI identifiers and a
 * walk over that struct. QN_JAVA_ID_CLASSES applies the macro given to it once per class and
 * passes the class's member list along by name; that macro in turn hands the list a second macro
 * to apply to each member. Here the pair is defined twice, first to declare slots and then to
 * visit them, so a member added to a list appears in both without further edits. Nothing here
 * calls Java: the slots start out null.
 */
#pragma once

#include <jni.h>

// The renderer's cache of Java identifiers: for each Java class the annotation conversion reads, a global
// reference to the class and one identifier per member it calls. QNUtil::cacheJavaIDs fills it when the
// renderer is initialised; QNUtil::javaIDs() gives the filled cache to the readers. A slot whose member
// Java lacks stays null, and so does every slot of a class the cache was filled without (the optional
// CutLineAnnotation); a reader tests the slot before it calls. The class reference lets a reader check
// that an object is of the class whose identifiers it is about to call.
//
// Each class is one row of QN_JAVA_ID_CLASSES below: (slot name, class, need, member list). A member list
// names each member with its kind, its Java name and its JNI signature; the member's slot has the Java
// name.

// Signatures shared by the members.
#define QN_JAVA_POINT_GETTER "(Lcom/quorin/renderer/presentation/IPSOverlayInterface;)Ljava/awt/Point;"
// This getter and the Point getter above take the overlay as an argument, which the reader has to
// pass in the call. JNI's variadic call functions do not check arguments against the signature, so
// leaving it out is undefined behaviour, not a Java exception.
#define QN_JAVA_RECTANGLE_GETTER                                                                             \
    "(Lcom/quorin/renderer/presentation/IPSOverlayInterface;)Ljava/awt/Rectangle;"
// A signature has to match the Java declaration exactly, return type included. GetMethodID
// otherwise returns null and leaves a NoSuchMethodError pending.
#define QN_JAVA_STRING_GETTER "()Ljava/lang/String;"
#define QN_JAVA_VECTOR_GETTER "()Ljava/util/Vector;"
#define QN_JAVA_FLAG_GETTER "()Z"
#define QN_JAVA_INT_GETTER "()I"

// A reader takes size and then elementAt for 0 to size - 1; an index outside that range throws
// ArrayIndexOutOfBoundsException in Java. elementAt returns a plain Object as a local reference,
// so its class needs testing before a cached identifier is used on it, and a long loop needs to
// delete the references as it goes.
#define QN_JAVA_VECTOR_MEMBERS(M) M(jmethodID, size, "()I") M(jmethodID, elementAt, "(I)Ljava/lang/Object;")

#define QN_JAVA_POINT_MEMBERS(M) M(jfieldID, x, "I") M(jfieldID, y, "I")

#define QN_JAVA_RECTANGLE_MEMBERS(M)                                                                         \
    M(jfieldID, x, "I") M(jfieldID, y, "I") M(jfieldID, width, "I") M(jfieldID, height, "I")

// Expands to nothing, for a class of which only the reference is cached. Its slot struct then
// holds javaClass alone.
#define QN_JAVA_NO_MEMBERS(M)

#define QN_JAVA_GRAPHIC_ANNOTATION_OBJECT_MEMBERS(M)                                                         \
    M(jmethodID, getGraphicObjects, QN_JAVA_VECTOR_GETTER) M(jmethodID, getTextObjects, QN_JAVA_VECTOR_GETTER)

// Two ways of calling are mixed here: the two end points, the label box and the anchor point take
// the overlay, the other ten members take no argument.
#define QN_JAVA_LINE_ANNOTATION_MEMBERS(M)                                                                   \
    M(jmethodID, isHighlight, QN_JAVA_FLAG_GETTER)                                                           \
    M(jmethodID, getHighlightThickness, QN_JAVA_INT_GETTER)                                                  \
    M(jmethodID, getThickness, QN_JAVA_INT_GETTER)                                                           \
    M(jmethodID, getStartPoint, QN_JAVA_POINT_GETTER)                                                        \
    M(jmethodID, getEndPoint, QN_JAVA_POINT_GETTER)                                                          \
    M(jmethodID, getLabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                              \
    M(jmethodID, isLabelAnchor, QN_JAVA_FLAG_GETTER)                                                         \
    M(jmethodID, getAnchorPoint, QN_JAVA_POINT_GETTER)                                                       \
    M(jmethodID, isLabelHighlight, QN_JAVA_FLAG_GETTER)                                                      \
    M(jmethodID, getLabel, QN_JAVA_STRING_GETTER)                                                            \
    M(jmethodID, isMultiLineLabel, QN_JAVA_FLAG_GETTER)                                                      \
    M(jmethodID, isWarningLabel, QN_JAVA_FLAG_GETTER)                                                        \
    M(jmethodID, isStartPointHighlight, QN_JAVA_FLAG_GETTER)                                                 \
    M(jmethodID, isEndPointHighlight, QN_JAVA_FLAG_GETTER)

// These five names also stand in the line annotation's list, but the identifiers are looked up per
// class. A method identifier is valid only for objects of the class it came from or of its
// subclasses, so one found for another annotation class cannot simply be reused here.
#define QN_JAVA_PLUMB_LINE_ANNOTATION_MEMBERS(M)                                                             \
    M(jmethodID, isHighlight, QN_JAVA_FLAG_GETTER)                                                           \
    M(jmethodID, getHighlightThickness, QN_JAVA_INT_GETTER)                                                  \
    M(jmethodID, getThickness, QN_JAVA_INT_GETTER)                                                           \
    M(jmethodID, getStartPoint, QN_JAVA_POINT_GETTER)                                                        \
    M(jmethodID, getEndPoint, QN_JAVA_POINT_GETTER)

// The label members of one line of a transicial line annotation (Line is BaseLine, FirstLine or SecondLine).
#define QN_JAVA_TRANSICIAL_LINE_MEMBERS(M, Line)                                                             \
    M(jmethodID, get##Line##StartPoint, QN_JAVA_POINT_GETTER)                                                \
    M(jmethodID, get##Line##EndPoint, QN_JAVA_POINT_GETTER)                                                  \
    M(jmethodID, get##Line##LabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                      \
    M(jmethodID, is##Line##LabelAnchor, QN_JAVA_FLAG_GETTER)                                                 \
    M(jmethodID, get##Line##AnchorPoint, QN_JAVA_POINT_GETTER)                                               \
    M(jmethodID, is##Line##LabelHighlight, QN_JAVA_FLAG_GETTER)                                              \
    M(jmethodID, get##Line##Label, QN_JAVA_STRING_GETTER)

// Comes to 32 slots: three for the whole annotation, seven for each of the three lines, two axis
// points, two label flags and four end-point flags. BaseLine has neither an axis point nor
// end-point flags, so code that treats the three lines alike has to leave these out for it. The
// names are pasted together before the slot is made: with Line as FirstLine the first getter is
// getFirstLineStartPoint.
#define QN_JAVA_TRANSICIAL_LINE_ANNOTATION_MEMBERS(M)                                                        \
    M(jmethodID, isHighlight, QN_JAVA_FLAG_GETTER)                                                           \
    M(jmethodID, getHighlightThickness, QN_JAVA_INT_GETTER)                                                  \
    M(jmethodID, getThickness, QN_JAVA_INT_GETTER)                                                           \
    QN_JAVA_TRANSICIAL_LINE_MEMBERS(M, BaseLine)                                                             \
    QN_JAVA_TRANSICIAL_LINE_MEMBERS(M, FirstLine)                                                            \
    M(jmethodID, getFirstLineAxisPoint, QN_JAVA_POINT_GETTER)                                                \
    QN_JAVA_TRANSICIAL_LINE_MEMBERS(M, SecondLine)                                                           \
    M(jmethodID, getSecondLineAxisPoint, QN_JAVA_POINT_GETTER)                                               \
    M(jmethodID, isMultiLineLabel, QN_JAVA_FLAG_GETTER)                                                      \
    M(jmethodID, isWarningLabel, QN_JAVA_FLAG_GETTER)                                                        \
    M(jmethodID, isFirstLineStartPointHighlight, QN_JAVA_FLAG_GETTER)                                        \
    M(jmethodID, isFirstLineEndPointHighlight, QN_JAVA_FLAG_GETTER)                                          \
    M(jmethodID, isSecondLineStartPointHighlight, QN_JAVA_FLAG_GETTER)                                       \
    M(jmethodID, isSecondLineEndPointHighlight, QN_JAVA_FLAG_GETTER)

// The label group of the measurements drawn with a degree sign, then their line width.
#define QN_JAVA_ANGLE_LABEL_MEMBERS(M)                                                                       \
    M(jmethodID, getLabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                              \
    M(jmethodID, isLabelAnchor, QN_JAVA_FLAG_GETTER)                                                         \
    M(jmethodID, getAnchorPoint, QN_JAVA_POINT_GETTER)                                                       \
    M(jmethodID, isLabelHighlight, QN_JAVA_FLAG_GETTER)                                                      \
    M(jmethodID, getLabel, QN_JAVA_STRING_GETTER)                                                            \
    M(jmethodID, isHighlight, QN_JAVA_FLAG_GETTER)                                                           \
    M(jmethodID, getHighlightThickness, QN_JAVA_INT_GETTER)                                                  \
    M(jmethodID, getThickness, QN_JAVA_INT_GETTER)

// The angle annotation's list plus the two TLine points and their two flags: 18 slots against 14.
// The label group in the middle is shared with the angle and Cobb angle lists, so a member added
// to it is declared for all three classes and stays null where Java lacks it.
#define QN_JAVA_JOINT_LINE_ANNOTATION_MEMBERS(M)                                                             \
    M(jmethodID, getFirstEndPoint, QN_JAVA_POINT_GETTER)                                                     \
    M(jmethodID, getSecondEndPoint, QN_JAVA_POINT_GETTER)                                                    \
    M(jmethodID, getVertex, QN_JAVA_POINT_GETTER)                                                            \
    M(jmethodID, getTLineStartPoint, QN_JAVA_POINT_GETTER)                                                   \
    M(jmethodID, getTLineEndPoint, QN_JAVA_POINT_GETTER)                                                     \
    QN_JAVA_ANGLE_LABEL_MEMBERS(M)                                                                           \
    M(jmethodID, isFirstEndPointHighlight, QN_JAVA_FLAG_GETTER)                                              \
    M(jmethodID, isSecondEndPointHighlight, QN_JAVA_FLAG_GETTER)                                             \
    M(jmethodID, isVertexPointHighlight, QN_JAVA_FLAG_GETTER)                                                \
    M(jmethodID, isTLineStartPointHighlight, QN_JAVA_FLAG_GETTER)                                            \
    M(jmethodID, isTLineEndPointHighlight, QN_JAVA_FLAG_GETTER)

// Only the vector is reached from here. Its elements come through the vector slots, and their own
// members need the slots of their own class.
#define QN_JAVA_CUT_LINES_MEMBERS(M) M(jmethodID, getCutLineVector, QN_JAVA_VECTOR_GETTER)

// The point and box getters take no argument here, unlike the shared getters with the same return
// types, so their signatures are written out. A reader modelled on another annotation must drop
// the overlay argument.
#define QN_JAVA_PROBE_ANNOTATION_MEMBERS(M)                                                                  \
    M(jmethodID, getProbePoint, "()Ljava/awt/Point;")                                                        \
    M(jmethodID, getLabelBoundingBox, "()Ljava/awt/Rectangle;")                                              \
    M(jmethodID, getLabel, QN_JAVA_STRING_GETTER)                                                            \
    M(jmethodID, hasTextBackground, QN_JAVA_FLAG_GETTER)

#define QN_JAVA_CROSS_REFERENCE_LINE_MEMBERS(M)                                                              \
    M(jmethodID, getStartPoint, QN_JAVA_POINT_GETTER)                                                        \
    M(jmethodID, getEndPoint, QN_JAVA_POINT_GETTER)                                                          \
    M(jmethodID, getLabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                              \
    M(jmethodID, getLabel, QN_JAVA_STRING_GETTER)

// Four lines of two points each. Every Point returned is a separate local reference, so reading
// one icon holds up to eight of them unless they are deleted in between.
#define QN_JAVA_THREE_D_CURSOR_ICON_MEMBERS(M)                                                               \
    M(jmethodID, getTopLineStartPoint, QN_JAVA_POINT_GETTER)                                                 \
    M(jmethodID, getTopLineEndPoint, QN_JAVA_POINT_GETTER)                                                   \
    M(jmethodID, getBottomLineStartPoint, QN_JAVA_POINT_GETTER)                                              \
    M(jmethodID, getBottomLineEndPoint, QN_JAVA_POINT_GETTER)                                                \
    M(jmethodID, getLeftLineStartPoint, QN_JAVA_POINT_GETTER)                                                \
    M(jmethodID, getLeftLineEndPoint, QN_JAVA_POINT_GETTER)                                                  \
    M(jmethodID, getRightLineStartPoint, QN_JAVA_POINT_GETTER)                                               \
    M(jmethodID, getRightLineEndPoint, QN_JAVA_POINT_GETTER)

// The anchor getter is getLabelAnchorPoint here where the line annotation has getAnchorPoint, so a
// template written against the latter name does not compile for roiAnnotation. The single flag
// isPointSelected takes no argument and cannot tell the first bounds point from the second.
#define QN_JAVA_ROI_ANNOTATION_MEMBERS(M)                                                                    \
    M(jmethodID, getFirstBoundsPoint, QN_JAVA_POINT_GETTER)                                                  \
    M(jmethodID, getSecondBoundsPoint, QN_JAVA_POINT_GETTER)                                                 \
    M(jmethodID, getLabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                              \
    M(jmethodID, getLabelAnchorPoint, QN_JAVA_POINT_GETTER)                                                  \
    M(jmethodID, getLabel, QN_JAVA_STRING_GETTER)                                                            \
    M(jmethodID, isHighlight, QN_JAVA_FLAG_GETTER)                                                           \
    M(jmethodID, isLabelAnchor, QN_JAVA_FLAG_GETTER)                                                         \
    M(jmethodID, isLabelHighlight, QN_JAVA_FLAG_GETTER)                                                      \
    M(jmethodID, isPointSelected, QN_JAVA_FLAG_GETTER)                                                       \
    M(jmethodID, isMultiLineLabel, QN_JAVA_FLAG_GETTER)

#define QN_JAVA_TEXT_ANNOTATION_MEMBERS(M)                                                                   \
    M(jmethodID, getLabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                              \
    M(jmethodID, isHighlight, QN_JAVA_FLAG_GETTER)                                                           \
    M(jmethodID, getText, QN_JAVA_STRING_GETTER)

// The getters that return objects may answer null in Java, so the result needs its own test
// besides the test of the slot. The flag cannot: it is a primitive.
#define QN_JAVA_TEXT_OBJECT_MEMBERS(M)                                                                       \
    M(jmethodID, getUnformattedTextValue, QN_JAVA_STRING_GETTER)                                             \
    M(jmethodID, getAnchorPointVisibility, QN_JAVA_FLAG_GETTER)                                              \
    M(jmethodID, getBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                                   \
    M(jmethodID, getAnchorPoint, QN_JAVA_POINT_GETTER)

// This list belongs to the one row marked Optional. When the class is absent its javaClass is null
// too, and JNI's IsInstanceOf does not accept a null class, so javaClass has to be tested before
// an object is compared with it.
#define QN_JAVA_CUT_LINE_ANNOTATION_MEMBERS(M)                                                               \
    M(jmethodID, getStartPoint, QN_JAVA_POINT_GETTER)                                                        \
    M(jmethodID, getEndPoint, QN_JAVA_POINT_GETTER)                                                          \
    M(jmethodID, getLabelBoundingBox, QN_JAVA_RECTANGLE_GETTER)                                              \
    M(jmethodID, getLabel, QN_JAVA_STRING_GETTER)                                                            \
    M(jmethodID, isSelectedOnMouseOver, QN_JAVA_FLAG_GETTER)                                                 \
    M(jmethodID, isSelected, QN_JAVA_FLAG_GETTER)

// Three points, the eight members of the shared label group and one flag per point. The vertex
// getter is getVertex while its flag is isVertexPointHighlight, so the flag names do not follow
// from the getters by one rule.
#define QN_JAVA_ANGLE_ANNOTATION_MEMBERS(M)                                                                  \
    M(jmethodID, getFirstEndPoint, QN_JAVA_POINT_GETTER)                                                     \
    M(jmethodID, getSecondEndPoint, QN_JAVA_POINT_GETTER)                                                    \
    M(jmethodID, getVertex, QN_JAVA_POINT_GETTER)                                                            \
    QN_JAVA_ANGLE_LABEL_MEMBERS(M)                                                                           \
    M(jmethodID, isFirstEndPointHighlight, QN_JAVA_FLAG_GETTER)                                              \
    M(jmethodID, isSecondEndPointHighlight, QN_JAVA_FLAG_GETTER)                                             \
    M(jmethodID, isVertexPointHighlight, QN_JAVA_FLAG_GETTER)

// Two lines of two points each take the place of a common vertex, with one flag per point: 16
// slots. No member gives the angle as a number.
#define QN_JAVA_COBB_ANGLE_ANNOTATION_MEMBERS(M)                                                             \
    M(jmethodID, getStartPointFirstRef, QN_JAVA_POINT_GETTER)                                                \
    M(jmethodID, getEndPointFirstRef, QN_JAVA_POINT_GETTER)                                                  \
    M(jmethodID, getStartPointSecondRef, QN_JAVA_POINT_GETTER)                                               \
    M(jmethodID, getEndPointSecondRef, QN_JAVA_POINT_GETTER)                                                 \
    QN_JAVA_ANGLE_LABEL_MEMBERS(M)                                                                           \
    M(jmethodID, isStartPointFirstRefHighlight, QN_JAVA_FLAG_GETTER)                                         \
    M(jmethodID, isEndPointFirstRefHighlight, QN_JAVA_FLAG_GETTER)                                           \
    M(jmethodID, isStartPointSecondRefHighlight, QN_JAVA_FLAG_GETTER)                                        \
    M(jmethodID, isEndPointSecondRefHighlight, QN_JAVA_FLAG_GETTER)

// Ends in a slash so that the literal placed after it is joined to it by the compiler: "CutLines"
// gives com/quorin/renderer/presentation/CutLines. FindClass wants this slash form, not dots.
// Classes of other packages are spelt in full in their rows.
#define QN_JAVA_PRESENTATION "com/quorin/renderer/presentation/"

// The classes in the order in which they are looked up.
#define QN_JAVA_ID_CLASSES(C)                                                                                \
    C(vector, "java/util/Vector", Required, QN_JAVA_VECTOR_MEMBERS)                                          \
    C(point, "java/awt/Point", Required, QN_JAVA_POINT_MEMBERS)                                              \
    C(rectangle, "java/awt/Rectangle", Required, QN_JAVA_RECTANGLE_MEMBERS)                                  \
    C(diskLabelAnnotation, QN_JAVA_PRESENTATION "DiskLabelAnnotation", Required, QN_JAVA_NO_MEMBERS)         \
    C(vertebraSpineLabelAnnotation, "com/quorin/presentation/SpineLabeling/VertebraSpineLabelAnnotation",    \
      Required, QN_JAVA_NO_MEMBERS)                                                                          \
    C(iwOverlayIcon, QN_JAVA_PRESENTATION "IWOverlayIcon", Required, QN_JAVA_NO_MEMBERS)                     \
    C(graphicAnnotationObject, QN_JAVA_PRESENTATION "GraphicAnnotationObject", Required,                     \
      QN_JAVA_GRAPHIC_ANNOTATION_OBJECT_MEMBERS)                                                             \
    C(lineAnnotation, QN_JAVA_PRESENTATION "LineAnnotation", Required, QN_JAVA_LINE_ANNOTATION_MEMBERS)      \
    C(plumbLineAnnotation, QN_JAVA_PRESENTATION "PlumbLineAnnotation", Required,                             \
      QN_JAVA_PLUMB_LINE_ANNOTATION_MEMBERS)                                                                 \
    C(transicialLineAnnotation, QN_JAVA_PRESENTATION "TransicialLineAnnotation", Required,                   \
      QN_JAVA_TRANSICIAL_LINE_ANNOTATION_MEMBERS)                                                            \
    C(jointLineAnnotation, QN_JAVA_PRESENTATION "JointLineAnnotation", Required,                             \
      QN_JAVA_JOINT_LINE_ANNOTATION_MEMBERS)                                                                 \
    C(cutLines, QN_JAVA_PRESENTATION "CutLines", Required, QN_JAVA_CUT_LINES_MEMBERS)                        \
    C(probeAnnotation, QN_JAVA_PRESENTATION "ProbeAnnotation", Required, QN_JAVA_PROBE_ANNOTATION_MEMBERS)   \
    C(crossReferenceLine, QN_JAVA_PRESENTATION "CrossReferenceLine", Required,                               \
      QN_JAVA_CROSS_REFERENCE_LINE_MEMBERS)                                                                  \
    C(threeDCursorIcon, QN_JAVA_PRESENTATION "ThreeDCursorIcon", Required,                                   \
      QN_JAVA_THREE_D_CURSOR_ICON_MEMBERS)                                                                   \
    C(roiAnnotation, QN_JAVA_PRESENTATION "ROIAnnotation", Required, QN_JAVA_ROI_ANNOTATION_MEMBERS)         \
    C(textAnnotation, QN_JAVA_PRESENTATION "TextAnnotation", Required, QN_JAVA_TEXT_ANNOTATION_MEMBERS)      \
    C(textObject, QN_JAVA_PRESENTATION "TextObject", Required, QN_JAVA_TEXT_OBJECT_MEMBERS)                  \
    C(cutLineAnnotation, QN_JAVA_PRESENTATION "CutLineAnnotation", Optional,                                 \
      QN_JAVA_CUT_LINE_ANNOTATION_MEMBERS)                                                                   \
    C(angleAnnotation, QN_JAVA_PRESENTATION "AngleAnnotation", Required, QN_JAVA_ANGLE_ANNOTATION_MEMBERS)   \
    C(cobbAngleAnnotation, QN_JAVA_PRESENTATION "CobbAngleAnnotation", Required,                             \
      QN_JAVA_COBB_ANGLE_ANNOTATION_MEMBERS)                                                                 \
    C(cadMarkingSummary, QN_JAVA_PRESENTATION "CADMarkingSummary", Required, QN_JAVA_NO_MEMBERS)

// Holds plain handles: there is no destructor, and a copy shares the same global references, so
// releasing them through one copy leaves the other dangling. The global reference also keeps the
// class loaded, which matters because unloading a class makes its method and field identifiers
// invalid.
struct QNJavaIDs {
// Kind becomes the slot's C++ type, so passing a jfieldID to a method call is a compile error. The
// signature is dropped, as it matters only to a lookup.
#define QN_JAVA_ID_SLOT(Kind, name, signature) Kind name = nullptr;
// Declares a nested struct and one object of it together: the vector row yields vectorSlots and
// the member vector, whose slots are read as vector.size and vector.elementAt. The nesting lets
// several classes have a getLabel slot without a clash. Within one list a name may stand only
// once, so two overloads of a Java method cannot both be cached, and the name javaClass is taken.
// need is dropped: an Optional class gets its slots just as a Required one does.
#define QN_JAVA_ID_CLASS(slot, javaName, need, MEMBERS)                                                      \
    struct slot##Slots {                                                                                     \
        jclass javaClass = nullptr;                                                                          \
        MEMBERS(QN_JAVA_ID_SLOT)                                                                             \
    } slot;
    // Both helper macros are undefined straight after this, which lets forEachSlot define
    // QN_JAVA_ID_CLASS anew. The class and member lists stay defined, so an including file can
    // apply its own macros to the same rows.
    QN_JAVA_ID_CLASSES(QN_JAVA_ID_CLASS)
#undef QN_JAVA_ID_CLASS
#undef QN_JAVA_ID_SLOT

    // Calls visit(Java class name, member name, filled) for every member slot, classes in lookup order; a
    // class without cached members is visited once with the member name "" and whether its class is held.
    template <class Visitor> void forEachSlot(Visitor&& visit) const {
// The member name serves twice, as text for the visitor and as the slot to test. The count tells
// the class macro whether its list was empty.
#define QN_JAVA_ID_VISIT(Kind, name, signature) visit(className, #name, slots.name != nullptr), ++members;
// The reference slots gives the member macro one fixed name to use, since it is not told which
// class it is expanding for; the braces keep the three locals apart from row to row. The vector
// row makes two visits, size and elementAt, while diskLabelAnnotation makes one with "". A class
// with members gets no visit of its own, so when Java lacks it, it shows as false for each member.
// The names passed are string literals and may be kept after the visit.
#define QN_JAVA_ID_CLASS(slot, javaName, need, MEMBERS)                                                      \
    {                                                                                                        \
        const char* className = javaName;                                                                    \
        const auto& slots = slot;                                                                            \
        int members = 0;                                                                                     \
        MEMBERS(QN_JAVA_ID_VISIT)                                                                            \
        if (members == 0)                                                                                    \
            visit(className, "", slots.javaClass != nullptr);                                                \
    }
        // One visitor object takes all the calls, so it can gather counts or a report. It is not
        // told a row's need: an absent Optional class is visited with false like a Required one,
        // and the visitor has to tell them apart by name.
        QN_JAVA_ID_CLASSES(QN_JAVA_ID_CLASS)
#undef QN_JAVA_ID_CLASS
#undef QN_JAVA_ID_VISIT
    }
};
