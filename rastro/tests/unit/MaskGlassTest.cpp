// The mask glass objects and the magnifier record, without Java: defaults, class names, the record's text
// form, and readers given no environment.
#include <gtest/gtest.h>

#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/glass/QNMagnifyProcessor.h"

namespace {

// Fresh objects are checked before a setter runs, so the defaults come from the constructors. The
// hotlight is then changed and read back to show that its setters replace those defaults.
TEST(MaskGlassTest, GlassesAreRectangularAndEmptyUntilRead) {
    QNBinocular binocular;
    EXPECT_STREQ(binocular.getClassName(), "QNBinocular");
    EXPECT_EQ(binocular.getMaskShape(), 1);
    RECT area = binocular.getMaskArea();
    // The OR of the four edges is 0 just when each edge is 0, so one check covers the whole
    // rectangle.
    EXPECT_EQ(area.left | area.top | area.right | area.bottom, 0);

    QNHotlight hotlight;
    EXPECT_STREQ(hotlight.getClassName(), "QNHotlight");
    EXPECT_EQ(hotlight.getMaskShape(), 1);
    hotlight.setMaskShape(0);
    // The eight edges differ, so a mix-up between the mask and image areas, or between two edges,
    // would change a value read below.
    hotlight.setMaskArea(RECT{1, 2, 3, 4});
    hotlight.setImageArea(RECT{5, 6, 7, 8});
    hotlight.setWindow(400);
    hotlight.setLevel(-1000);
    EXPECT_EQ(hotlight.getMaskShape(), 0);
    EXPECT_EQ(hotlight.getMaskArea().bottom, 4);
    EXPECT_EQ(hotlight.getImageArea().left, 5);
    EXPECT_EQ(hotlight.getWindow(), 400);
    EXPECT_EQ(hotlight.getLevel(), -1000);

    // The temporary lives until the end of the full statement, so it still exists while the name
    // is compared.
    EXPECT_STREQ(QNMagnifyProcessor().getClassName(), "QNMagnifyProcessor");
    QNMagnifyGlass glass;
    EXPECT_EQ(glass.interpolation, 2);
}

TEST(MaskGlassTest, TheMagnifierTextFormNamesEveryField) {
    QNMagnifyGlass glass;
    glass.left = -10;
    glass.top = 20;
    glass.right = 90;
    glass.bottom = 120;
    glass.xOffset = -10;
    glass.yOffset = 20;
    glass.size = 100;
    glass.zoomFactor = 2.5;
    glass.type = 1;
    // The match is exact, spaces included; 2.5 must print with six decimals, as 2.500000.
    EXPECT_STREQ(glass.toString().data(),
                 "XOffset = -10 YOffset = 20 Size = 100 ZoomFactor = 2.500000 Type = 1 "
                 "BoundingRect(left = -10, top = 20, right = 90 bottom = 120");
}

TEST(MaskGlassTest, ReadersWithoutAnEnvironmentGiveNothing) {
    EXPECT_EQ(QNBinocular::getMaskGlass(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(QNHotlight::getMaskGlass(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(QNMagnifyProcessor::getMagnifyGlass(nullptr, nullptr, nullptr), nullptr);
}

} // namespace
