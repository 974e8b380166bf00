// Displayed areas and graphic annotations: what the modules and items read, write and print, their setters
// and notifications, and bad values (partial floats, odd corners, a million points).
#include <gtest/gtest.h>

#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicObjectSequence.h"
#include "modulon/presentation/TextObjectSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using containers::Elements;
using containers::Entry;
using containers::NewArray;
using containers::RecordingHandler;
using containers::Stored;
using containers::Str;

namespace {

// Runs displayed area and graphic annotation items through their setters, create, save and
// toString, with data sets built in memory. The expected results are exact bytes, tag lists,
// printed text or report paths. The fixture itself holds nothing. The tests share just the data
// dictionary, which is loaded once before the first of them, so they do not depend on each other's
// order.
class PresentationAreasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Lists the tags in the order the data set gives its elements. Comparing the whole list with a
// single tag also proves that no other attribute was written.
std::vector<std::string> Tags(const DICOMDataObject& dataSet) {
    std::vector<std::string> out;
    for (const VR* element : Elements(dataSet))
        out.push_back(containers::TagText(element->GetGroup(), element->GetElement()));
    return out;
}

// Presence depends on the element being there, not on its items: a sequence of zero items still
// makes the module present and is written back as an empty sequence.
TEST_F(PresentationAreasTest, DisplayedAreaModuleIsPresentWhenItsSequenceIs) {
    DICOMDataObject none;
    std::unique_ptr<DisplayedAreaModule> absent(DisplayedAreaModule::create(none));
    EXPECT_EQ(1, absent->isEmpty());
    // One target serves both saves. The absent module must leave it empty, so the single element
    // counted later can only come from the present one.
    DICOMDataObject target;
    absent->save(target);
    EXPECT_TRUE(Elements(target).empty());

    DICOMDataObject emptySequence;
    PutSequence(emptySequence, 0x0070, 0x005A, {});
    std::unique_ptr<DisplayedAreaModule> present(DisplayedAreaModule::create(emptySequence));
    EXPECT_EQ(0, present->isEmpty());
    present->save(target);
    // Asserted rather than expected, because the next line dereferences the element.
    ASSERT_EQ(1u, Elements(target).size());
    EXPECT_EQ(0u, target.GetVR(0x0070, 0x005A)->GetAsSequenceVR()->Entries());
}

TEST_F(PresentationAreasTest, DisplayedAreaItemWritesAndPrintsWhatWasSet) {
    // As the renderer fills an item for magnification.
    DisplayedAreaSelectionSequenceItem item;
    item.setPresentationPixelMagnificationRatioElement(1.5f);
    DICOMDataObject target;
    item.save(target);
    // Only the attribute that was set is written. Unset ones leave no empty elements behind.
    EXPECT_EQ(std::vector<std::string>{"(0070,0103)"}, Tags(target));
    EXPECT_EQ("FL", TypeOf(target, 0x0070, 0x0103));
    const std::string printed = Str(item.toString(0));
    // The position where the text is last found must be the total length less its own length, so
    // the printout ends with this value and nothing follows it, not even a line break.
    EXPECT_EQ(printed.size() - std::strlen("itsPresentationPixelMagnificationRatioElement = 1.5"),
              printed.rfind("itsPresentationPixelMagnificationRatioElement = 1.5"))
        << printed;

    item.setDisplayedAreaTLHCElement(NewArray<int>({0, 511}), 2);
    EXPECT_EQ("itsDisplayedAreaTLHCElement = \n{\n  0, 511\n}", Entry(Str(item.toString(0)), "itsDisplayedAreaTLHC"));

    // The whole item in both byte orders: corners as SL, spacing DS, aspect ratio IS, mode CS.
    item.setDisplayedAreaBRHCElement(NewArray<int>({-1, 2048}), 2);
    item.setPresentationSizeModeElement("SCALE TO FIT");
    item.setPresentationPixelSpacingElement(NewArray<double>({0.661468, 0.661468}), 2);
    item.setPresentationPixelAspectRatioElement(NewArray<int>({1, 1}), 2);
    // The byte order belongs to the data set, not to the item: one item is saved into both. The
    // binary corners differ between the two passes, while the text attributes stay the same.
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DICOMDataObject full(order);
        item.save(full);
        EXPECT_EQ(Stored<int>({0, 511}, order), ValueText(full, 0x0070, 0x0052));
        EXPECT_EQ(Stored<int>({-1, 2048}, order), ValueText(full, 0x0070, 0x0053));
        EXPECT_EQ("SL", TypeOf(full, 0x0070, 0x0053));
        EXPECT_EQ("SCALE TO FIT", ValueText(full, 0x0070, 0x0100));
        // Two texts of 8 characters and a backslash make 17, so a space pads the value to an even
        // 18. In the same way the 3 characters of the aspect ratio become 4.
        EXPECT_EQ("0.661468\\0.661468 ", ValueText(full, 0x0070, 0x0101));
        EXPECT_EQ("1\\1 ", ValueText(full, 0x0070, 0x0102));
        std::unique_ptr<DisplayedAreaSelectionSequenceItem> read(DisplayedAreaSelectionSequenceItem::create(full));
        // The printed text covers all the values at once, so this compares the item that was read
        // with the one that was saved without a getter for each attribute.
        EXPECT_EQ(Str(item.toString(0)), Str(read->toString(0)));
    }
}

// An SL value takes 4 bytes, so 10 bytes are two values and a half. The attribute is dropped as a
// whole instead of being cut to two values, and its neighbour is still read.
TEST_F(PresentationAreasTest, DisplayedAreaCornersOfPartialValuesAreAbsent) {
    DICOMDataObject source;
    // Bytes of 1 rather than 0, so a value read by mistake would be 16843009 and could not pass
    // for an unset 0.
    PutRaw(source, 0x0070, 0x0052, std::string(10, '\x01'), "SL");
    PutRaw(source, 0x0070, 0x0053, Stored<int>({5, 6}, source.GetEndian()), "SL");
    std::unique_ptr<DisplayedAreaSelectionSequenceItem> item(DisplayedAreaSelectionSequenceItem::create(source));
    EXPECT_EQ(0, item->isDisplayedAreaTLHCElementPresent()) << "10 bytes are no whole number of values";
    EXPECT_EQ(nullptr, item->getDisplayedAreaTLHCElement());
    EXPECT_EQ(1, item->isDisplayedAreaBRHCElementPresent());
    EXPECT_EQ(6, item->getDisplayedAreaBRHCElement(1));
}

// Array attributes have two setters: one takes an array with its count, the other a value with its
// index. Both must be silent when they change nothing, so listeners are not told of changes that
// did not happen.
TEST_F(PresentationAreasTest, ArraySettersChangeNothingForTheHeldArrayOrAnIndexBeyondTheCount) {
    DisplayedAreaSelectionSequence sequence;
    RecordingHandler parent;
    sequence.setPSChangeHandler(parent);
    auto* item = new DisplayedAreaSelectionSequenceItem;
    sequence.addItem(item);
    int* corner = NewArray<int>({1, 2});
    item->setDisplayedAreaTLHCElement(corner, 2);
    int* ratio = NewArray<int>({1, 1});
    item->setPresentationPixelAspectRatioElement(ratio, 2);
    // Adding the item and setting its first arrays may report too. Clearing here leaves just the
    // reports of the calls under test.
    parent.heard.clear();

    // The item already holds this pointer, so the call is ignored together with its count. Taking
    // the 5 would let later reads run past an array of two, and freeing the held array first would
    // leave the item with a dangling pointer.
    item->setDisplayedAreaTLHCElement(corner, 5);
    EXPECT_EQ(2u, item->getDisplayedAreaTLHCElementLength());
    // The value is 3 and the index 2, while a count of 2 allows indexes 0 and 1.
    item->setPresentationPixelAspectRatioElement(3, 2);
    // This corner was never set. Its count is 0, so even index 0 is out of range, and the call
    // must not create an array.
    item->setDisplayedAreaBRHCElement(9, 0);
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ(0, item->isDisplayedAreaBRHCElementPresent());

    // Index 1 is the last valid one, and the change gives exactly one report. The handler sits on
    // the sequence, not on a module, so the report is of the sequenceItemUpdated kind and names
    // the sequence before the path.
    item->setPresentationPixelAspectRatioElement(3, 1);
    EXPECT_EQ(3, item->getPresentationPixelAspectRatioElement(1));
    EXPECT_EQ(std::vector<std::string>{"sequenceItemUpdated DisplayedAreaSelectionSequence DisplayedAreaSelectionSequenceElement."
                                       "DisplayedAreaSelectionSequenceItem.PresentationPixelAspectRatioElement"},
              parent.heard);
}

// With a module on top, a change arrives as elementUpdated and its path starts with the module's
// name. The two changes come from different depths, an annotation and a graphic inside it, and
// must be heard in the order they were made.
TEST_F(PresentationAreasTest, ModuleReportsItemChangesUnderItsOwnPath) {
    GraphicAnnotationModule module;
    RecordingHandler parent;
    module.setPSChangeHandler(parent);
    auto* annotation = new GraphicAnnotationSequenceItem;
    module.getGraphicAnnotationSequenceElement().addItem(annotation);
    auto* graphic = new GraphicObjectSequenceItem;
    annotation->getGraphicObjectSequenceElement().addItem(graphic);
    parent.heard.clear();

    annotation->setGraphicLayerElement("LAYER");
    graphic->setGraphicTypeElement("POLYLINE");
    EXPECT_EQ((std::vector<std::string>{
                  "elementUpdated GraphicAnnotationModule.GraphicAnnotationSequenceElement."
                  "GraphicAnnotationSequenceItem.GraphicLayerElement",
                  "elementUpdated GraphicAnnotationModule.GraphicAnnotationSequenceElement."
                  "GraphicAnnotationSequenceItem.GraphicAnnotationSequenceElement.GraphicObjectSequenceElement."
                  "GraphicObjectSequenceItem.GraphicTypeElement",
              }),
              parent.heard);
}

TEST_F(PresentationAreasTest, GraphicDataOfPartialFloatsIsAbsentAndWholeOnesReadAlikeInBothByteOrders) {
    // The values run from -3 to 10.5 in steps of 1.5. A float holds each of them exactly, so they
    // can be compared for equality.
    std::vector<float> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(static_cast<float>(i) * 1.5f - 3);
    struct Case {
        const char* name;
        TCEndian::EndianType order;
        std::string stored;
        std::vector<float> values;
        bool present;
    };
    // A float takes 4 bytes: 10 bytes are two and a half values, 40 bytes are ten. A value of 0
    // bytes counts as absent here, not as present without values.
    const Case cases[] = {
        {"10 bytes", TCEndian::LittleEndian, std::string(10, '\x01'), {}, false},
        {"0 bytes", TCEndian::LittleEndian, "", {}, false},
        {"40 bytes little-endian", TCEndian::LittleEndian, Stored(ten, TCEndian::LittleEndian), ten, true},
        {"40 bytes big-endian", TCEndian::BigEndian, Stored(ten, TCEndian::BigEndian), ten, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source(c.order);
        PutRaw(source, 0x0070, 0x0022, c.stored, "FL");
        std::unique_ptr<GraphicObjectSequenceItem> graphic(GraphicObjectSequenceItem::create(source));
        EXPECT_EQ(c.present, graphic->isGraphicDataElementPresent() == 1);
        const float* data = graphic->getGraphicDataElement();
        // For absent data the length is 0, so the range is empty and the vector equals the empty
        // expectation, even if the pointer is null.
        EXPECT_EQ(c.values, std::vector<float>(data, data + graphic->getGraphicDataElementLength()));
        if (!c.present)
            continue;
        // The target has the source's byte order, so the saved bytes must equal the stored ones
        // exactly.
        DICOMDataObject target(c.order);
        graphic->save(target);
        EXPECT_EQ(c.stored, ValueText(target, 0x0070, 0x0022));
    }
}

TEST_F(PresentationAreasTest, TextAndGraphicObjectsWriteWhatTheyHold) {
    TextObjectSequenceItem text;
    text.setUnformattedTextValueElement("Mass");
    EXPECT_EQ(0, text.isEmpty());
    DICOMDataObject one;
    text.save(one);
    EXPECT_EQ(std::vector<std::string>{"(0070,0006)"}, Tags(one));

    // An annotation whose text objects are all empty writes an empty text object sequence.
    GraphicAnnotationSequenceItem annotation;
    // The item holds no values, yet adding it makes the sequence present. On saving, the empty
    // item is left out but the sequence element stays.
    annotation.getTextObjectSequenceElement().addItem(new TextObjectSequenceItem);
    DICOMDataObject target;
    annotation.save(target);
    EXPECT_EQ(std::vector<std::string>{"(0070,0008)"}, Tags(target));
    EXPECT_EQ(0u, target.GetVR(0x0070, 0x0008)->GetAsSequenceVR()->Entries());

    // A graphic object of 5 points and 6 floats: neither count is checked against the other.
    GraphicObjectSequenceItem graphic;
    // Two dimensions and 5 points would take 10 floats, but 6 are given.
    graphic.setGraphicDimensionsElement(2);
    graphic.setNumberOfGraphicPointsElement(5);
    graphic.setGraphicDataElement(NewArray<float>({1, 2, 3, 4, 5, 6}), 6);
    graphic.setGraphicTypeElement("POLYLINE");
    DICOMDataObject saved(TCEndian::BigEndian);
    graphic.save(saved);
    std::unique_ptr<GraphicObjectSequenceItem> read(GraphicObjectSequenceItem::create(saved));
    EXPECT_EQ(5, read->getNumberOfGraphicPointsElement());
    // The length comes from the stored bytes: 24 bytes give 6 floats, neither padded to 10 nor cut
    // to whole points.
    EXPECT_EQ(6u, read->getGraphicDataElementLength());
    DICOMDataObject again(TCEndian::BigEndian);
    read->save(again);
    // Saving what was read must give the same data set as the first save, so the mismatched counts
    // survive a round trip.
    EXPECT_EQ("", containers::Difference(saved, again, false));
}

TEST_F(PresentationAreasTest, GraphicObjectsPrintEveryValueAsItself) {
    GraphicObjectSequenceItem graphic;
    graphic.setGraphicDimensionsElement(2);
    graphic.setNumberOfGraphicPointsElement(3);
    graphic.setGraphicDataElement(NewArray<float>({0.5f, 100, -2.25f, 3, 1e6f, 7}), 6);
    const std::string printed = Str(graphic.toString(0));
    EXPECT_EQ("itsGraphicDimensionsElement = 2", Entry(printed, "itsGraphicDimensionsElement"));
    EXPECT_EQ("itsNumberOfGraphicPointsElement = 3", Entry(printed, "itsNumberOfGraphicPointsElement"));
    // Floats print with six significant digits and no trailing zeros, so 100 stays 100 while a
    // million turns into 1e+06.
    EXPECT_EQ("itsGraphicDataElement = \n{\n  0.5, 100, -2.25, 3, 1e+06, 7\n}", Entry(printed, "itsGraphicDataElement"));

    // Twelve values are enough to pass the row limit of ten: the tenth is followed by a comma and
    // an empty line, and 11 and 12 start the next row.
    std::vector<float> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back(static_cast<float>(i));
    graphic.setGraphicDataElement(NewArray(twelve), 12);
    EXPECT_EQ("itsGraphicDataElement = \n{\n  1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n\n  11, 12\n}",
              Entry(Str(graphic.toString(0)), "itsGraphicDataElement"));
    // Indented one level inside a sequence of an annotation.
    EXPECT_EQ("itsGraphicDataElement = \n  {\n    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\n\n    11, 12\n  }",
              Entry(Str(graphic.toString(1)), "itsGraphicDataElement", 1));
}

TEST_F(PresentationAreasTest, GraphicObjectSettersAndCopiesOwnTheirArrays) {
    RecordingHandler parent;
    GraphicObjectSequenceItem graphic;
    graphic.setPSChangeHandler(parent);
    float* data = NewArray<float>({1, 2});
    graphic.setGraphicDataElement(data, 2);
    parent.heard.clear();
    // As with the corners, handing over the held array again is ignored, count included, so the
    // length stays 2.
    graphic.setGraphicDataElement(data, 7);
    graphic.setGraphicDataElement(5.0f, 2);
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ(2u, graphic.getGraphicDataElementLength());
    GraphicObjectSequenceItem noArray;
    // Without an array there is no valid index, and setting a single value does not create one.
    noArray.setGraphicDataElement(5.0f, 0);
    EXPECT_EQ(0, noArray.isGraphicDataElementPresent());

    // The first function makes an item, filled or empty as the flag says, and the second compares
    // a copy with its source. An array shared by the two would be freed twice once both are
    // destroyed.
    containers::CopyAssignDestroyInEveryOrder<GraphicObjectSequenceItem>(
        [](bool values) {
            auto made = std::make_unique<GraphicObjectSequenceItem>();
            if (values) {
                made->setGraphicDataElement(NewArray<float>({1, 2, 3, 4}), 4);
                made->setGraphicTypeElement("POINT");
            }
            return made;
        },
        [](const GraphicObjectSequenceItem& copy, const GraphicObjectSequenceItem& source) {
            EXPECT_NE(copy.getGraphicDataElement(), source.getGraphicDataElement());
            EXPECT_EQ(Str(source.toString(0)), Str(copy.toString(0)));
        });
    GraphicObjectSequenceItem& self = graphic;
    // An assignment that freed its own array before copying would lose the data here. The pointer
    // must still be the one set at the start.
    graphic = self;
    EXPECT_EQ(data, graphic.getGraphicDataElement()) << "assigning to itself changes nothing";
}

TEST_F(PresentationAreasTest, AMillionPointsLoadAndSave) {
    const unsigned floats = 2000000;
    std::vector<float> points(floats);
    // Whole numbers below 4096 are exact as floats, and neighbours differ, so a shifted or
    // unswapped value would show.
    for (unsigned i = 0; i < floats; ++i)
        points[i] = static_cast<float>(i % 4096);
    DICOMDataObject source(TCEndian::BigEndian);
    PutRaw(source, 0x0070, 0x0022, Stored(points, TCEndian::BigEndian), "FL");
    std::unique_ptr<GraphicObjectSequenceItem> graphic(GraphicObjectSequenceItem::create(source));
    ASSERT_EQ(floats, graphic->getGraphicDataElementLength());
    // Index 4095 holds the largest value of the pattern, just before it starts again at 0.
    EXPECT_EQ(4095.0f, graphic->getGraphicDataElement(4095));
    DICOMDataObject target(TCEndian::BigEndian);
    graphic->save(target);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 8,000,000 bytes
    // each.
    EXPECT_TRUE(ValueText(source, 0x0070, 0x0022) == ValueText(target, 0x0070, 0x0022));
}

}  // namespace
