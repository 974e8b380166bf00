// The readers of the viewer's Java annotations, each given one Java object and no overlay interface (the
// getters then answer in image coordinates), on the cases whose geometry matters.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNIconCache.h"
#include "rastro/presentation/QNAnnotationReader.h"
#include "rastro/tests/jvm-state/StateDescription.h"
#include "rastro/tests/jvm-state/StateJvmTest.h"

namespace {

using Lines = std::vector<std::string>;
using LogLines = std::vector<JvmTest::LogLine>;

// Feeds the annotation readers Java objects built through JNI and compares what they add to a
// collection with expected text. A test makes its objects with the fixture's helpers or the static
// factories of kStates, hands them to a reader with a collection, and turns that collection into
// one string per drawn element. The expected strings therefore pin order, coordinates, colour,
// style and thickness at once. Log lines are compared where the readers' messages matter. The icon
// test also touches a process-wide cache, from which it removes its own entry before and after.
class AnnotationReaderJavaTest : public StateJvmTest {
protected:
    // The floats are passed on exactly as listed, so a test can build a graphic whose number of
    // values does not suit its type.
    jobject graphic(const char* type, std::initializer_list<float> data) {
        jclass graphicClass = findClass("com/quorin/renderer/presentation/GraphicObject");
        jfloatArray values = env()->NewFloatArray(static_cast<jsize>(data.size()));
        env()->SetFloatArrayRegion(values, 0, static_cast<jsize>(data.size()), data.begin());
        return env()->NewObject(graphicClass, env()->GetMethodID(graphicClass, "<init>", "(Ljava/lang/String;[F)V"),
                                newString(type), values);
    }
    jobject pointGraphic(const char* pointType, float x, float y) {
        jclass pointClass = findClass("com/quorin/renderer/presentation/PointGraphicObject");
        return env()->NewObject(pointClass, env()->GetMethodID(pointClass, "<init>", "(Ljava/lang/String;FF)V"),
                                newString(pointType), x, y);
    }
    // The array is of Object, so graphics of different classes fit into one vector. A null element
    // stays null in it, which is how the tests put gaps into a vector.
    jobject vectorOf(std::initializer_list<jobject> elements) {
        jclass objectClass = findClass("java/lang/Object");
        jobjectArray array = env()->NewObjectArray(static_cast<jsize>(elements.size()), objectClass, nullptr);
        jsize i = 0;
        for (jobject element : elements)
            env()->SetObjectArrayElement(array, i++, element);
        return callStatic(kStates, "vectorOf", "([Ljava/lang/Object;)Ljava/util/Vector;", array);
    }
    // Suits the readers that take just an object, a collection and the overlay interface, here
    // null; readers with further arguments are called directly. The collection ends with this
    // call, so only its description is returned.
    Lines read(void (*reader)(JNIEnv*, jobject, QNAnnotationCollection*, jobject), jobject object) {
        QNAnnotationCollection collection;
        reader(env(), object, &collection, nullptr);
        return StateDescription::annotations(&collection);
    }
};

// The leader line is drawn first, then the text, the ellipse and the eight handles, 11 in all. The
// leader runs from the top of the ellipse to the middle of the text box: (104 + 184) / 2 = 144 and
// (0 + 28) / 2 = 14.
TEST_F(AnnotationReaderJavaTest, ASelectedROIGetsEightHandlesClockwiseFromTheTop) {
    jobject roi = callStatic(kStates, "roi", "(IIIIZ)Lcom/quorin/renderer/presentation/ROIAnnotation;", 0, 0, 100, 50,
                             JNI_TRUE);
    Lines lines = read(QNAnnotationReader::addROIAnnotation, roi);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "line (50,0)-(144,14) colour 00FFFF style 2 thickness 1");
    EXPECT_EQ(lines[1], "text \"Mean 12\\nSD 3\" box (104,0,184,28) colour 00FFFF style 260 thickness 1");
    EXPECT_EQ(lines[2], "ellipse (0,0)-(100,50) colour 00FFFF style 0 thickness 1");
    // The handles on the axes stay on pixels of the 100 by 50 box, so the right one is at 99 and
    // the bottom one at 49. The diagonal ones agree with the half axes 50 and 25 times cos 45
    // degrees about (50, 25), fractions cut: 50 + 35.36 gives 85, 25 - 17.68 gives 7, 50 - 35.36
    // gives 14 and 25 + 17.68 gives 42.
    const char* handles[8] = {"(49,0)", "(85,7)", "(99,24)", "(85,42)", "(49,49)", "(14,42)", "(0,24)", "(14,7)"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[3 + i], std::string("point ") + handles[i] + " shape 3 size 8 colour 00FFFF style 0 thickness 1");
}

// A graphic is drawn only if its type name is known, in capitals, and its number of values suits
// the type; otherwise nothing is drawn, not even the part that could be. An empty list in a case
// stands for that.
TEST_F(AnnotationReaderJavaTest, GraphicObjectsByTypeAndCount) {
    struct Case {
        jobject graphic;
        Lines drawn;
    };
    // The circle is given by its centre and a point on it: (10, 10) and (13, 14) are 5 apart,
    // hence the box from 5 to 15. The ellipse is given by the ends of its two axes. A polyline of
    // n points gives n - 1 lines, and fractions are cut towards zero, so 10.9 becomes 10 and -3.9
    // becomes -3.
    const Case cases[] = {
        {graphic("CIRCLE", {10, 10, 13, 14}), {"ellipse (5,5)-(15,15) colour 00FFFF style 0 thickness 1"}},
        {graphic("CIRCLE", {10, 10, 13}), {}},
        {graphic("POLYLINE", {0, 0, 10.9f, -3.9f, 20, 20}),
         {"line (0,0)-(10,-3) colour 00FFFF style 0 thickness 1", "line (10,-3)-(20,20) colour 00FFFF style 0 thickness 1"}},
        {graphic("POLYLINE", {0, 0, 10, 10, 20}), {}},
        {graphic("POLYLINE", {0, 0}), {}},
        {graphic("ELLIPSE", {20, 30, 40, 30, 30, 25, 30, 35}), {"ellipse (20,25)-(40,35) colour 00FFFF style 0 thickness 1"}},
        {graphic("ELLIPSE", {20, 30, 40, 30, 30, 25}), {}},
        {graphic("INTERPOLATED", {0, 0, 10, 10}), {}},
        {graphic("polyline", {0, 0, 10, 10}), {}},
        {graphic("SPLINE", {0, 0, 10, 10}), {}},
        {pointGraphic("CROSS", 7.5f, 8), {"point (7,8) shape 2 size 4 colour 00FFFF style 0 thickness 1"}},
        {pointGraphic("PLUS", 7, 8), {"point (7,8) shape 1 size 4 colour 00FFFF style 0 thickness 1"}},
        {pointGraphic("DOT", 7, 8), {"point (7,8) shape 0 size 4 colour 00FFFF style 0 thickness 1"}},
        {graphic("POINT", {7, 8}), {"point (7,8) shape 0 size 4 colour 00FFFF style 0 thickness 1"}},
        {graphic("POINT", {7, 8, 9}), {}},
        // Coordinates beyond the pixel range stop at its ends.
        {graphic("POLYLINE", {-1e30f, 0, 1e30f, 0}), {"line (-2147483648,0)-(2147483647,0) colour 00FFFF style 0 thickness 1"}},
    };
    for (const Case& c : cases) {
        // A new collection for each case, since the readers add to what is there.
        QNAnnotationCollection collection;
        QNAnnotationReader::addGraphicAnnotation(env(), c.graphic, &collection, nullptr, 1, false, RECT{0, 0, 0, 0});
        EXPECT_EQ(StateDescription::annotations(&collection), c.drawn) << c.drawn.size();
    }
}

// CAD markings are white and 3 wide; with a magnifier, what reaches into its area is left out.
TEST_F(AnnotationReaderJavaTest, CADMarkingsInsideTheMagnifierAreLeftOut) {
    // Each segment of the polyline is judged by itself. The first two have the end (120, 120)
    // inside the area from 100 to 150 and go; the third, from (200, 200) to (220, 90), stays. The
    // plus at (110, 110) and the circle of radius 5 about (125, 125) go as well, while the circle
    // of radius 10 about (400, 400) stays.
    jobject markings = vectorOf({graphic("POLYLINE", {90, 90, 120, 120, 200, 200, 220, 90}), nullptr,
                                 pointGraphic("PLUS", 110, 110), graphic("CIRCLE", {125, 125, 130, 125}),
                                 graphic("CIRCLE", {400, 400, 410, 400})});
    QNAnnotationCollection clipped;
    QNAnnotationReader::getCADMarkings(env(), markings, &clipped, nullptr, RECT{100, 100, 150, 150});
    EXPECT_EQ(StateDescription::annotations(&clipped),
              (Lines{"line (200,200)-(220,90) colour FFFFFF style 0 thickness 3",
                     "ellipse (390,390)-(410,410) colour FFFFFF style 0 thickness 3"}));

    QNAnnotationCollection whole;
    // An all-zero rectangle means no magnifier, so everything but the null is drawn: three
    // segments, one point and two circles make 6.
    QNAnnotationReader::getCADMarkings(env(), markings, &whole, nullptr, RECT{0, 0, 0, 0});
    EXPECT_EQ(whole.getCount(), 6);
    for (const std::string& line : StateDescription::annotations(&whole))
        EXPECT_NE(line.find("colour FFFFFF"), std::string::npos) << line;
}

// The null between the vertebra and the disk does not end the walk. The disk label does, after it
// has been drawn itself, so nothing of the third element appears.
TEST_F(AnnotationReaderJavaTest, TheSpineWalkEndsAfterTheFirstDiskLabel) {
    const char* vertebraSignature = "(Ljava/lang/String;IIZ)Lcom/quorin/presentation/SpineLabeling/VertebraSpineLabelAnnotation;";
    jobject first = callStatic(kStates, "vertebra", vertebraSignature, newString("L1"), 100, 100, JNI_FALSE);
    jobject disk = callStatic(kStates, "diskLabel", "(Ljava/lang/String;IIZ)Lcom/quorin/renderer/presentation/DiskLabelAnnotation;",
                              newString("L1/L2"), 100, 150, JNI_FALSE);
    jobject third = callStatic(kStates, "vertebra", vertebraSignature, newString("L2"), 100, 200, JNI_TRUE);
    QNAnnotationCollection collection;
    // The vertebra's text box begins 2 to the right of the arrow's start, 160 + 2 = 162, and is
    // centred on its height: 94 and 106 lie 6 above and below 100.
    QNAnnotationReader::getSpineAnnotations(env(), vectorOf({first, nullptr, disk, third}), &collection, nullptr);
    // The first vertebra: an X of half length 2 (its length is 0) at (100, 100), the arrow from (160, 100) to its
    // end and its label; then the disk's label.
    EXPECT_EQ(StateDescription::annotations(&collection),
              (Lines{"line (102,98)-(97,103) colour C8808C style 0 thickness 1",
                     "line (98,98)-(103,103) colour C8808C style 0 thickness 1",
                     "line (160,100)-(140,100) colour C8808C style 0 thickness 1 arrow 15",
                     "text \"L1\" box (162,94,192,106) colour C8808C style 293 thickness 1",
                     "text \"L1/L2\" box (100,150,140,162) colour C8808C style 293 thickness 1"}));
}

TEST_F(AnnotationReaderJavaTest, TheCADSummaryCorner) {
    struct Case {
        int location;
        int position; // from 3
    };
    // None of the locations 1 to 4 gives position 3, the value set beforehand, so each of them is
    // seen to change it. The values outside that range, 0, -1 and 5, end with 3.
    const Case cases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 1}, {0, 3}, {-1, 3}, {5, 3}};
    for (const Case& c : cases) {
        jclass summaryClass = findClass("com/quorin/renderer/presentation/CADMarkingSummary");
        jobject summary = env()->NewObject(summaryClass, env()->GetMethodID(summaryClass, "<init>", "()V"));
        setInt(summary, "displayLocation", c.location);
        QNCADMarkingSummaryOverlay overlay;
        overlay.setPosition(3);
        QNAnnotationReader::getCADMarkingSummaryOverlay(env(), nullptr, nullptr, summary, &overlay, nullptr);
        EXPECT_EQ(overlay.getPosition(), c.position) << c.location;
        // No font size: the default stays; the weight is bold, the name what Java gives (none).
        EXPECT_EQ(overlay.getFontSize(), 10);
        EXPECT_EQ(overlay.getFontWeight(), 700);
    }
}

// The rectangle is x, y, width, height, so the right edge is at 10 + 30 = 40 and the bottom at 20
// + 40 = 60. The edges come in the order top, left, bottom, right.
TEST_F(AnnotationReaderJavaTest, AHighlightedUltrasoundRegionsLeftEdgeStartsAPixelHigher) {
    jclass regionClass = findClass("com/quorin/renderer/presentation/USRegionAnnotation");
    jobject region = env()->NewObject(regionClass, env()->GetMethodID(regionClass, "<init>", "()V"));
    jclass rectangleClass = findClass("java/awt/Rectangle");
    setObject(region, "bounds", "Ljava/awt/Rectangle;",
              env()->NewObject(rectangleClass, env()->GetMethodID(rectangleClass, "<init>", "(IIII)V"), 10, 20, 30, 40));
    EXPECT_EQ(read(QNAnnotationReader::addUSRegionAnnotation, region),
              (Lines{"line (10,20)-(40,20) colour 00FFFF style 2 thickness 1",
                     "line (10,20)-(10,60) colour 00FFFF style 2 thickness 1",
                     "line (40,60)-(10,60) colour 00FFFF style 2 thickness 1",
                     "line (40,20)-(40,60) colour 00FFFF style 2 thickness 1"}));
    // The same Java object is read again with one field changed, so the new colour and the left
    // edge's start at 19 instead of 20 come from the highlight alone.
    setBoolean(region, "highlight", true);
    EXPECT_EQ(read(QNAnnotationReader::addUSRegionAnnotation, region),
              (Lines{"line (10,20)-(40,20) colour 00FF00 style 2 thickness 1",
                     "line (10,19)-(10,60) colour 00FF00 style 2 thickness 1",
                     "line (40,60)-(10,60) colour 00FF00 style 2 thickness 1",
                     "line (40,20)-(40,60) colour 00FF00 style 2 thickness 1"}));
}

TEST_F(AnnotationReaderJavaTest, LinesCutLinesAndTheCrossHair) {
    const char* lineSignature = "(IIIILjava/lang/String;)Lcom/quorin/renderer/presentation/LineAnnotation;";
    // Equal ends: no end markers; one pixel apart: end markers.
    EXPECT_EQ(read(QNAnnotationReader::addLineAnnotation, callStatic(kStates, "line", lineSignature, 5, 5, 5, 5, nullptr)),
              (Lines{"line (5,5)-(5,5) colour 00FFFF style 0 thickness 1"}));
    EXPECT_EQ(read(QNAnnotationReader::addLineAnnotation, callStatic(kStates, "line", lineSignature, 5, 5, 6, 5, nullptr)),
              (Lines{"line (5,5)-(6,5) colour 00FFFF style 0 thickness 1 ends"}));

    const char* cutSignature = "(IIIILjava/lang/String;ZZ)Lcom/quorin/renderer/presentation/CutLineAnnotation;";
    // With both flags false the label is not drawn, although the object has one.
    EXPECT_EQ(read(QNAnnotationReader::addCutLineAnnotation,
                   callStatic(kStates, "cutLine", cutSignature, 1, 2, 3, 4, newString("CUT"), JNI_FALSE, JNI_FALSE)),
              (Lines{"line (1,2)-(3,4) colour BFC8CB style 0 thickness 1"}));
    // The last flag alone adds the label and changes the line's colour and style. The text is
    // drawn before the line, and its box starts at the line's second point (3, 4).
    EXPECT_EQ(read(QNAnnotationReader::addCutLineAnnotation,
                   callStatic(kStates, "cutLine", cutSignature, 1, 2, 3, 4, newString("CUT"), JNI_FALSE, JNI_TRUE)),
              (Lines{"text \"CUT\" box (3,4,43,16) colour C04080 style 293 thickness 1",
                     "line (1,2)-(3,4) colour C04080 style 2 thickness 1"}));

    // The arms reach 10 from the centre (50, 60) and leave a gap of 2 around it: the upper one
    // runs from 60 - 10 = 50 to 60 - 2 = 58, the lower one from 62 to 70.
    jobject crossHair = callStatic(kStates, "crossHair", "(III)Lcom/quorin/renderer/presentation/ThreeDCursorIcon;", 50, 60, 10);
    EXPECT_EQ(read(QNAnnotationReader::getThreeDCursor, crossHair),
              (Lines{"line (50,50)-(50,58) colour 00FF00 style 0 thickness 1",
                     "line (50,62)-(50,70) colour 00FF00 style 0 thickness 1",
                     "line (40,60)-(48,60) colour 00FF00 style 0 thickness 1",
                     "line (52,60)-(60,60) colour 00FF00 style 0 thickness 1"}));
    // One missing end point drops the whole cross hair, not just the right arm.
    setObject(crossHair, "rightLineEndPoint", "Ljava/awt/Point;", nullptr);
    EXPECT_EQ(read(QNAnnotationReader::getThreeDCursor, crossHair), Lines());
}

// The cursor's icon is built once and kept in the process-wide cache under its name; a second cursor of the
// same name shows the cached bitmap and logs nothing.
TEST_F(AnnotationReaderJavaTest, TheCursorIconComesFromTheIconCache) {
    const char* signature = "(Ljava/lang/String;IIII)Lcom/quorin/renderer/presentation/ThreeDCursorIcon;";
    // An entry left under this name by an earlier run in the same process would keep the first
    // read from adding the icon, and the log line expected below would be missing.
    QNIconCache::getInstance()->removeOverlayIcon("cursor-test");
    EXPECT_EQ(read(QNAnnotationReader::getThreeDCursor, callStatic(kStates, "cursorIcon", signature,
                                                                   newString("cursor-test"), 3, 2, 7, 8)),
              (Lines{"icon (7,8) 3x2 bitmap shared"}));
    EXPECT_EQ(takeLogLines(), (LogLines{{"info", "QNUtil::Icon Cache : Added overlay icon cursor-test"}}));
    // Only the name and the size are the same as before. The position is taken from the new
    // object, so the shared bitmap now appears at (9, 9).
    EXPECT_EQ(read(QNAnnotationReader::getThreeDCursor, callStatic(kStates, "cursorIcon", signature,
                                                                   newString("cursor-test"), 3, 2, 9, 9)),
              (Lines{"icon (9,9) 3x2 bitmap shared"}));
    EXPECT_EQ(takeLogLines(), LogLines());
    QNIconCache::getInstance()->removeOverlayIcon("cursor-test");
}

TEST_F(AnnotationReaderJavaTest, AVectorSkipsItsNulls) {
    const char* textSignature = "(Ljava/lang/String;II)Lcom/quorin/renderer/presentation/TextAnnotation;";
    jobject texts = vectorOf({callStatic(kStates, "textAnnotation", textSignature, newString("one"), 1, 2), nullptr,
                              callStatic(kStates, "textAnnotation", textSignature, newString("three"), 3, 4)});
    QNAnnotationCollection collection;
    // The last argument tells the reader which kind of annotation the vector holds. Both boxes
    // measure 60 by 14 from the text's own point, whatever the length of the text: 1 + 60 = 61 and
    // 2 + 14 = 16.
    QNAnnotationReader::convertAnnotationVector(env(), texts, &collection, nullptr, QNAnnotationReader::kText);
    EXPECT_EQ(StateDescription::annotations(&collection),
              (Lines{"text \"one\" box (1,2,61,16) colour 00FFFF style 293 thickness 1",
                     "text \"three\" box (3,4,63,18) colour 00FFFF style 293 thickness 1"}));
}

TEST_F(AnnotationReaderJavaTest, WithoutACollectionAReaderOnlySaysSo) {
    jobject line = callStatic(kStates, "line", "(IIIILjava/lang/String;)Lcom/quorin/renderer/presentation/LineAnnotation;",
                              1, 2, 3, 4, nullptr);
    QNAnnotationReader::addLineAnnotation(env(), line, nullptr, nullptr);
    // The line is no ROI, nor a CAD marking or a summary further down. It can stand in for them
    // because the missing target is reported before the object's class matters.
    QNAnnotationReader::addROIAnnotation(env(), line, nullptr, nullptr);
    QNAnnotationReader::convertAnnotationVector(env(), vectorOf({line}), nullptr, nullptr, QNAnnotationReader::kLine);
    QNAnnotationReader::getCADMarkings(env(), vectorOf({line}), nullptr, nullptr, RECT{0, 0, 0, 0});
    QNAnnotationReader::getCADMarkingSummaryOverlay(env(), nullptr, nullptr, line, nullptr, nullptr);
    // No object: not a word.
    QNAnnotationReader::addLineAnnotation(env(), nullptr, nullptr, nullptr);
    // Six calls give five warnings: a null object is noticed before the missing collection, so the
    // last call returns without logging.
    EXPECT_EQ(takeLogLines(),
              (LogLines{{"warn", "QNUtil::addLineAnnotation : Invalid Argument theAnnotationCollection == NULL"},
                        {"warn", "QNUtil::addROIAnnotation : Invalid Argument theAnnotationCollection == NULL"},
                        {"warn", "QNUtil::convertAnnotationVector : Invalid Argument theAnnotationCollection == NULL"},
                        {"warn", "QNUtil::getCADMarkings : Invalid Argument theAnnotationCollection == NULL"},
                        {"warn", "QNUtil::getCADMarkingSummaryOverlay : Invalid Argument theOverlay == NULL"}}));
}

} // namespace
