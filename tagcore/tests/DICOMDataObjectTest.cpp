/*
 * Checks that a data object owns the palettes handed to its setters: setting one again replaces
 * it, copying the object clones it, removing it gives it back to the caller, and Reset drops what
 * is left.
 */
#include <memory>

#include <gtest/gtest.h>

#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/tests/ObjectTestSupport.h"

namespace {

TEST(DICOMDataObjectTest, PalettesAreOwnedAndCopied) {
    DICOMDataObject object;
    EXPECT_EQ(object.GetType(), DICOMObject::DataSet);
    object.SetRedColorPalette(new ColorPalette('R', 256, 0, 16));
    object.SetRedColorPalette(new ColorPalette('R', 128, 4, 8)); // the first is deleted
    object.SetBlueColorPalette(new ColorPalette('B', 256, 0, 16));
    ASSERT_NE(object.GetRedColorPalette(), nullptr);
    EXPECT_EQ(object.GetRedColorPalette()->GetNumberOfEntries(), 128);
    // The 128 entries start at mapped value 4, so the last one is 4 + 128 - 1 = 131.
    EXPECT_EQ(object.GetRedColorPalette()->GetLastValueMapped(), 131);

    {
        DICOMDataObject copy(object);
        ASSERT_NE(copy.GetRedColorPalette(), nullptr);
        EXPECT_NE(copy.GetRedColorPalette(), object.GetRedColorPalette());
        EXPECT_EQ(*copy.GetRedColorPalette() == *object.GetRedColorPalette(), 1);
        EXPECT_EQ(copy.GetGreenColorPalette(), nullptr);
    }
    // The copy has been destroyed by now; reading the original's palette shows that the copy freed
    // only its own.
    EXPECT_EQ(object.GetRedColorPalette()->GetComponent(), 'R');

    std::unique_ptr<ColorPalette> taken(object.RemoveBlueColorPalette());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(object.GetBlueColorPalette(), nullptr);
    object.SetGreenColorPalette(new ColorPalette('G', 16, 0, 8));
    object.Reset();
    EXPECT_EQ(object.GetRedColorPalette(), nullptr);
    EXPECT_EQ(object.GetGreenColorPalette(), nullptr);
    object.SetGreenColorPalette(new ColorPalette('G', 16, 0, 8)); // the destructor frees it
}

} // namespace
