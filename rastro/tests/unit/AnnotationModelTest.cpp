// The annotation kinds, their copies and shadows, the collection's shadow pairs, the style prefixes of
// texts, the three text overlays and the process-wide fonts.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDiagnostics.h"
#include "platform/rw/RWBoundsErr.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNDICOMOverlay.h"
#include "rastro/drawing/QNEllipse.h"
#include "rastro/drawing/QNFont.h"
#include "rastro/drawing/QNGraphicLayer.h"
#include "rastro/drawing/QNIcon.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNMGViewCodeOverlay.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNRectangle.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/drawing/QNText.h"

namespace {

// Sets the process-wide shadow mode for one test and puts it back off.
class ShadowModeOn {
public:
    // The value is written even for false, so a test that needs the mode off can say so and
    // doesn't depend on what ran before it.
    explicit ShadowModeOn(bool on = true) { QNShadowMode::set(on); }
    // This puts back off, not the value found at construction: with two guards nested, the inner
    // one would switch the mode off for the rest of the outer one's scope.
    ~ShadowModeOn() { QNShadowMode::set(false); }
};

// Everything the base keeps, as one comparable text.
std::string BaseFields(const QNAnnotation& a) {
    // Only the base's fields go in, so the tests compare what a kind adds, such as coordinates or
    // flags, separately. Class name and type are included so that a copy that came back as another
    // kind can't compare equal.
    return std::string(a.getClassName()) + " type " + std::to_string(a.getType()) + " style " +
           std::to_string(a.getStyle()) + " thickness " + std::to_string(a.getThickness()) + " color " +
           std::to_string(a.getColor());
}

} // namespace

TEST(AnnotationKindsTest, DefaultsShadowRulesAndTypeTests) {
    struct Case {
        // A factory rather than an object: the annotation is made inside the loop, where a
        // unique_ptr takes it over and frees it before the next case.
        std::function<QNAnnotation*()> make;
        const char* className;
        int type;
        int thickness;
        bool shadow;
        int shadowStyle;
        int shadowWidth; // for the default thickness
    };
    const Case cases[] = {
        {[] { return new QNAnnotation(); }, "QNAnnotation", 0, 1, false, 0, 3},
        {[] { return new QNText(); }, "QNText", 1, 1, false, 0, 3},
        {[] { return new QNLine(); }, "QNLine", 2, 1, true, PS_INSIDEFRAME, 4},
        {[] { return new QNEllipse(); }, "QNEllipse", 3, 1, true, PS_SOLID, 3},
        {[] { return new QNPoint(); }, "QNPoint", 4, 4, true, PS_SOLID, 6},
        {[] { return new QNRectangle(); }, "QNRectangle", 5, 2, true, PS_INSIDEFRAME, 5},
        {[] { return new QNIcon(1, 2, 3, 4, nullptr, true); }, "QNIcon", 6, 1, false, 0, 3},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QNAnnotation> a(c.make());
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(a->getClassName(), c.className);
        EXPECT_EQ(a->getType(), c.type);
        EXPECT_EQ(a->getStyle(), 0);
        EXPECT_EQ(a->getThickness(), c.thickness);
        EXPECT_EQ(a->getColor(), 0x00FFFFu);
        EXPECT_EQ(a->hasShadow(), c.shadow);
        EXPECT_EQ(a->getShadowPenStyle(), c.shadowStyle);
        EXPECT_EQ(a->getShadowWidth(), c.shadowWidth);
        // The order must follow the type numbers, because the loop reads entry kind - 1 for type
        // kind. The base annotation has type 0, which matches no kind, so for it all six answers
        // must be false.
        const bool tests[] = {a->isText(), a->isLine(), a->isEllipse(), a->isPoint(), a->isRectangle(), a->isIcon()};
        for (int kind = 1; kind <= 6; ++kind)
            EXPECT_EQ(tests[kind - 1], kind == c.type) << kind;
    }
    QNLine wide;
    // Adding the line's 3 to INT_MAX would overflow an int, so the width has to stop at INT_MAX.
    wide.setThickness(INT_MAX);
    EXPECT_EQ(wide.getShadowWidth(), INT_MAX);
}

TEST(AnnotationKindsTest, ClonesCopyEveryFieldAndKeepTheirKind) {
    QNText text("HILITE_note");
    text.setBoundingBox(1, 2, 3, 4);
    text.setOpaqueBackground(true);
    // The prefix is taken off before cloning: the text is then "note" with class 6. The copy can't
    // work the class out again from its text, so it has to be copied as a field.
    text.applyStylePrefix();
    text.setStyle(293);
    // clone() returns a base pointer, and the cast gives null unless the copy is really a text.
    // The assertion after it ends the test before a null is used.
    std::unique_ptr<QNText> textCopy(dynamic_cast<QNText*>(text.clone()));
    ASSERT_TRUE(textCopy);
    int l, t, r, b;
    textCopy->getBoundingBox(l, t, r, b);
    EXPECT_EQ(std::string(textCopy->getText().data()), "note");
    EXPECT_EQ((std::vector<int>{l, t, r, b, textCopy->getStyleClass()}), (std::vector<int>{1, 2, 3, 4, 6}));
    EXPECT_TRUE(textCopy->isOpaqueBackground());
    EXPECT_EQ(BaseFields(*textCopy), BaseFields(text));

    QNLine line;
    // Each coordinate gets its own value, so that a clone that mixes two of them up is noticed.
    line.setStartX(1), line.setStartY(2), line.setEndX(3), line.setEndY(4);
    line.setShowEndMarkers(true), line.setShowArrow(true), line.setShowEndMarker(true), line.setArrowSize(9);
    line.setColor(0x123456), line.setThickness(3), line.setStyle(PS_DOT);
    std::unique_ptr<QNLine> lineCopy(dynamic_cast<QNLine*>(line.clone()));
    ASSERT_TRUE(lineCopy);
    EXPECT_EQ((std::vector<int>{lineCopy->getStartX(), lineCopy->getStartY(), lineCopy->getEndX(), lineCopy->getEndY(),
                                lineCopy->getArrowSize(), lineCopy->getShowEndMarkers(), lineCopy->getShowArrow(),
                                lineCopy->getShowEndMarker()}),
              (std::vector<int>{1, 2, 3, 4, 9, 1, 1, 1}));
    EXPECT_EQ(BaseFields(*lineCopy), BaseFields(line));

    QNEllipse ellipse;
    ellipse.setCoordinates(-1, -2, 30, 40);
    std::unique_ptr<QNAnnotation> ellipseCopy(ellipse.clone());
    int x1, y1, x2, y2;
    // A cast to a reference throws std::bad_cast when the copy has another kind, so the test fails
    // there and no null needs checking.
    dynamic_cast<QNEllipse&>(*ellipseCopy).getCoordinates(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{-1, -2, 30, 40}));

    QNPoint point;
    point.setX(5), point.setY(6), point.setShape(3), point.setSize(9);
    std::unique_ptr<QNAnnotation> pointCopy(point.clone());
    const QNPoint& p = dynamic_cast<QNPoint&>(*pointCopy);
    // The thickness was not set here: 4 is the point's own default, where the base starts at 1,
    // and it must survive the clone next to the size of 9.
    EXPECT_EQ((std::vector<int>{p.getX(), p.getY(), p.getShape(), p.getSize(), p.getThickness()}),
              (std::vector<int>{5, 6, 3, 9, 4}));

    QNRectangle rectangle;
    rectangle.setTop(1), rectangle.setLeft(2), rectangle.setBottom(3), rectangle.setRight(4);
    std::unique_ptr<QNAnnotation> rectangleCopy(rectangle.clone());
    const QNRectangle& q = dynamic_cast<QNRectangle&>(*rectangleCopy);
    EXPECT_EQ((std::vector<int>{q.getTop(), q.getLeft(), q.getBottom(), q.getRight()}), (std::vector<int>{1, 2, 3, 4}));

    // The base copy hands over style, thickness and colour, never the kind: a text stays a text.
    QNAnnotation plain;
    plain.setStyle(7), plain.setThickness(8), plain.setColor(9);
    QNText target;
    EXPECT_TRUE(plain.copy(&target));
    EXPECT_EQ((std::vector<int>{target.getStyle(), target.getThickness(), static_cast<int>(target.getColor())}),
              (std::vector<int>{7, 8, 9}));
    EXPECT_TRUE(target.isText());
    // A null target is refused with false instead of being written through. The casts give the
    // null a pointer type, so the base's copy is tried with a base pointer and the line's with a
    // line pointer.
    EXPECT_FALSE(plain.copy(static_cast<QNAnnotation*>(nullptr)));
    EXPECT_FALSE(line.copy(static_cast<QNLine*>(nullptr)));
}

TEST(AnnotationKindsTest, ShadowIsABlackWiderCloneOfTheSameShape) {
    QNPoint point;
    point.setShape(QNPoint::kCircleOutline);
    point.setSize(9);
    point.setX(40), point.setY(50);
    point.setColor(0x00FF00);
    std::unique_ptr<QNAnnotation> shadow(point.createShadow());
    const QNPoint& s = dynamic_cast<QNPoint&>(*shadow);
    EXPECT_EQ(s.getColor(), 0u);
    // The point's default thickness of 4 plus 2; the size stays 9, so the shadow is wider through
    // its pen and not through its shape.
    EXPECT_EQ(s.getThickness(), 6);
    EXPECT_EQ(s.getStyle(), PS_SOLID);
    EXPECT_EQ((std::vector<int>{s.getShape(), s.getSize(), s.getX(), s.getY()}), (std::vector<int>{3, 9, 40, 50}));
    // Making a shadow leaves the original's colour alone; the change to white in shadow mode shows
    // only for annotations in a collection.
    EXPECT_EQ(point.getColor(), 0x00FF00u);
}

TEST(AnnotationKindsTest, IconsOwnOrShareTheirBitmapAndOnlySharedOnesClone) {
    // The count is compared with a baseline and not with 0, since other GDI objects may be alive
    // while this test runs.
    const std::size_t before = GdiDiagnostics::liveObjects();
    {
        QNIcon owning(0, 0, 2, 2, CreateBitmap(2, 2, 1, 1, nullptr), false);
        // An icon that owns its bitmap can't be cloned, as two icons would then delete the same
        // handle. Callers of clone() must therefore be ready for null.
        EXPECT_EQ(owning.clone(), nullptr);
        EXPECT_TRUE(owning.isTransparent());
    }
    // The icon left its scope just above, so an equal count means that its destructor deleted the
    // bitmap.
    EXPECT_EQ(GdiDiagnostics::liveObjects(), before);

    // This handle belongs to the test, which frees it at the end. DeleteObject fails on a handle
    // that is no longer valid, so its success there shows that the bitmap outlived both icons.
    HBITMAP cached = CreateBitmap(2, 2, 1, 1, nullptr);
    {
        QNIcon shared(3, 4, 2, 2, cached, true);
        std::unique_ptr<QNAnnotation> copy(shared.clone());
        const QNIcon& icon = dynamic_cast<QNIcon&>(*copy);
        EXPECT_EQ((std::vector<int>{icon.getX(), icon.getY(), icon.getWidth(), icon.getHeight()}),
                  (std::vector<int>{3, 4, 2, 2}));
        EXPECT_EQ(icon.getBitmap(), cached);
        EXPECT_TRUE(icon.isShared());
    }
    // Neither the shared icon nor its copy deleted the cache's bitmap.
    EXPECT_TRUE(DeleteObject(cached));
}

TEST(AnnotationCollectionTest, ShadowModeAddsShadowPairs) {
    // Declared before the collection, so it is destroyed after it, and the mode is switched off
    // again even when an assertion leaves the test early.
    ShadowModeOn shadows;
    QNAnnotationCollection collection;
    // The raw pointers are kept to check identity and position later; the test does not delete
    // them once the collection has them.
    auto* line = new QNLine();
    line->setThickness(2);
    line->setColor(0x00FFFF);
    collection.addAnnotation(line);
    auto* text = new QNText("label");
    text->setColor(0x0000FF);
    text->setOpaqueBackground(true);
    collection.addAnnotation(text);
    auto* icon = new QNIcon(0, 0, 1, 1, nullptr, true);
    icon->setColor(0x010203);
    collection.addAnnotation(icon);
    auto* rectangle = new QNRectangle();
    collection.addAnnotation(rectangle);
    collection.addAnnotation(nullptr);

    // Line and rectangle count two each with their shadows, text and icon one each, and the null
    // adds nothing: 2 + 1 + 1 + 2 = 6.
    ASSERT_EQ(collection.getCount(), 6);
    // A shadow stands directly before its original, so drawing in index order puts the shape on
    // top of it.
    const QNLine& lineShadow = dynamic_cast<const QNLine&>(*collection.annotationAt(0));
    EXPECT_EQ(lineShadow.getColor(), 0u);
    EXPECT_EQ(lineShadow.getStyle(), PS_INSIDEFRAME);
    // The line's thickness of 2 plus 3. The original keeps its 2 and only turns from yellow to
    // white.
    EXPECT_EQ(lineShadow.getThickness(), 5);
    EXPECT_EQ(collection.annotationAt(1), line);
    EXPECT_EQ(line->getColor(), 0xFFFFFFu);
    EXPECT_EQ(line->getThickness(), 2);
    // The text keeps its colour and loses its background; the icon is left as it is.
    EXPECT_EQ(collection.annotationAt(2), text);
    EXPECT_EQ(text->getColor(), 0x0000FFu);
    EXPECT_FALSE(text->isOpaqueBackground());
    EXPECT_EQ(collection.annotationAt(3), icon);
    EXPECT_EQ(icon->getColor(), 0x010203u);
    EXPECT_TRUE(collection.annotationAt(4)->isRectangle());
    EXPECT_EQ(collection.annotationAt(4)->getThickness(), 5);
    EXPECT_EQ(collection.annotationAt(5), rectangle);

    // Valid indices run from 0 to 5. One past the end and a negative index both throw; neither
    // returns null.
    EXPECT_THROW(collection.annotationAt(6), RWBoundsErr);
    EXPECT_THROW(collection.annotationAt(-1), RWBoundsErr);
}

TEST(AnnotationCollectionTest, WithoutShadowModeAnnotationsStayAsTheyAre) {
    ShadowModeOn off(false);
    QNAnnotationCollection collection;
    auto* line = new QNLine();
    auto* text = new QNText("t");
    text->setOpaqueBackground(true);
    collection.addAnnotation(line);
    collection.addAnnotation(text);
    ASSERT_EQ(collection.getCount(), 2);
    EXPECT_EQ(collection.annotationAt(0), line);
    EXPECT_EQ(line->getColor(), 0x00FFFFu);
    EXPECT_TRUE(text->isOpaqueBackground());

    // A layer lists annotations without owning them.
    QNGraphicLayer layer;
    // The collection already holds this line. A layer that deleted its entries would free it a
    // second time when both go out of scope.
    layer.addAnnotation(line);
    layer.addAnnotation(nullptr);
    EXPECT_EQ(layer.getCount(), 1);
    EXPECT_EQ(layer.annotationAt(0), line);
    EXPECT_THROW(layer.annotationAt(1), RWBoundsErr);
}

TEST(TextStyleTest, PrefixesSetClassAndColourAndAreRemoved) {
    struct Case {
        const char* text;
        bool applied;
        const char* left;
        int styleClass;
        // A COLORREF holds red in its lowest byte, so 0x00FFFF is red plus green, which is yellow.
        COLORREF color;
    };
    // A new text is already yellow. Starting from a third colour shows whether a prefix really set
    // yellow or left the colour as it was.
    const COLORREF yellow = 0x00FFFF, white = 0xFFFFFF, untouched = 0x123456;
    // A prefix counts only at the very start, in capitals and with its underscore. The underscore
    // also keeps similar ones apart: "BOLDHILITE_a" does not begin with "BOLD_", so it gets class
    // 5 and not 1. A prefix with nothing after it still applies and leaves an empty text.
    const Case cases[] = {
        {"BOLD_a", true, "a", 1, yellow},
        {"BOLDHILITE_a", true, "a", 5, yellow},
        {"BOLDWHITESM_a", true, "a", 2, white},
        {"BOLDWHITEREG_a", true, "a", 3, white},
        {"BOLDWHITELG_a", true, "a", 4, white},
        {"HILITE_a", true, "a", 6, yellow},
        {"BOLDHILITELG_a", true, "a", 7, yellow},
        {"BOLDHILITESM_a", true, "a", 8, yellow},
        {"HILITESM_a", true, "a", 9, yellow},
        {"HILITELG_a", true, "a", 10, yellow},
        {"HILITESM_", true, "", 9, yellow},
        {"BOLD_HILITE_a", true, "HILITE_a", 1, yellow}, // one prefix only
        {" BOLD_a", false, " BOLD_a", 0, untouched},
        {"xBOLD_a", false, "xBOLD_a", 0, untouched},
        {"bold_a", false, "bold_a", 0, untouched},
        {"BOLD", false, "BOLD", 0, untouched},
        {"", false, "", 0, untouched},
    };
    for (const Case& c : cases) {
        QNText text(c.text);
        text.setColor(untouched);
        EXPECT_EQ(text.applyStylePrefix(), c.applied) << c.text;
        EXPECT_EQ(std::string(text.getText().data()), c.left) << c.text;
        EXPECT_EQ(text.getStyleClass(), c.styleClass) << c.text;
        EXPECT_EQ(text.getColor(), c.color) << c.text;
    }
}

TEST(TextOverlaysTest, DICOMOverlayKeepsTextsPerAreaAndNotesColour) {
    QNDICOMOverlay overlay;
    EXPECT_FALSE(overlay.hasColoredText());
    overlay.addText(0, "BOLDWHITESM_Name");
    EXPECT_FALSE(overlay.hasColoredText()); // white
    overlay.addText(0, "plain");
    EXPECT_TRUE(overlay.hasColoredText()); // a text without prefix keeps the default yellow
    // Areas run from 0 to 7. Texts for 8 and -1 are dropped without an error, and their count
    // reads as 0.
    overlay.addText(7, "HILITE_x");
    overlay.addText(8, "dropped");
    overlay.addText(-1, "dropped");
    EXPECT_EQ(overlay.getTextCount(0), 2);
    EXPECT_EQ(overlay.getTextCount(7), 1);
    EXPECT_EQ(overlay.getTextCount(8), 0);
    EXPECT_EQ(overlay.getTextCount(-1), 0);
    // addText has already applied the prefix, so the stored text is bare and carries its class.
    EXPECT_EQ(std::string(overlay.getText(0, 0)->getText().data()), "Name");
    EXPECT_EQ(overlay.getText(0, 0)->getStyleClass(), 2);
    EXPECT_EQ(std::string(overlay.getText(7, 0)->getText().data()), "x");
    // A wrong area and a wrong index are answered differently: an area out of range gives null,
    // while an index out of range in a valid area throws.
    EXPECT_EQ(overlay.getText(8, 0), nullptr);
    EXPECT_THROW(overlay.getText(0, 2), RWBoundsErr);
    EXPECT_THROW(overlay.getText(0, -1), RWBoundsErr);

    QNDICOMOverlay::DisplaySettings settings;
    // Each slot holds ten times its index, so reading 70 through kRulerTickLength also pins that
    // name to slot 7. In the same way flags[3] pins kRulerShown.
    for (int i = 0; i < 8; ++i)
        settings.values[i] = 10 * i;
    settings.flags[QNDICOMOverlay::DisplaySettings::kRulerShown] = true;
    overlay.setDisplaySettings(settings);
    const QNDICOMOverlay::DisplaySettings read = overlay.getDisplaySettings();
    EXPECT_EQ(read.values[QNDICOMOverlay::DisplaySettings::kRulerTickLength], 70);
    EXPECT_TRUE(read.flags[3]);
    EXPECT_FALSE(read.flags[0]);
    // Display settings don't touch the font: until one is set, the size is 0 and the name is
    // empty.
    EXPECT_EQ(overlay.getFontSize(), 0);
    EXPECT_TRUE(overlay.getFontName().isNull());
}

TEST(TextOverlaysTest, SummaryLinesAndViewCode) {
    QNCADMarkingSummaryOverlay summary;
    EXPECT_EQ(std::string(summary.getFontName().data()), "MS Sans Serif");
    EXPECT_EQ((std::vector<int>{summary.getFontSize(), summary.getFontWeight(), summary.getPosition()}),
              (std::vector<int>{10, 0, 0}));
    // Unlike the DICOM overlay, the summary does not apply style prefixes, so the line is kept
    // with its "BOLD_".
    summary.addTextLine("BOLD_kept as it is");
    EXPECT_EQ(summary.getTextLineCount(), 1);
    EXPECT_EQ(std::string(summary.getTextLine(0)->getText().data()), "BOLD_kept as it is");
    EXPECT_THROW(summary.getTextLine(1), RWBoundsErr);

    QNMGViewCodeOverlay viewCode;
    EXPECT_FALSE(viewCode.isPresent());
    EXPECT_EQ(viewCode.getViewCode(), nullptr);
    EXPECT_EQ(std::string(viewCode.getFontName().data()), "MS Sans Serif");
    // An empty code on a fresh overlay does not make it present.
    viewCode.setViewCode("");
    EXPECT_FALSE(viewCode.isPresent());
    viewCode.setViewCode("RCC");
    EXPECT_TRUE(viewCode.isPresent());
    EXPECT_EQ(std::string(viewCode.getViewCode()->getText().data()), "RCC");
    // An empty code afterwards replaces the text but keeps the mark.
    viewCode.setViewCode("");
    // So isPresent() says that a code was once set, not that there is text to show; a caller has
    // to allow for an empty one.
    EXPECT_TRUE(viewCode.isPresent());
    EXPECT_TRUE(viewCode.getViewCode()->getText().isNull());
}

TEST(FontTest, DefaultsAndTheProcessWideFonts) {
    const QNFont plain;
    EXPECT_EQ(std::string(plain.getFaceName().data()), "Arial");
    EXPECT_EQ((std::vector<int>{plain.getSize(), plain.getWeight()}), (std::vector<int>{16, 400}));

    // These are copies taken before the change below, so spine still holds the default when it is
    // put back.
    const QNFont annotation = QNFont::getAnnotationFont(), spine = QNFont::getSpineLabelFont();
    EXPECT_EQ(std::string(annotation.getFaceName().data()), "Arial");
    EXPECT_EQ((std::vector<int>{annotation.getSize(), annotation.getWeight()}), (std::vector<int>{16, 600}));
    EXPECT_EQ(std::string(spine.getFaceName().data()), "Arial");
    EXPECT_EQ((std::vector<int>{spine.getSize(), spine.getWeight()}), (std::vector<int>{23, 400}));

    QNFont::setSpineLabelFont(QNFont("Dialog", 30, 700));
    EXPECT_EQ(std::string(QNFont::getSpineLabelFont().getFaceName().data()), "Dialog");
    EXPECT_EQ(QNFont::getSpineLabelFont().getSize(), 30);
    // The two process-wide fonts are separate: replacing the spine label font leaves the
    // annotation font at 16.
    EXPECT_EQ(QNFont::getAnnotationFont().getSize(), 16);
    // The font outlives this test, so it is put back for the tests that follow. The checks above
    // are EXPECTs, which don't return on failure, so this line is still reached.
    QNFont::setSpineLabelFont(spine);
}
