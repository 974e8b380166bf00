// The modules of a presentation state that identify it, relate it to its images, rotate and flip them, and
// carry its graphic layers, shutters and overlay: what each reads from a data set, what it writes back
// (byte for byte), what it always writes, what it refuses to read, and the paths its changes are heard as.
#include <gtest/gtest.h>

#include "modulon/presentation/BitmapDisplayShutterModule.h"
#include "modulon/presentation/DisplayShutterModule.h"
#include "modulon/presentation/GraphicLayerModule.h"
#include "modulon/presentation/GraphicLayerSequence.h"
#include "modulon/presentation/MaskModule.h"
#include "modulon/presentation/MaskSubtractionSequence.h"
#include "modulon/presentation/OverlayActivationModule.h"
#include "modulon/presentation/OverlayPlaneModule.h"
#include "modulon/presentation/PresentationStateIdentificationModule.h"
#include "modulon/presentation/PresentationStateMaskModule.h"
#include "modulon/presentation/PresentationStateRelationshipModule.h"
#include "modulon/presentation/PresentationStateShutterModule.h"
#include "modulon/presentation/SpatialTransformationModule.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/framework/PSChangeListener.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/foundation/VRTypingError.h"

#include <memory>
#include <string>
#include <vector>

using containers::Difference;
using containers::Entry;
using containers::NewArray;
using containers::RecordingHandler;
using containers::Str;
using containers::TagText;

namespace {

// The dictionary is loaded once, before the first test of the suite, and every test here shares
// it. A test that needs other typing attaches a dictionary of its own to one data set, as the mask
// subtraction test does with UseDictionary, and leaves this one alone.
class PresentationModulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// The elements of a data set, one line each: tag, value representation and value bytes as stored.
std::vector<std::string> Listing(const DICOMDataObject& dataSet) {
    // Values go in byte for byte, zero bytes included, because each string is built with an
    // explicit length. Binary values therefore have to be spelled the same way in the
    // expectations, for example "Z" plus one zero byte for 90.
    std::vector<std::string> out;
    for (const VR* element : containers::Elements(dataSet)) {
        std::string value;
        // An element may have no data at all, and then it lists as "[]", just like one whose value
        // has length zero. Without this check a null pointer would be handed to assign together
        // with whatever length the element claims.
        if (element->GetData())
            value.assign(reinterpret_cast<const char*>(element->GetData()), element->GetLength());
        out.push_back(TagText(element->GetGroup(), element->GetElement()) + " " +
                      TypeOf(dataSet, element->GetGroup(), element->GetElement()) + " [" + value + "]");
    }
    return out;
}

// Lets an array getter be compared with a vector even when it returns null. The count is in
// values, not bytes, and is taken on trust, so it must not exceed what the block holds. Null and a
// count of zero give the same result, so a test that cares about the pointer has to check it
// separately.
template <class T> std::vector<T> Values(const T* values, unsigned count) {
    return values ? std::vector<T>(values, values + count) : std::vector<T>();
}

// ---- Identification ------------------------------------------------------------------------------------

TEST_F(PresentationModulesTest, IdentificationAlwaysWritesItsDescriptionAndCreatorsName) {
    // Nothing is set on the module, so whatever lands in the target comes from save alone. isEmpty
    // is asked after the save to show that writing the two elements does not mark them present in
    // the module that wrote them.
    PresentationStateIdentificationModule module;
    DICOMDataObject target;
    module.save(target);
    EXPECT_EQ(1, module.isEmpty()) << "what is always written makes no attribute present";
    EXPECT_EQ((std::vector<std::string>{"(0070,0081) LO []", "(0070,0084) PN []"}), Listing(target));

    // Read back, both are there, present and empty, even though they were absent before.
    std::unique_ptr<PresentationStateIdentificationModule> read(PresentationStateIdentificationModule::create(target));
    // Saving and reading back is therefore not neutral for presence: the module that wrote the
    // element had it absent, the one that reads it has it present with an empty text. Label and
    // instance number, which save left out, stay absent.
    EXPECT_EQ(1, read->isContentDescriptionElementPresent());
    EXPECT_EQ(1, read->isContentCreatorsNameElementPresent());
    EXPECT_EQ("", Str(read->getContentDescriptionElement()));
    EXPECT_EQ(0, read->isContentLabelElementPresent());
    EXPECT_EQ(0, read->isInstanceNumberElementPresent());
}

// The refused values apart from "123" have an even length, so each of them fails for the reason
// its name gives and not for its length. In "12\3" the backslash ends the first value and the 3 is
// ignored, whereas "12AB" is refused whole instead of being read as 12.
TEST_F(PresentationModulesTest, InstanceNumberIsTheFirstIntegerOfAnEvenLengthValue) {
    struct Case {
        const char* name;
        std::string raw;
        bool padded;  // put through VR::SetData, which pads an odd length with a blank
        bool present;
        int value;
    };
    // 3000000000 lies above 2147483647, the largest 32-bit signed integer, and is refused instead
    // of being wrapped or clipped. A refused value leaves the getter at 0, so 0 alone does not
    // tell whether a number was read; the presence flag does.
    const Case cases[] = {
        {"12", "12", true, true, 12},
        {"12\\3 (padded)", "12\\3", true, true, 12},
        {"signed and padded", "-7", true, true, -7},
        {"odd length", "123", false, false, 0},
        {"empty", "", false, false, 0},
        {"blanks only", "    ", false, false, 0},
        {"a letter right after the digits", "12AB", false, false, 0},
        {"beyond 32 bits", "3000000000", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        // The two ways of storing matter here: PutRaw keeps an odd length as it is given, which is
        // the only way to get the three bytes of "123" into the data set. Through PutText they
        // would arrive padded and the case would no longer test an odd length.
        if (c.padded)
            PutText(source, 0x0020, 0x0013, c.raw.c_str());
        else
            PutRaw(source, 0x0020, 0x0013, c.raw, "IS");
        std::unique_ptr<PresentationStateIdentificationModule> module(PresentationStateIdentificationModule::create(source));
        EXPECT_EQ(c.present, module->isInstanceNumberElementPresent() == 1);
        EXPECT_EQ(c.value, module->getInstanceNumberElement());
    }

    // Written as "%d", a blank padding an odd length.
    for (const auto& [number, written] : std::vector<std::pair<int, std::string>>{{5, "5 "}, {-5, "-5"}, {12, "12"}}) {
        // A new module for each number, so its presence comes from setInstanceNumberElement alone.
        // 5 is one character and gets a blank, giving "5 "; -5 and 12 are two characters and are
        // written as they are.
        PresentationStateIdentificationModule module;
        module.setInstanceNumberElement(number);
        DICOMDataObject target;
        module.save(target);
        EXPECT_EQ(written, ValueText(target, 0x0020, 0x0013));
        EXPECT_EQ("IS", TypeOf(target, 0x0020, 0x0013));
    }
}

TEST_F(PresentationModulesTest, IdentificationBuiltAsTheRendererBuildsItSavesAllSix) {
    // The renderer sets each text's presence from whether its text is empty, then the text (which marks it
    // present all the same), then the instance number.
    PresentationStateIdentificationModule module;
    // The handler is attached before the first setter, because the expectation further down lists
    // every change from the start, in the order in which the setters were called.
    RecordingHandler owner;
    module.setPSChangeHandler(owner);
    const RWCString label("SAVED"), empty;
    module.setContentLabelElementPresent(1);
    module.setContentLabelElement(label);
    // The 0 does not last: the text setter on the next line marks the description present again,
    // even for an empty text. That is why the description, date, time and creator's name all
    // appear as empty elements in the saved listing. Swapping the two calls would leave the
    // attribute absent.
    module.setContentDescriptionElementPresent(0);
    module.setContentDescriptionElement(empty);
    module.setPresentationCreationDateElementPresent(0);
    module.setPresentationCreationDateElement(empty);
    module.setPresentationCreationTimeElementPresent(0);
    module.setPresentationCreationTimeElement(empty);
    module.setContentCreatorsNameElementPresent(0);
    module.setContentCreatorsNameElement(empty);
    // For the number the value comes first and the presence second, the reverse of the texts. The
    // result is the same, since both calls leave it present.
    module.setInstanceNumberElement(1);
    module.setInstanceNumberElementPresent(1);
    DICOMDataObject target;
    module.save(target);
    // The listing runs in tag order, so the instance number comes first although it was set last.
    // "SAVED" has five letters and "1" has one, so both are padded with a blank to an even length.
    EXPECT_EQ((std::vector<std::string>{"(0020,0013) IS [1 ]", "(0070,0080) CS [SAVED ]", "(0070,0081) LO []",
                                        "(0070,0082) DA []", "(0070,0083) TM []", "(0070,0084) PN []"}),
              Listing(target));
    // Twelve setters were called and six changes are heard, one for each value setter. An empty
    // text set over an empty text is heard too, so a listener cannot take an event as proof that
    // the value differs.
    EXPECT_EQ((std::vector<std::string>{
                  "elementUpdated PresentationStateIdentificationModule.ContentLabelElement",
                  "elementUpdated PresentationStateIdentificationModule.ContentDescriptionElement",
                  "elementUpdated PresentationStateIdentificationModule.PresentationCreationDateElement",
                  "elementUpdated PresentationStateIdentificationModule.PresentationCreationTimeElement",
                  "elementUpdated PresentationStateIdentificationModule.ContentCreatorsNameElement",
                  "elementUpdated PresentationStateIdentificationModule.InstanceNumberElement"}),
              owner.heard)
        << "presence setters are not heard";

    // An empty label cleared afterwards is not written; clearing it is not heard.
    module.setContentLabelElement(empty);
    // Setting an empty text is not a way of removing the label: it stays present and would be
    // written as an empty element. Only the presence setter takes it out of the save.
    EXPECT_EQ(1, module.isContentLabelElementPresent());
    // The record is emptied after the text setter, which is heard, so that the check below covers
    // the presence setter alone.
    owner.heard.clear();
    module.setContentLabelElementPresent(0);
    EXPECT_TRUE(owner.heard.empty());
    DICOMDataObject without;
    module.save(without);
    EXPECT_EQ(nullptr, without.GetVR(0x0070, 0x0080));
}

// ---- Spatial transformation and relationship -----------------------------------------------------------

TEST_F(PresentationModulesTest, RotationAloneSavesOnlyTheRotation) {
    // No presence setter is called, so the value setter alone has to mark the rotation present.
    // The flip was never touched and has to stay out of the data set.
    SpatialTransformationModule module;
    module.setImageRotationElement(90);
    DICOMDataObject target;
    module.save(target);
    // 90 is 0x5A, the letter Z, and a data set built without a byte order is little-endian, so the
    // two bytes are Z and then zero.
    EXPECT_EQ((std::vector<std::string>{"(0070,0042) US [Z" + std::string(1, '\0') + "]"}), Listing(target));
    EXPECT_EQ("itsImageRotationElement = 90\nitsImageHorizontalFlipElement = <not present>", Str(module.toString(0)));

    // A flip set and then cleared is not written; its value stays.
    module.setImageHorizontalFlipElement("Y");
    // Presence and value are held apart: clearing the flag keeps "Y" in the module, and save goes
    // by the flag. Code that reads the getter without asking for presence would still see a flip.
    module.setImageHorizontalFlipElementPresent(0);
    DICOMDataObject again;
    module.save(again);
    EXPECT_EQ(nullptr, again.GetVR(0x0070, 0x0041));
    EXPECT_EQ("Y", Str(module.getImageHorizontalFlipElement()));

    // The renderer's order: flip, then rotation; read back as set.
    SpatialTransformationModule rendered;
    rendered.setImageHorizontalFlipElementPresent(1);
    rendered.setImageHorizontalFlipElement("N");
    rendered.setImageRotationElementPresent(1);
    rendered.setImageRotationElement(270);
    // 270 is 0x010E, whose two bytes differ, so a save and a read that disagreed about the byte
    // order would return 0x0E01, which is 3585.
    DICOMDataObject saved(TCEndian::BigEndian);
    rendered.save(saved);
    std::unique_ptr<SpatialTransformationModule> read(SpatialTransformationModule::create(saved));
    EXPECT_EQ(270, read->getImageRotationElement());
    EXPECT_EQ("N", Str(read->getImageHorizontalFlipElement()));
}

// A Referenced Series Sequence item naming a series and the images given (none: no Referenced Image
// Sequence at all).
DICOMDataObject* SeriesItem(const char* series, const std::vector<std::pair<const char*, const char*>>& images) {
    // The item is returned as a bare pointer and is not deleted in this function. The callers pass
    // it straight on to PutSequence as part of a sequence.
    auto* item = new DICOMDataObject;
    PutText(*item, 0x0020, 0x000E, series);
    // Leaving the element out is different from adding a sequence without items. The relationship
    // test needs the former, for an item that names no image in particular.
    if (images.empty())
        return item;
    auto* sequence = new SequenceVR(0x0008, 0x1140, item->GetEndian());
    for (const auto& [uid, frames] : images) {
        auto* image = new DICOMDataObject;
        PutText(*image, 0x0008, 0x1150, "1.2.840.10008.5.1.4.1.1.2");
        PutText(*image, 0x0008, 0x1155, uid);
        // A null frames pointer leaves (0008,1160) out, so the reference stands for the image as a
        // whole. An empty string is not null and would store an element.
        if (frames)
            PutText(*image, 0x0008, 0x1160, frames);
        sequence->AddSequenceItem(image);
    }
    item->Push(sequence);
    return item;
}

// Lookups go from the particular to the general and stop at the first match. Image U at frame 7
// has no entry of its own, falls back to the item for U as a whole and gets item 0 only; the
// general item 1 is not added. An image that no item names, or an empty UID, ends at item 1.
TEST_F(PresentationModulesTest, RelationshipAnswersForAnImageWithTheFirstKeyThatHasItems) {
    // An item for image U (without frames), an item for no image in particular.
    DICOMDataObject source;
    PutSequence(source, 0x0008, 0x1115, {SeriesItem("1.2.3", {{"1.2.3.1", nullptr}}), SeriesItem("1.2.4", {})});
    std::unique_ptr<PresentationStateRelationshipModule> module(PresentationStateRelationshipModule::create(source));
    const ReferencedSeriesSequence& sequence = module->getReferencedSeriesSequenceElement();
    ASSERT_EQ(2u, sequence.length());

    struct Case {
        const char* uid;
        int frame;  // -1: the image as a whole
        unsigned item;
    };
    const Case cases[] = {
        {"1.2.3.1", -1, 0}, {"1.2.3.1", 1, 0}, {"1.2.3.1", 7, 0},  // U, whole or any frame
        {"1.2.3.9", -1, 1}, {"1.2.3.9", 2, 1},                      // another image
        {"", -1, 1},        {"", 0, 1},                             // the items of every image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uid) + " frame " + std::to_string(c.frame));
        // A new vector for each lookup, so entries() counts what this call found. It holds
        // pointers to items that still belong to the sequence, and must not outlive the module
        // they came from.
        RWTPtrOrderedVector<ReferencedSeriesSequenceItem> items;
        if (c.frame < 0)
            sequence.getItems(items, RWCString(c.uid));
        else
            sequence.getItems(items, RWCString(c.uid), c.frame);
        // This has to stop the test on failure, because the next check takes the first entry.
        ASSERT_EQ(1u, items.entries());
        // Pointers are compared, not contents: the lookup has to hand out the sequence's own item,
        // so that a change made through it reaches the module.
        EXPECT_EQ(sequence.at(c.item), items.at(0));
    }

    DICOMDataObject target;
    module->save(target);
    EXPECT_EQ("", Difference(source, target, true, false)) << "the source's elements are untyped";

    // Changes inside the sequence are heard with the module's prefix.
    RecordingHandler owner;
    // The handler is attached after create, so only the two changes made next are recorded.
    module->setPSChangeHandler(owner);
    module->getReferencedSeriesSequenceElement().at(1)->setSeriesInstanceUIDElement("1.2.5");
    module->getReferencedSeriesSequenceElement().addItem(new ReferencedSeriesSequenceItem);
    // The two changes are told apart by their paths. A change inside an item names the sequence,
    // the item and its attribute, while adding an item is heard as the bare "Element" after the
    // module's name, without saying which sequence grew.
    EXPECT_EQ((std::vector<std::string>{"elementUpdated PresentationStateRelationshipModule.ReferencedSeriesSequenceElement."
                                        "ReferencedSeriesSequenceItem.SeriesInstanceUIDElement",
                                        "elementUpdated PresentationStateRelationshipModule.Element"}),
              owner.heard);

    // Without (0008,1115): empty, and nothing is written.
    DICOMDataObject nothing;
    std::unique_ptr<PresentationStateRelationshipModule> none(PresentationStateRelationshipModule::create(nothing));
    EXPECT_EQ(1, none->isEmpty());
    // Saved into the very data set it was read from, which was empty, so any element found
    // afterwards must come from this save.
    none->save(nothing);
    EXPECT_TRUE(Listing(nothing).empty());
}

// ---- Graphic layers ------------------------------------------------------------------------------------

TEST_F(PresentationModulesTest, GraphicLayerOrderAndColourAreReadOnlyWhenWhole) {
    // In each case the order and the colour are either both whole or both broken. This is why
    // orderPresent alone can decide below whether the whole target is filled or empty; a case that
    // mixes the two would need its own expectation for each attribute.
    struct Case {
        const char* name;
        std::string order;
        std::string colour;
        bool orderPresent;
        int value;
        std::vector<unsigned short> colours;
    };
    // The binary values are built with an explicit length because they contain zero bytes: from
    // the plain literal, "\x01\x00\x02..." would end after its first byte. Six bytes are three
    // little-endian values, 1, 2 and 0xFFFF. Five bytes would leave half a value, and then the two
    // whole ones are dropped as well.
    const Case cases[] = {
        {"blanks around the digit; three colours", "  3 ", std::string("\x01\x00\x02\x00\xFF\xFF", 6), true, 3,
         {1, 2, 0xFFFF}},
        {"two letters; five colour bytes", "AB", std::string("\x01\x00\x02\x00\x03", 5), false, 0, {}},
        {"odd length; no colour bytes", "3", std::string(), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0070, 0x0062, c.order, "IS");
        PutRaw(source, 0x0070, 0x0401, c.colour, "US");
        // The item is created directly from a data set with its attributes at the top level, so
        // its reading rules are tested without a sequence around it.
        std::unique_ptr<GraphicLayerSequenceItem> item(GraphicLayerSequenceItem::create(source));
        EXPECT_EQ(c.orderPresent, item->isGraphicLayerOrderElementPresent() == 1);
        EXPECT_EQ(c.value, item->getGraphicLayerOrderElement());
        EXPECT_EQ(!c.colours.empty(), item->isGraphicLayerRecommendedDisplayCIELabValueElementPresent() == 1);
        EXPECT_EQ(c.colours, Values(item->getGraphicLayerRecommendedDisplayCIELabValueElement(),
                                    item->getGraphicLayerRecommendedDisplayCIELabValueElementLength()));
        DICOMDataObject target;
        item->save(target);
        if (c.orderPresent) {
            // The number is written anew, not copied from what was read: "  3 " with its four
            // bytes comes back as "3" and one padding blank. The colour, being binary, comes back
            // byte for byte.
            EXPECT_EQ("3 ", ValueText(target, 0x0070, 0x0062));
            EXPECT_EQ(c.colour, ValueText(target, 0x0070, 0x0401));
            EXPECT_EQ("US", TypeOf(target, 0x0070, 0x0401));
        } else {
            EXPECT_TRUE(Listing(target).empty());
        }
    }
}

// Both layers share the name ANNOTATIONS and the order 1, so neither can tell them apart; only the
// description shows which came first. Reading must not merge them, and no sorting by name or order
// may swap them.
TEST_F(PresentationModulesTest, GraphicLayersOfOneNameAndOrderKeepTheirOrder) {
    auto layer = [](const char* description) {
        auto* item = new DICOMDataObject;
        PutText(*item, 0x0070, 0x0002, "ANNOTATIONS");
        PutText(*item, 0x0070, 0x0062, "1");
        PutText(*item, 0x0070, 0x0068, description);
        return item;
    };
    DICOMDataObject source;
    PutSequence(source, 0x0070, 0x0060, {layer("first"), layer("second")});
    std::unique_ptr<GraphicLayerModule> module(GraphicLayerModule::create(source));
    const GraphicLayerSequence& layers = module->getGraphicLayerSequenceElement();
    ASSERT_EQ(2u, layers.length());
    EXPECT_EQ("first", Str(layers.at(0)->getGraphicLayerDescriptionElement()));
    EXPECT_EQ("second", Str(layers.at(1)->getGraphicLayerDescriptionElement()));
    DICOMDataObject target;
    module->save(target);
    EXPECT_EQ("", Difference(source, target, false, false)) << "the source's elements are untyped";

    // The renderer's layers: name, order and grayscale value. An item with no attribute is left out; a
    // present sequence without items is written empty.
    GraphicLayerModule rendered;
    // The presence is set by hand and outlasts the items. That is what the last part of this test
    // depends on, where the sequence is emptied and still written.
    rendered.setGraphicLayerSequenceElementPresent(1);
    auto* named = new GraphicLayerSequenceItem;
    named->setGraphicLayerElement("OVERLAY");
    rendered.getGraphicLayerSequenceElement().addItem(named);
    // This item has no attribute set. It counts in the module's sequence but is skipped by save,
    // so two items in memory become one in the data set and positions need not agree after reading
    // back.
    rendered.getGraphicLayerSequenceElement().addItem(new GraphicLayerSequenceItem);
    DICOMDataObject saved;
    rendered.save(saved);
    const SequenceVR* written = saved.GetVR(0x0070, 0x0060)->GetAsSequenceVR();
    ASSERT_EQ(1u, written->Entries());
    // OVERLAY has seven letters, hence the padding blank. Only the name was set, so the item holds
    // nothing but the name.
    EXPECT_EQ((std::vector<std::string>{"(0070,0002) CS [OVERLAY ]"}), Listing(*written->GetSequenceArray()->at(0)));
    // Emptying the sequence does not clear its presence flag, so the next save writes the element
    // with no items instead of leaving it out.
    rendered.getGraphicLayerSequenceElement().clearAndDestroy();
    DICOMDataObject emptied;
    rendered.save(emptied);
    EXPECT_EQ(0u, emptied.GetVR(0x0070, 0x0060)->GetAsSequenceVR()->Entries());
}

// ---- Shutters ------------------------------------------------------------------------------------------

TEST_F(PresentationModulesTest, ShutterVerticesAndCentreAreEveryIntegerOrNothing) {
    struct Case {
        const char* name;
        std::string raw;
        bool present;
        std::vector<int> values;
        std::string written;
    };
    // One bad value costs the whole list: "10\x\30 " gives no values at all, not 10 and 30.
    // Keeping the rest would shift the numbers, which are read by position, and turn rows into
    // columns. An empty element is no error, and counts as present with no values.
    const Case cases[] = {
        {"four vertices, padded", "10\\20\\30\\40 ", true, {10, 20, 30, 40}, "10\\20\\30\\40 "},
        {"negative, blanks before", " -5\\ 7", true, {-5, 7}, "-5\\7"},
        {"a trailing backslash adds no value", "10\\20\\", true, {10, 20}, "10\\20 "},
        {"empty: present without values", "", true, {}, ""},
        {"two backslashes in a row", "10\\\\20", false, {}, ""},
        {"a value that is no number", "10\\x\\30 ", false, {}, ""},
        {"a value beyond 32 bits", "1\\3000000000 ", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        // Both attributes get the same bytes, so the polygon's vertices and the circle's centre
        // are held to the same parsing rules. The reader does not check for a pair of coordinates:
        // four numbers are accepted as a centre too.
        PutRaw(source, 0x0018, 0x1620, c.raw, "IS");
        PutRaw(source, 0x0018, 0x1610, c.raw, "IS");
        std::unique_ptr<DisplayShutterModule> module(DisplayShutterModule::create(source));
        EXPECT_EQ(c.present, module->isVerticesOfPolygonalShutterElementPresent() == 1);
        EXPECT_EQ(c.present, module->isCenterOfCircularShutterElementPresent() == 1);
        EXPECT_EQ(c.values, Values(module->getVerticesOfPolygonalShutterElement(),
                                   module->getVerticesOfPolygonalShutterElementLength()));
        EXPECT_EQ(c.values, Values(module->getCenterOfCircularShutterElement(),
                                   module->getCenterOfCircularShutterElementLength()));
        if (c.values.empty()) {
            // Being present does not mean there is a pointer to read. An empty element is present
            // and still returns null, so callers must go by the length. Values turns null into an
            // empty vector and would hide the difference, which is why the pointer is checked by
            // itself.
            EXPECT_EQ(nullptr, module->getVerticesOfPolygonalShutterElement());
        }
        DICOMDataObject target;
        module->save(target);
        if (c.present) {
            EXPECT_EQ(c.written, ValueText(target, 0x0018, 0x1620));
            EXPECT_EQ("IS", TypeOf(target, 0x0018, 0x1620));
        } else {
            // A refused list is treated like one that was never there: the save does not carry the
            // unreadable text over into the target.
            EXPECT_EQ(nullptr, target.GetVR(0x0018, 0x1620));
        }
    }
}

TEST_F(PresentationModulesTest, ShutterEdgesShapesAndPresentationValues) {
    DICOMDataObject source;
    // The text is 21 characters long, so PutText adds a blank after the last backslash. The third
    // shape still has to read as an empty string, not as a blank, and the save has to restore
    // backslash and padding. Integer lists differ: there a trailing backslash adds no value.
    PutText(source, 0x0018, 0x1600, "RECTANGULAR\\CIRCULAR\\");
    PutRaw(source, 0x0018, 0x1602, "3000000000", "IS");    // beyond 32 bits
    // The value representation is checked before the content. The two bytes would parse as 12, but
    // an element typed US is not taken for an integer string.
    PutRaw(source, 0x0018, 0x1604, "12", "US");            // digits, but stored as a binary value
    PutRaw(source, 0x0018, 0x1606, "-12 ", "IS");
    // A single binary value needs exactly two bytes. Four bytes make the attribute absent; the
    // first value is not picked out, unlike the instance number, where the first of several is
    // taken.
    PutRaw(source, 0x0018, 0x1622, std::string("\x01\x00\x02\x00", 4), "US");  // two values for one
    PutRaw(source, 0x0018, 0x1623, std::string("\x00\x60", 2), "US");
    std::unique_ptr<DisplayShutterModule> display(DisplayShutterModule::create(source));
    EXPECT_EQ(0, display->isShutterLeftVerticalEdgeElementPresent());
    EXPECT_EQ(0, display->isShutterRightVerticalEdgeElementPresent());
    EXPECT_EQ(1, display->isShutterUpperHorizontalEdgeElementPresent());
    EXPECT_EQ(-12, display->getShutterUpperHorizontalEdgeElement());
    EXPECT_EQ(0, display->isShutterPresentationValueElementPresent());

    // A trailing empty shape is kept and written back.
    const RWTValOrderedVector<RWCString>& shapes = display->getShutterShapeElement();
    // This must stop the test on failure, because the lines below index the vector up to 2.
    ASSERT_EQ(3u, shapes.entries());
    EXPECT_EQ("CIRCULAR", Str(shapes[1]));
    EXPECT_EQ("", Str(shapes[2]));
    DICOMDataObject target;
    display->save(target);
    EXPECT_EQ(ValueText(source, 0x0018, 0x1600), ValueText(target, 0x0018, 0x1600));

    // The same data set is read by a second module. It has the shutter shapes in common with the
    // first, while the overlay group is checked only here; its bytes 00 60 are 0x6000 in
    // little-endian order.
    std::unique_ptr<BitmapDisplayShutterModule> bitmap(BitmapDisplayShutterModule::create(source));
    EXPECT_EQ(0x6000, bitmap->getShutterOverlayGroupElement());
    EXPECT_EQ(3u, bitmap->getShutterShapeElement().entries());

    // An empty centre is present without values and written as an empty element.
    DICOMDataObject empty;
    PutRaw(empty, 0x0018, 0x1610, "", "IS");
    std::unique_ptr<DisplayShutterModule> circle(DisplayShutterModule::create(empty));
    EXPECT_EQ(1, circle->isCenterOfCircularShutterElementPresent());
    EXPECT_EQ(0u, circle->getCenterOfCircularShutterElementLength());
    DICOMDataObject circleTarget;
    circle->save(circleTarget);
    // The element is in the target although there is nothing to write, because presence decides,
    // not the number of values. A reader of the target then again gets a centre that is present
    // and has no values.
    EXPECT_EQ((std::vector<std::string>{"(0018,1610) IS []"}), Listing(circleTarget));
}

TEST_F(PresentationModulesTest, ShutterColourKeepsTheByteOrderOfItsDataSet) {
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(order == TCEndian::LittleEndian ? "little-endian" : "big-endian");
        // Both strings hold the values 0x8000, 1 and 0xFFFE. Each would read differently with its
        // bytes swapped, 1 for instance as 256, and two of them have the top bit set, so a signed
        // reading would show as well.
        const std::string stored = order == TCEndian::BigEndian ? std::string("\x80\x00\x00\x01\xFF\xFE", 6)
                                                                : std::string("\x00\x80\x01\x00\xFE\xFF", 6);
        DICOMDataObject source(order);
        PutRaw(source, 0x0018, 0x1624, stored, "US");
        PutRaw(source, 0x0018, 0x1622, order == TCEndian::BigEndian ? std::string("\x12\x34", 2) : "\x34\x12", "US");
        std::unique_ptr<PresentationStateShutterModule> module(PresentationStateShutterModule::create(source));
        // The getters give plain numbers whatever the data set's byte order, so one expectation
        // serves both rounds of the loop.
        EXPECT_EQ((std::vector<unsigned short>{0x8000, 1, 0xFFFE}),
                  Values(module->getShutterPresentationColorCIELabValueElement(),
                         module->getShutterPresentationColorCIELabValueElementLength()));
        EXPECT_EQ(0x1234, module->getShutterPresentationValueElement());
        // The target gets the order of the source, because its bytes are compared with the stored
        // ones as they are. In the other order a correct save would produce different bytes.
        DICOMDataObject target(order);
        module->save(target);
        EXPECT_EQ(stored, ValueText(target, 0x0018, 0x1624));
        EXPECT_EQ("US", TypeOf(target, 0x0018, 0x1624));
        EXPECT_EQ("", Difference(source, target, false));
    }
    // Five bytes, or none, are no colour.
    for (const std::string& bytes : {std::string("\x01\x00\x02\x00\x03", 5), std::string()}) {
        // An empty colour is absent, whereas an empty list of vertices is present without values.
        // The two kinds of attribute must not be given one common rule for empty elements.
        DICOMDataObject source;
        PutRaw(source, 0x0018, 0x1624, bytes, "US");
        std::unique_ptr<PresentationStateShutterModule> module(PresentationStateShutterModule::create(source));
        EXPECT_EQ(0, module->isShutterPresentationColorCIELabValueElementPresent());
        EXPECT_EQ(nullptr, module->getShutterPresentationColorCIELabValueElement());
    }
}

TEST_F(PresentationModulesTest, AHundredThousandVerticesReadAndWriteBack) {
    std::string text;
    std::vector<int> values;
    for (int i = 0; i < 100000; ++i) {
        // The values run from -350000 to 349993 and pass through 0 at i = 50000, so signs and
        // numbers of digits vary along the list. The count and the length of the text both exceed
        // 65535, so a 16-bit counter on the way in or out would be noticed.
        values.push_back(i * 7 - 350000);
        text += (i ? "\\" : "") + std::to_string(values.back());
    }
    // Padded by hand because PutRaw stores the text as it is, and because the last check compares
    // it with a save that pads to an even length.
    if (text.size() % 2)
        text += ' ';
    DICOMDataObject source;
    PutRaw(source, 0x0018, 0x1620, text, "IS");
    std::unique_ptr<DisplayShutterModule> module(DisplayShutterModule::create(source));
    // This stops the test if the count is wrong, since the next line reads 100000 values through a
    // bare pointer and would run past the end of a shorter block.
    ASSERT_EQ(100000u, module->getVerticesOfPolygonalShutterElementLength());
    EXPECT_EQ(values, Values(module->getVerticesOfPolygonalShutterElement(), 100000u));
    DICOMDataObject target;
    module->save(target);
    EXPECT_EQ(text, ValueText(target, 0x0018, 0x1620));
}

// ---- Overlays ------------------------------------------------------------------------------------------

// A data set holding overlay planes in groups 6000 and 6002.
void PutPlane(DICOMDataObject& dataSet, unsigned short group, const char* label, const std::string& data) {
    const std::string rows = dataSet.GetEndian() == TCEndian::BigEndian ? std::string("\x00\x04", 2) : "\x04\x00";
    PutRaw(dataSet, group, 0x0010, rows, "US");
    PutRaw(dataSet, group, 0x0011, rows, "US");
    PutText(dataSet, group, 0x0040, "G");
    PutText(dataSet, group, 0x1500, label);
    // The data goes in as given and is not swapped for the data set's byte order, so the caller
    // has to supply the bytes as they would be stored.
    PutRaw(dataSet, group, 0x3000, data, "OW");
}

// Every repeating group is read: group 6000 into the module itself, group 6002 into a module of its own that
// is saved with it, copied with it and replaced by a module of the same group.
TEST_F(PresentationModulesTest, EveryOverlayGroupIsReadAndWritten) {
    DICOMDataObject source;
    PutPlane(source, 0x6000, "FIRST", std::string("\x01\x02", 2));
    PutPlane(source, 0x6002, "SECOND", std::string("\x03\x04", 2));
    // Only group 6002 gets a layer, so that the activation module for group 6000 has nothing of
    // its own and depends on the one it holds.
    PutText(source, 0x6002, 0x1001, "LAYER2");
    // Without a group argument the module stands for group 6000 and collects the other groups
    // itself. Calls with a group, further down, create the modules that are then handed to
    // addRepeatingGroup.
    std::unique_ptr<OverlayPlaneModule> plane(OverlayPlaneModule::create(source));
    std::unique_ptr<OverlayActivationModule> activation(OverlayActivationModule::create(source));
    EXPECT_EQ("FIRST", Str(plane->getOverlayLabelElement()));
    EXPECT_EQ(0x6000, plane->getGroup());
    ASSERT_EQ(1u, plane->getRepeatingGroupCount());
    EXPECT_EQ(0x6002, plane->getRepeatingGroup(0)->getGroup());
    EXPECT_EQ("SECOND", Str(plane->getRepeatingGroup(0)->getOverlayLabelElement()));
    // The index counts only the groups held, not the module's own, so group 6002 is at 0. An index
    // past the end gives null, which a caller has to check.
    EXPECT_EQ(nullptr, plane->getRepeatingGroup(1));
    EXPECT_EQ(0, activation->isOverlayActivationLayerElementPresent());
    // isEmpty looks into the held groups too. Were it to ask only the module's own attribute, a
    // caller that skips empty modules would lose the layer of group 6002.
    EXPECT_EQ(0, activation->isEmpty()) << "the layer of group 6002 is held";
    ASSERT_EQ(1u, activation->getRepeatingGroupCount());
    EXPECT_EQ("LAYER2", Str(activation->getRepeatingGroup(0)->getOverlayActivationLayerElement()));

    // Saved over a data set with both planes: both groups are the module's.
    DICOMDataObject target;
    // The old planes give each save something to overwrite, so a group that was not written would
    // show up with the label OLD.
    PutPlane(target, 0x6000, "OLD", std::string("\x09\x09", 2));
    PutPlane(target, 0x6002, "OLD", std::string("\x07\x07", 2));
    // The copy is saved instead of the original, which shows that copying brings the held group
    // 6002 along and not just the attributes of group 6000.
    OverlayPlaneModule copy(*plane);
    copy.save(target);
    // This sets the layer of the module's own group, 6000. The layer of group 6002 stays as it was
    // read, and one save writes both.
    activation->setOverlayActivationLayerElement("A");
    activation->save(target);
    EXPECT_EQ("FIRST ", ValueText(target, 0x6000, 0x1500));
    EXPECT_EQ("SECOND", ValueText(target, 0x6002, 0x1500));
    EXPECT_EQ("LAYER2", ValueText(target, 0x6002, 0x1001));
    EXPECT_EQ("A ", ValueText(target, 0x6000, 0x1001)) << "a one-letter layer name is padded";

    // A module of group 6002 replaces the one held; one of group 6004 goes after it; one of the module's own
    // group is refused.
    PutPlane(source, 0x6002, "THIRD", std::string("\x05\x06", 2));
    PutPlane(source, 0x6004, "FOURTH", std::string("\x05\x06", 2));
    // Group 6004 is added before 6002 so that replacing can be told from appending: THIRD has to
    // land in the old place of SECOND at index 0, with FOURTH staying at index 1. The third call
    // brings group 6000, which is plane's own, and leaves the count at 2. No pointer to these
    // modules is kept here, not even to the refused one.
    plane->addRepeatingGroup(OverlayPlaneModule::create(source, 0x6004));
    plane->addRepeatingGroup(OverlayPlaneModule::create(source, 0x6002));
    plane->addRepeatingGroup(OverlayPlaneModule::create(source, 0x6000));
    ASSERT_EQ(2u, plane->getRepeatingGroupCount());
    EXPECT_EQ("THIRD", Str(plane->getRepeatingGroup(0)->getOverlayLabelElement()));
    EXPECT_EQ("FOURTH", Str(plane->getRepeatingGroup(1)->getOverlayLabelElement()));
    // The copy was made before the replacement and still has SECOND, so it must hold a module of
    // its own and not a pointer shared with the original.
    EXPECT_EQ("SECOND", Str(copy.getRepeatingGroup(0)->getOverlayLabelElement())) << "the copy is its own";
    EXPECT_NE(std::string::npos, std::string(plane->toString(0).data()).find("itsGroup6004"));
}

TEST_F(PresentationModulesTest, OverlayDataIsCountedInBytesInEitherByteOrder) {
    struct Case {
        const char* name;
        TCEndian::EndianType order;
        std::string stored;
        std::vector<unsigned short> words;  // every word that holds a byte
        std::string written;
    };
    const std::string eight("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const std::string nine("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    // The words are numbers as the program sees them, the written bytes are as stored. For 9 bytes
    // there are 5 words, the last one half filled: in little-endian order the byte 09 is the low
    // half and gives 0x0009, in big-endian order it is the high half and gives 0x0900.
    const Case cases[] = {
        {"8 bytes, little-endian", TCEndian::LittleEndian, eight, {0x0201, 0x0403, 0x0605, 0x0807}, eight},
        {"8 bytes, big-endian", TCEndian::BigEndian, std::string("\x02\x01\x04\x03\x06\x05\x08\x07", 8),
         {0x0201, 0x0403, 0x0605, 0x0807}, std::string("\x02\x01\x04\x03\x06\x05\x08\x07", 8)},
        // The ninth byte is kept, and the byte that pads the value to an even length is 0 (not whatever the
        // heap held: AddressSanitizer fills new blocks with 0xBE).
        {"9 bytes, little-endian", TCEndian::LittleEndian, nine, {0x0201, 0x0403, 0x0605, 0x0807, 0x0009},
         nine + std::string(1, '\0')},
        {"9 bytes, big-endian", TCEndian::BigEndian, nine, {0x0102, 0x0304, 0x0506, 0x0708, 0x0900},
         nine + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source(c.order);
        PutRaw(source, 0x6000, 0x3000, c.stored, "OW");
        std::unique_ptr<OverlayPlaneModule> module(OverlayPlaneModule::create(source));
        EXPECT_EQ(1, module->isOverlayDataElementPresent());
        // The length is in bytes while the getter returns 16-bit words. Using it as a word count
        // would read 9 words from a block of 5.
        EXPECT_EQ(c.stored.size(), module->getOverlayDataElementLength());
        // The number of words comes from the table and not from the module's length, which counts
        // bytes. The half-filled last word is included, to check its padding byte.
        EXPECT_EQ(c.words, Values(module->getOverlayDataElement(), static_cast<unsigned>(c.words.size())));
        DICOMDataObject target(c.order);
        module->save(target);
        EXPECT_EQ(c.written, ValueText(target, 0x6000, 0x3000));
        EXPECT_EQ("OW", TypeOf(target, 0x6000, 0x3000));

        // A copy holds every byte too; the dump lists the whole words.
        OverlayPlaneModule copy(*module);
        // An odd length is where a copy could go wrong: 9 bytes halved are 4 words, and copying
        // only those would lose the ninth byte.
        DICOMDataObject copied(c.order);
        copy.save(copied);
        EXPECT_EQ(c.written, ValueText(copied, 0x6000, 0x3000));
        std::string dump = "itsOverlayDataElement = \n{\n  ";
        for (size_t i = 0; i < 4; ++i)
            dump += (i ? ", " : "") + std::to_string(c.words[i]);
        // The dump uses decimal numbers, so 0x0201 appears as 513. For 9 bytes it stops after four
        // words although the module holds a fifth, so the dump cannot be used to tell how much
        // data there is.
        EXPECT_EQ(dump + "\n}", Entry(Str(module->toString(0)), "itsOverlayDataElement")) << "the four whole words";
    }
}

TEST_F(PresentationModulesTest, OverlayOriginAndStatistics) {
    DICOMDataObject source;
    // FF FF is -1 and 05 00 is 5 in little-endian order. An unsigned reading would give 65535 for
    // the first.
    PutRaw(source, 0x6000, 0x0050, std::string("\xFF\xFF\x05\x00", 4), "SS");
    // "abc " has an even length and the right type, so it is refused only because it is no number.
    // The other statistics in the same data set are still read.
    PutRaw(source, 0x6000, 0x1302, "abc ", "DS");
    PutRaw(source, 0x6000, 0x1301, "-4", "IS");
    std::unique_ptr<OverlayPlaneModule> module(OverlayPlaneModule::create(source));
    EXPECT_EQ((std::vector<short>{-1, 5}),
              Values(module->getOverlayOriginElement(), module->getOverlayOriginElementLength()));
    EXPECT_EQ(0, module->isROIMeanElementPresent());
    EXPECT_EQ(-4, module->getROIAreaElement());
    // A decimal string is padded with a blank only to an even length: a value's length is always even.
    module->setROIMeanElement(12.5);
    module->setROIStandardDeviationElement(12.25);
    // The source was little-endian and the target is not, so the origin must be written from its
    // values and not copied as bytes. The 5 shows it, going from 05 00 to 00 05, while -1 looks
    // the same either way.
    DICOMDataObject target(TCEndian::BigEndian);
    module->save(target);
    EXPECT_EQ("12.5", ValueText(target, 0x6000, 0x1302));
    EXPECT_EQ("12.25 ", ValueText(target, 0x6000, 0x1303));
    EXPECT_EQ(std::string("\xFF\xFF\x00\x05", 4), ValueText(target, 0x6000, 0x0050)) << "big-endian, signed";
    EXPECT_EQ("SS", TypeOf(target, 0x6000, 0x0050));
    EXPECT_EQ("itsOverlayOriginElement = \n{\n  -1, 5\n}", Entry(Str(module->toString(0)), "itsOverlayOriginElement"));

    DICOMDataObject odd;
    // Three bytes are one whole value and a half. The origin is dropped altogether instead of
    // keeping the -1, so it can never hold one coordinate read from a broken pair.
    PutRaw(odd, 0x6000, 0x0050, std::string("\xFF\xFF\x05", 3), "SS");
    std::unique_ptr<OverlayPlaneModule> absent(OverlayPlaneModule::create(odd));
    EXPECT_EQ(0, absent->isOverlayOriginElementPresent());
    EXPECT_EQ(nullptr, absent->getOverlayOriginElement());
}

TEST_F(PresentationModulesTest, OverlayDataThatIsNotThereIsAbsent) {
    // Undefined length, a length the element does not hold, none at all: absent, and nothing is allocated
    // for what is claimed.
    for (unsigned length : {VR::UndefinedLength, 0xFFFFFFF0u, 0x7FFFFFF0u, 0u}) {
        SCOPED_TRACE(length);
        DICOMDataObject source;
        // The element is put together by hand so that its length can be set without any data
        // behind it. The module has to look at what the element holds before it believes the
        // length; 0x7FFFFFF0 alone would ask for almost 2 GB.
        auto* element = new VR(0x6000, 0x3000, source.GetEndian());
        element->SetLength(length);
        element->SetTypeCode(VR::MakeTypeCode('O', 'W'));
        source.ReplaceVR(element);
        std::unique_ptr<OverlayPlaneModule> module(OverlayPlaneModule::create(source));
        EXPECT_EQ(0, module->isOverlayDataElementPresent());
        EXPECT_EQ(0u, module->getOverlayDataElementLength());
        // Neither the bare element nor its claimed length may leave a trace, so the module counts
        // as empty, as if the tag were not in the data set.
        EXPECT_EQ(1, module->isEmpty());
    }
}

TEST_F(PresentationModulesTest, OverlayDataHandedInStaysTheCallersAndReadDataIsReleased) {
    // The caller's block survives the module, its copies and a replacement; what the module read or copied
    // it releases itself (LeakSanitizer reports a block left behind, AddressSanitizer one released twice).
    unsigned short* mine = NewArray<unsigned short>({0x0101, 0x0202, 0x0303});
    {
        // The inner block makes the module and its copy go out of scope before the caller's array
        // is looked at again below.
        DICOMDataObject source;
        PutRaw(source, 0x6000, 0x3000, std::string("\x01\x02\x03\x04", 4), "OW");
        std::unique_ptr<OverlayPlaneModule> module(OverlayPlaneModule::create(source));
        // The length is 6 bytes for three words. The block read from the data set is replaced here
        // and has to be released by the module, while mine is only borrowed.
        module->setOverlayDataElement(mine, 6);
        // The copy gets a block of its own even though the module only borrows its data. After the
        // assignment that follows, the module owns its data as well, and the next call with mine
        // has to release that block.
        OverlayPlaneModule copy(*module);
        *module = copy;
        module->setOverlayDataElement(mine, 6);
        // The cast selects the overload that stores one value at an index, here the third word. It
        // writes through to the borrowed block, so the caller's array changes. Index 3 is one past
        // the end and is ignored.
        module->setOverlayDataElement(static_cast<unsigned short>(7), 2);
        EXPECT_EQ(7, mine[2]) << "one value stored into the caller's block";
        module->setOverlayDataElement(static_cast<unsigned short>(8), 3);  // beyond the words: nothing
    }
    // Read after the module and the copy are gone: if either had released the array, this access
    // and the delete below would touch freed memory.
    EXPECT_EQ(0x0101, mine[0]);
    delete[] mine;

    containers::CopyAssignDestroyInEveryOrder<OverlayPlaneModule>(
        [](bool full) {
            // Called for a source with data and for one without, so that full and empty modules
            // can be assigned to each other. Two arrays of different type are filled, since each
            // has a block to be copied and released.
            DICOMDataObject source;
            if (full) {
                PutRaw(source, 0x6000, 0x3000, std::string("\x01\x02\x03", 3), "OW");
                PutRaw(source, 0x6000, 0x0050, std::string("\x01\x00\x02\x00", 4), "SS");
            }
            return std::unique_ptr<OverlayPlaneModule>(OverlayPlaneModule::create(source));
        },
        [](const OverlayPlaneModule& copy, const OverlayPlaneModule& source) {
            EXPECT_EQ(3u, copy.getOverlayDataElementLength());
            EXPECT_NE(source.getOverlayDataElement(), copy.getOverlayDataElement());
            // Three bytes make two words, the second holding only 03 and a zero, 0x0003. Different
            // pointers with equal content show that the copy has its own block and that the odd
            // byte came along.
            EXPECT_EQ(0x0003, copy.getOverlayDataElement()[1]);
        });
}

// ---- Masks ---------------------------------------------------------------------------------------------

TEST_F(PresentationModulesTest, OnlyTheMaskModuleAlwaysWritesItsViewingMode) {
    // Both modules are compared while nothing is set in them. Empty as they are, the first still
    // writes an element, so skipping a module because isEmpty says so would change what ends up in
    // the data set.
    MaskModule mask;
    PresentationStateMaskModule state;
    EXPECT_EQ(1, mask.isEmpty());
    EXPECT_EQ(1, state.isEmpty());
    DICOMDataObject fromMask, fromState;
    mask.save(fromMask);
    state.save(fromState);
    EXPECT_EQ((std::vector<std::string>{"(0028,1090) CS []"}), Listing(fromMask));
    EXPECT_TRUE(Listing(fromState).empty());

    // The sequence's presence is stored as given; present, it is written, without items.
    state.setMaskSubtractionSequenceElementPresent(5);
    // The flag is returned as it was given and not turned into 1, so presence has to be tested as
    // nonzero; a comparison with 1 would take this sequence for absent.
    EXPECT_EQ(5, state.isMaskSubtractionSequenceElementPresent());
    EXPECT_EQ(0, state.isEmpty());
    state.setRecommendedViewingModeElement("SUB");
    state.save(fromState);
    // A sequence has no value bytes of its own in the listing, so "SQ []" says nothing about its
    // items. Their number is checked separately on the next line.
    EXPECT_EQ((std::vector<std::string>{"(0028,1090) CS [SUB ]", "(0028,6100) SQ []"}), Listing(fromState));
    EXPECT_EQ(0u, fromState.GetVR(0x0028, 0x6100)->GetAsSequenceVR()->Entries());

    // Saved in the order of a presentation state, the Mask module last: its empty viewing mode wins.
    mask.save(fromState);
    EXPECT_EQ("", ValueText(fromState, 0x0028, 0x1090));
}

TEST_F(PresentationModulesTest, MaskSubtractionItemValuesInEitherByteOrder) {
    for (TCEndian::EndianType order : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        const bool big = order == TCEndian::BigEndian;
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        DICOMDataObject source(order);
        // -1 is FF FF in either byte order, so this value checks the sign but not the swapping.
        // The floats and the frame range below check the order.
        PutRaw(source, 0x0028, 0x6120, std::string("\xFF\xFF", 2), "SS");
        // 1.5 and -0.25 as 32-bit floats.
        PutRaw(source, 0x0028, 0x6114,
               big ? std::string("\x3F\xC0\x00\x00\xBE\x80\x00\x00", 8) : std::string("\x00\x00\xC0\x3F\x00\x00\x80\xBE", 8),
               "FL");
        // The values are 2 and 256. Read in the wrong order they would be 512 and 1, so neither
        // could pass by chance.
        PutRaw(source, 0x0028, 0x6102, big ? std::string("\x00\x02\x01\x00", 4) : std::string("\x02\x00\x00\x01", 4), "US");
        PutRaw(source, 0x0028, 0x6110, big ? std::string("\x00\x01", 2) : std::string("\x01\x00", 2), "US");
        PutText(source, 0x0028, 0x6101, "AVG_SUB");
        std::unique_ptr<MaskSubtractionSequenceItem> item(MaskSubtractionSequenceItem::create(source));
        EXPECT_EQ(-1, item->getTIDOffsetElement());
        EXPECT_EQ((std::vector<float>{1.5f, -0.25f}),
                  Values(item->getMaskSubPixelShiftElement(), item->getMaskSubPixelShiftElementLength()));
        EXPECT_EQ((std::vector<unsigned short>{2, 256}),
                  Values(item->getApplicableFrameRangeElement(), item->getApplicableFrameRangeElementLength()));
        // A single frame number is held as an array of one. The attribute takes a list of any
        // length, unlike the TID offset, where a second value makes it absent.
        EXPECT_EQ((std::vector<unsigned short>{1}),
                  Values(item->getMaskFrameNumbersElement(), item->getMaskFrameNumbersElementLength()));
        DICOMDataObject target(order);
        item->save(target);
        EXPECT_EQ("", Difference(source, target, true, false));
        EXPECT_EQ("SS", TypeOf(target, 0x0028, 0x6120));
        EXPECT_EQ("FL", TypeOf(target, 0x0028, 0x6114));
        EXPECT_EQ("US", TypeOf(target, 0x0028, 0x6102));
    }

    // A shift of 6 bytes, a TID offset of 4: not whole values, absent.
    DICOMDataObject partial;
    // Six bytes are one float and a half, and the whole float is not kept. The offset has the
    // opposite trouble, two whole values where exactly one is allowed, and is refused as well.
    PutRaw(partial, 0x0028, 0x6114, std::string(6, '\x01'), "FL");
    PutRaw(partial, 0x0028, 0x6120, std::string(4, '\x01'), "SS");
    std::unique_ptr<MaskSubtractionSequenceItem> item(MaskSubtractionSequenceItem::create(partial));
    EXPECT_EQ(0, item->isMaskSubPixelShiftElementPresent());
    EXPECT_EQ(nullptr, item->getMaskSubPixelShiftElement());
    EXPECT_EQ(0, item->isTIDOffsetElementPresent());
    EXPECT_EQ(1, item->isEmpty());

    // A dictionary that types the TID offset other than SS stops the save there, with what came before
    // written; the frame lists are typed by the dictionary without a check.
    MaskSubtractionSequenceItem typed;
    typed.setMaskOperationElement("AVG_SUB");
    // The length here is a count of values: 2 gives the four bytes seen in the listing below.
    // setOverlayDataElement, in contrast, counts bytes.
    typed.setApplicableFrameRangeElement(containers::NewArray<unsigned short>({1, 4}), 2);
    typed.setTIDOffsetElement(-1);
    typed.setMaskSelectionModeElement("SYSTEM");
    DICOMDataObject target;
    MDataDictionary dictionary;
    // The dictionary disagrees with the module in two places. (0028,6102) is typed SS and is
    // written that way; (0028,6120) is typed US and makes the save throw.
    UseDictionary(target, dictionary,
                  "0028,6101,CS,\"Mask Operation\",MaskOperation,1,1\n"
                  "0028,6102,SS,\"Applicable Frame Range\",ApplicableFrameRange,2,4294967295\n"
                  "0028,6120,US,\"TID Offset\",TIDOffset,1,1\n"
                  "0028,9454,CS,\"Mask Selection Mode\",MaskSelectionMode,1,1\n");
    // A save that throws does not undo anything. The mask operation and the frame range are
    // already in the target, and the selection mode, which comes after the offset, is never
    // reached. A caller that catches the error is left with a partly filled data set.
    EXPECT_THROW(typed.save(target), VRTypingError);
    EXPECT_EQ((std::vector<std::string>{"(0028,6101) CS [AVG_SUB ]", "(0028,6102) SS [" + std::string("\x01\0\x04\0", 4) + "]"}),
              Listing(target));
}

TEST_F(PresentationModulesTest, MaskSubtractionSequenceIsPresentWheneverItsElementIs) {
    // Each call makes a new item, because the last case puts two into one sequence and they must
    // be separate objects.
    auto emptyItem = [] { return new DICOMDataObject; };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c == 0 ? "a sequence without items" : c == 1 ? "an element that is no sequence" : "empty items only");
        DICOMDataObject source;
        if (c == 0)
            PutSequence(source, 0x0028, 0x6100, {});
        else if (c == 1)
            PutRaw(source, 0x0028, 0x6100, "AB", "UN");
        else
            PutSequence(source, 0x0028, 0x6100, {emptyItem(), emptyItem()});
        std::unique_ptr<MaskModule> module(MaskModule::create(source));
        EXPECT_EQ(1, module->isMaskSubtractionSequenceElementPresent());
        // Empty items are kept on reading, so the module counts two, but they are skipped on
        // writing, and the saved sequence has none. The number of items can thus shrink between
        // reading and saving.
        EXPECT_EQ(c == 2 ? 2u : 0u, module->getMaskSubtractionSequenceElement().length());
        DICOMDataObject target;
        module->save(target);
        const VR* written = target.GetVR(0x0028, 0x6100);
        ASSERT_NE(nullptr, written);
        // The element of type UN shows why this is checked: it is read as a present sequence
        // without items, so it has to come back as a real sequence and not as the bytes "AB". Both
        // checks stop the test, since the next line goes through the pointers.
        ASSERT_NE(nullptr, written->GetAsSequenceVR());
        EXPECT_EQ(0u, written->GetAsSequenceVR()->Entries());
    }
}

// Writes down the paths a container's listeners hear.
class PathListener : public PSChangeListener {
public:
    // Only the path is kept; the images the change refers to are ignored.
    void elementUpdated(const RWCString& path, const ReferencedImageSequence*) override { heard.push_back(Str(path)); }
    std::vector<std::string> heard;
};

template <class M> std::vector<std::string> HeardSettingAMaskOperation() {
    M module;
    PathListener listener;
    // The empty prefix makes each recorded path start with the module's own name, which is the
    // part that differs between the two modules compared below.
    module.addListener(listener, RWCString());
    auto* item = new MaskSubtractionSequenceItem;
    // The item joins the sequence before its attribute is set. The other way round, the change
    // would happen while the item had no module above it, and only the adding would be heard.
    module.getMaskSubtractionSequenceElement().addItem(item);
    item->setMaskOperationElement("AVG_SUB");
    // The listener is declared after the module and is therefore destroyed before it. Taking it
    // off first keeps the module from holding a reference to an object that is gone.
    module.removeListener(listener);
    return listener.heard;
}

TEST_F(PresentationModulesTest, AMaskOperationIsHeardWithItsModulesPath) {
    // Two events are expected, in the order of the calls: one for adding the item and one for
    // setting its operation. The steps are the same for both modules, so the two lists differ only
    // in the leading module name.
    EXPECT_EQ((std::vector<std::string>{
                  "PresentationStateMaskModule.Element",
                  "PresentationStateMaskModule.MaskSubtractionSequenceElement.MaskSubtractionSequenceItem."
                  "MaskOperationElement"}),
              HeardSettingAMaskOperation<PresentationStateMaskModule>());
    EXPECT_EQ((std::vector<std::string>{
                  "MaskModule.Element",
                  "MaskModule.MaskSubtractionSequenceElement.MaskSubtractionSequenceItem.MaskOperationElement"}),
              HeardSettingAMaskOperation<MaskModule>());
}

}  // namespace
