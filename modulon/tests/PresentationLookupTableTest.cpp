// The lookup tables of a presentation state: windows and rescale values as decimal strings, the lookup-table
// items with their type codes (read as stored, written as read, refused without a code), the presentation
// LUT module as the renderer builds it, and the report paths of a window change.
#include <gtest/gtest.h>

#include "modulon/framework/ReferencedImageSequenceItem.h"
#include "modulon/presentation/ModalityLUTModule.h"
#include "modulon/presentation/ModalityLUTSequence.h"
#include "modulon/presentation/PresentationLUTSequence.h"
#include "modulon/presentation/SoftcopyPresentationLUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTSequence.h"
#include "modulon/presentation/VOILUTSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/foundation/TCRuntimeException.h"

#include <memory>
#include <string>
#include <vector>

using containers::Elements;
using containers::NewArray;
using containers::Refusal;
using containers::RecordingHandler;
using containers::Str;

namespace {

// Checks how lookup tables, windows and rescale values pass between data sets and items, and when
// a save is refused. Most tests store raw values, read them with create, save the result and
// compare types and bytes; others build items with setters and watch the reports sent to a
// handler. The table items also carry a type code for their descriptor and their data, which
// reading fills in and saving depends on. The data dictionary is loaded once for the whole suite.
class PresentationLookupTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// The bytes of 16-bit values as a data set of the given order stores them: 4096 is 0x1000, so 00
// 10 in little-endian and 10 00 in big-endian.
std::string Words(const std::vector<unsigned short>& values, TCEndian::EndianType order) {
    return containers::Stored(values, order);
}

// A null array gives an empty vector whatever the count, so an absent attribute can be compared
// with an empty list.
template <class T> std::vector<T> Values(const T* values, unsigned count) {
    return values ? std::vector<T>(values, values + count) : std::vector<T>();
}


// A window attribute has three states that must survive a round trip: present with values, present
// without values, and absent.
TEST_F(PresentationLookupTableTest, WindowsAreReadAsDecimalListsAndWrittenBack) {
    struct Case {
        const char* name;
        std::string stored;
        bool present;
        std::vector<double> values;
        std::string written;
    };
    // Decimal strings are padded to an even length, so the 5 characters of the first case end in a
    // space. Text that is no number makes the attribute absent, unlike an empty value.
    const Case cases[] = {
        {"two values", "40\\80 ", true, {40, 80}, "40\\80 "},
        {"wide", "400\\800 ", true, {400, 800}, "400\\800 "},
        {"empty: present without values", "", true, {}, ""},
        {"letters: absent", "abcd", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0028, 0x1050, c.stored, "DS");
        std::unique_ptr<SoftcopyVOILUTSequenceItem> item(SoftcopyVOILUTSequenceItem::create(source));
        EXPECT_EQ(c.present, item->isWindowCenterElementPresent() == 1);
        EXPECT_EQ(c.values, Values(item->getWindowCenterElement(), item->getWindowCenterElementLength()));
        DICOMDataObject target;
        item->save(target);
        if (c.present) {
            // The element is looked for before its text is compared, because in the empty case the
            // text alone would not show that an element was written.
            ASSERT_NE(nullptr, target.GetVR(0x0028, 0x1050));
            EXPECT_EQ(c.written, ValueText(target, 0x0028, 0x1050));
        } else {
            // Unreadable text is not carried over: the saved data set has no such element at all.
            EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x1050));
        }
    }
}

// Rescale values are single numbers, and here an empty value means absent, whereas an empty window
// is present without values.
TEST_F(PresentationLookupTableTest, RescaleTakesTheFirstValueAndAnEmptyOneIsAbsent) {
    struct Case {
        const char* name;
        std::string intercept, slope;
        bool interceptPresent, slopePresent;
        double interceptValue, slopeValue;
        std::string interceptWritten, slopeWritten;
    };
    // In the second case 2 is read from two slopes and only 2 is written, so the 3 is lost on
    // saving.
    const Case cases[] = {
        {"CT", "-1024 ", "1 ", true, true, -1024, 1, "-1024 ", "1 "},
        {"two slopes read as the first", "0 ", "2\\3 ", true, true, 0, 2, "0 ", "2 "},
        {"empty intercept", "", "0.5 ", false, true, 0, 0.5, "", "0.5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        PutRaw(source, 0x0028, 0x1052, c.intercept, "DS");
        PutRaw(source, 0x0028, 0x1053, c.slope, "DS");
        std::unique_ptr<ModalityLUTModule> module(ModalityLUTModule::create(source));
        EXPECT_EQ(c.interceptPresent, module->isRescaleInterceptElementPresent() == 1);
        EXPECT_EQ(c.slopePresent, module->isRescaleSlopeElementPresent() == 1);
        // An absent intercept reads as 0, the same as the real 0 of the second case. Only the
        // presence flag tells them apart.
        EXPECT_EQ(c.interceptValue, module->getRescaleInterceptElement());
        EXPECT_EQ(c.slopeValue, module->getRescaleSlopeElement());
        DICOMDataObject target;
        module->save(target);
        EXPECT_EQ(c.interceptWritten, ValueText(target, 0x0028, 0x1052));
        EXPECT_EQ(c.slopeWritten, ValueText(target, 0x0028, 0x1053));
        // Rescale values alone do not make the lookup table sequence present.
        EXPECT_EQ(0, module->isModalityLUTSequenceElementPresent());
    }

    // Setting the value already held still reports.
    ModalityLUTModule module;
    RecordingHandler parent;
    module.setPSChangeHandler(parent);
    // The single-value setter does not compare old and new, so two equal calls give two reports.
    // Listeners must cope with reports that carry no change.
    module.setRescaleInterceptElement(0);
    module.setRescaleInterceptElement(0);
    EXPECT_EQ(std::vector<std::string>(2, "elementUpdated ModalityLUTModule.RescaleInterceptElement"), parent.heard);
}

// The standard allows more than one type for the descriptor and the data, so the values alone do
// not say how to write them. The item keeps the type it was read with as a code and uses it when
// saving.
TEST_F(PresentationLookupTableTest, LookupTablesSaveWithTheRepresentationsTheyWereReadWith) {
    // SS descriptor and OW data; US descriptor and SS data; US and US (implicit VR, as the dictionary types
    // them); each saved in both byte orders, by the item, by a copy and by an assigned item.
    struct Case {
        const char* descriptor;
        const char* data;
    };
    const Case cases[] = {{"SS", "OW"}, {"US", "SS"}, {"US", "US"}};
    // The middle word is -1024 when read as SS and 64512 as US. The item holds the same 16 bits
    // either way, and only the code keeps the difference.
    const std::vector<unsigned short> descriptor = {4096, 0xFC00, 12};
    // Four values under a descriptor of 4096 entries: the two are not compared. The last word has
    // its top bit set, so a conversion through a signed type would be noticed.
    const std::vector<unsigned short> data = {0, 1, 0x0FFF, 0x8000};
    for (const Case& c : cases) {
        for (TCEndian::EndianType from : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
            SCOPED_TRACE(std::string(c.descriptor) + "/" + c.data + (from == TCEndian::BigEndian ? " from big" : ""));
            DICOMDataObject source(from);
            PutRaw(source, 0x0028, 0x3002, Words(descriptor, from), c.descriptor);
            PutRaw(source, 0x0028, 0x3003, "ramp", "LO");
            PutRaw(source, 0x0028, 0x3006, Words(data, from), c.data);
            std::unique_ptr<VOILUTSequenceItem> item(VOILUTSequenceItem::create(source));
            EXPECT_EQ(descriptor, Values(item->getLUTDescriptorElement(), item->getLUTDescriptorElementLength()));
            EXPECT_EQ(data, Values(item->getLUTDataElement(), item->getLUTDataElementLength()))
                << "counted in 16-bit values, also for OW";
            // The codes have to be copied along with the arrays, since a copy without them would
            // be refused when saved.
            const VOILUTSequenceItem copy(*item);
            VOILUTSequenceItem assigned;
            assigned = *item;
            // The list in the loop needs a single pointer type. The copy is already const, so the
            // other two pointers are cast to match it.
            for (const VOILUTSequenceItem* saving : {static_cast<const VOILUTSequenceItem*>(item.get()), &copy, static_cast<const VOILUTSequenceItem*>(&assigned)}) {
                // The target's order is chosen independently of the source's, so half of the saves
                // must write the words in the other byte order.
                for (TCEndian::EndianType to : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
                    DICOMDataObject target(to);
                    saving->save(target);
                    EXPECT_EQ(c.descriptor, TypeOf(target, 0x0028, 0x3002));
                    EXPECT_EQ(c.data, TypeOf(target, 0x0028, 0x3006));
                    EXPECT_EQ(Words(descriptor, to), ValueText(target, 0x0028, 0x3002));
                    EXPECT_EQ(Words(data, to), ValueText(target, 0x0028, 0x3006));
                }
            }
        }
    }
}

// A save that cannot choose a type throws, and the texts are compared in full because they name
// the attribute and the member to set. A missing code and an unknown one give different texts.
TEST_F(PresentationLookupTableTest, LookupTablesWithoutAUsableCodeAreRefusedWithTheirTexts) {
    const std::string descriptorUnset = "Unable to create VR for element LUTDescriptor due to ambiguous type "
                                        "(US_OR_SS) and unset member itsLUTDescriptorElementActualDataTypeCode";
    const std::string dataUnset = "Unable to create VR for element LUTData due to ambiguous type (OW_OR_US_OR_SS) "
                                  "and unset member itsLUTDataElementActualDataTypeCode";

    // Built without codes: the descriptor, written first, refuses; with its code set, the data refuses and
    // leaves the descriptor and the explanation written.
    PresentationLUTSequenceItem item;
    item.setLUTDescriptorElement(NewArray<unsigned short>({256, 0, 8}), 3);
    item.setLUTExplanationElement("ramp");
    item.setLUTDataElement(NewArray<unsigned short>({1, 2}), 2);
    DICOMDataObject target;
    // The descriptor is written first, so its refusal leaves the target untouched.
    EXPECT_EQ(descriptorUnset, Refusal([&] { item.save(target); }));
    EXPECT_TRUE(Elements(target).empty());
    item.setLUTDescriptorElementActualDataTypeCode("US");
    // The same target is used again, and this time it is left half filled. A caller whose save
    // throws should not go on using the target as if it were complete.
    EXPECT_EQ(dataUnset, Refusal([&] { item.save(target); }));
    EXPECT_EQ("US", TypeOf(target, 0x0028, 0x3002));
    EXPECT_EQ("ramp", ValueText(target, 0x0028, 0x3003));
    EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x3006));

    // The setter accepts any text. The code is checked when the item is saved, and the message
    // then quotes it.
    item.setLUTDataElementActualDataTypeCode("XY");
    EXPECT_EQ("Unable to create VR for element LUTData due to ambiguous type (OW_OR_US_OR_SS) and invalid member "
              "itsLUTDataElementActualDataTypeCode \"XY\"",
              Refusal([&] { item.save(target); }));
    item.setLUTDataElementActualDataTypeCode("OW");
    // An empty text means that nothing was thrown. The target already holds the descriptor and
    // explanation from the failed attempts, and saving over them works.
    EXPECT_EQ("", Refusal([&] { item.save(target); }));
    EXPECT_EQ("OW", TypeOf(target, 0x0028, 0x3006));

    // In a module the failure leaves the module's save, and the sequence element is not added.
    ModalityLUTModule module;
    module.setRescaleTypeElement("HU");
    auto* table = new ModalityLUTSequenceItem;
    table->setLUTDescriptorElement(NewArray<unsigned short>({2, 0, 16}), 3);
    module.getModalityLUTSequenceElement().addItem(table);
    DICOMDataObject moduleTarget;
    // The item's message comes through the sequence and the module unchanged, so the text names
    // the attribute but not the module it was saved from.
    EXPECT_EQ(descriptorUnset, Refusal([&] { module.save(moduleTarget); }));
    EXPECT_EQ(nullptr, moduleTarget.GetVR(0x0028, 0x3000));
}

// A code describes how a value is to be written and is no attribute itself. Setting it is reported
// like any change, but the item stays empty.
TEST_F(PresentationLookupTableTest, CodeSettersReportButMarkNothingPresent) {
    VOILUTSequence sequence;
    RecordingHandler parent;
    sequence.setPSChangeHandler(parent);
    auto* item = new VOILUTSequenceItem;
    sequence.addItem(item);
    parent.heard.clear();
    item->setLUTDescriptorElementActualDataTypeCode("SS");
    item->setLUTDataElementActualDataTypeCode("OW");
    EXPECT_EQ(1, item->isEmpty());
    EXPECT_EQ(0, item->isLUTDescriptorElementPresent());
    EXPECT_EQ(0, item->isLUTDataElementPresent());
    EXPECT_EQ((std::vector<std::string>{
                  "sequenceItemUpdated VOILUTSequence VOILUTSequenceElement.VOILUTSequenceItem."
                  "LUTDescriptorElementActualDataTypeCode",
                  "sequenceItemUpdated VOILUTSequence VOILUTSequenceElement.VOILUTSequenceItem."
                  "LUTDataElementActualDataTypeCode"}),
              parent.heard);
    DICOMDataObject target;
    // With neither value present there is no type to choose, so the save writes nothing and
    // refuses nothing.
    item->save(target);
    EXPECT_TRUE(Elements(target).empty());
}

TEST_F(PresentationLookupTableTest, BadLookupTableValuesAreKeptAsReadWithoutReadingPastThem) {
    DICOMDataObject source;
    // A descriptor claiming 65536 entries over 10 bytes of data: both as stored.
    PutRaw(source, 0x0028, 0x3002, Words({0, 0, 16}, source.GetEndian()), "US");
    PutRaw(source, 0x0028, 0x3006, Words({1, 2, 3, 4, 5}, source.GetEndian()), "OW");
    std::unique_ptr<ModalityLUTSequenceItem> item(ModalityLUTSequenceItem::create(source));
    // The descriptor keeps its stored 0. Code that needs the number of entries has to turn it into
    // 65536 itself.
    EXPECT_EQ((std::vector<unsigned short>{0, 0, 16}),
              Values(item->getLUTDescriptorElement(), item->getLUTDescriptorElementLength()));
    // The count comes from the data, 10 bytes or five words, and not from the descriptor, so loops
    // over the table must be bounded by this length.
    EXPECT_EQ(5u, item->getLUTDataElementLength());
    EXPECT_EQ(0, item->getLUTDataElement(5)) << "beyond the count reads 0, not past the data";

    // Odd-length data is absent, its code kept: a data element saved again needs a value first.
    DICOMDataObject odd;
    // Three bytes are one word and a half, so no value is kept.
    PutRaw(odd, 0x0028, 0x3006, std::string("\x01\x02\x03", 3), "SS");
    std::unique_ptr<ModalityLUTSequenceItem> oddItem(ModalityLUTSequenceItem::create(odd));
    EXPECT_EQ(0, oddItem->isLUTDataElementPresent());
    // Only a value is set here, no code. The save below works because the code was kept from
    // reading; without one it would be refused as ambiguous.
    oddItem->setLUTDataElement(NewArray<unsigned short>({7}), 1);
    DICOMDataObject target;
    oddItem->save(target);
    EXPECT_EQ("SS", TypeOf(target, 0x0028, 0x3006)) << "the code read with the odd element";
}

TEST_F(PresentationLookupTableTest, PresentationLUTModuleAsTheRendererBuildsIt) {
    // An empty shape and two entries: empty (2050,0010) and (2050,0020).
    SoftcopyPresentationLUTModule module;
    // The flag is cleared first, and the setter that follows marks the shape present again even
    // though its text is empty. That is why a zero-length element is expected below.
    module.setPresentationLUTShapeElementPresent(0);
    module.setPresentationLUTShapeElement("");
    module.getPresentationLUTSequenceElement().setPresent(1);
    module.getPresentationLUTSequenceElement().addItem(new PresentationLUTSequenceItem);
    module.getPresentationLUTSequenceElement().addItem(new PresentationLUTSequenceItem);
    DICOMDataObject target;
    module.save(target);
    ASSERT_EQ(2u, Elements(target).size());
    // Both items are empty and are left out, so the sequence is written without entries although
    // the module holds two.
    EXPECT_EQ(0u, target.GetVR(0x2050, 0x0010)->GetAsSequenceVR()->Entries());
    EXPECT_EQ(0u, target.GetVR(0x2050, 0x0020)->GetLength());

    // A shape read back alone.
    DICOMDataObject identity;
    PutText(identity, 0x2050, 0x0020, "IDENTITY");
    std::unique_ptr<SoftcopyPresentationLUTModule> read(SoftcopyPresentationLUTModule::create(identity));
    EXPECT_EQ("IDENTITY", Str(read->getPresentationLUTShapeElement()));
    DICOMDataObject again;
    read->save(again);
    // The shape comes back alone: reading it must not make the lookup table sequence present, or
    // the saved data set would hold a second element.
    EXPECT_EQ("", containers::Difference(identity, again, false, false));
    EXPECT_EQ("CS", TypeOf(again, 0x2050, 0x0020));

    // A new module has nothing present, unlike the one above, whose empty shape and sequence were
    // both written.
    SoftcopyPresentationLUTModule nothing;
    EXPECT_EQ(1, nothing.isEmpty());
}

TEST_F(PresentationLookupTableTest, AWindowChangeReachesTheModuleWithItsPathAndImages) {
    SoftcopyVOILUTModule module;
    RecordingHandler parent;
    module.setPSChangeHandler(parent);
    module.getSoftcopyVOILUTSequenceElement().setPresent(1);
    auto* item = new SoftcopyVOILUTSequenceItem;
    auto* image = new ReferencedImageSequenceItem;
    image->setReferencedSOPInstanceUIDElement("1.2.3");
    item->getReferencedImageSequenceElement().addItem(image);
    item->setWindowCenterElement(NewArray<double>({40}), 1);
    item->setWindowWidthElement(NewArray<double>({400}), 1);
    module.getSoftcopyVOILUTSequenceElement().addItem(item);
    // Drops what adding the finished item reported, so that the single report below belongs to the
    // window change.
    parent.heard.clear();
    // The value is 600 and the index 0, which is valid because the center holds one value. The
    // array is changed in place and its count stays 1.
    item->setWindowCenterElement(600.0, 0);
    EXPECT_EQ(std::vector<std::string>{"elementUpdated SoftcopyVOILUTModule.SoftcopyVOILUTSequenceElement."
                                       "SoftcopyVOILUTSequenceItem.WindowCenterElement"},
              parent.heard);
    DICOMDataObject target;
    module.save(target);
    // Goes down to the data set of the first written item. The chain relies on the sequence having
    // been saved with its one item.
    const DICOMDataObject& written = *target.GetVR(0x0028, 0x3110)->GetAsSequenceVR()->GetSequenceArray()->at(0);
    EXPECT_EQ("600 ", ValueText(written, 0x0028, 0x1050));
    // The width was not touched and must be saved as set: changing one window attribute leaves the
    // other alone.
    EXPECT_EQ("400 ", ValueText(written, 0x0028, 0x1051));

    // A copy reports up its own chain only.
    SoftcopyVOILUTModule copy(module);
    RecordingHandler copyParent;
    copy.setPSChangeHandler(copyParent);
    parent.heard.clear();
    // This is the copied item, which must report to the copied module. Had the copy kept the
    // original's handler, the first parent would hear this change.
    copy.getSoftcopyVOILUTSequenceElement().at(0)->setVOILUTFunctionElement("SIGMOID");
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ(1u, copyParent.heard.size());
}

}  // namespace
