// The DICOMDIR containers as the DICOMDIR writer uses them: the basic directory IOD over its two entities,
// the file-set identification and directory information modules, the flat directory record and the
// blending sequence; what they read from odd or wrongly typed input, what they always write, their
// printed form, the paths of their reports and their copies.
#include <gtest/gtest.h>

#include "modulon/codes/ConceptNameCodeSequence.h"
#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/directory/ContentSequence.h"
#include "modulon/directory/DirectoryInformationEntity.h"
#include "modulon/directory/DirectoryInformationModule.h"
#include "modulon/directory/DirectoryRecordSequence.h"
#include "modulon/directory/FileSetIdentificationModule.h"
#include "modulon/directory/HangingProtocolDefinitionSequence.h"
#include "modulon/framework/PSChangeListener.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/patient/BlendingSequence.h"
#include "modulon/patient/FileInformationEntity.h"
#include "modulon/patient/FileMetaInformationModule.h"
#include "modulon/patient/IconImageSequence.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "modulon/tests/DirectorySupport.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/foundation/VRTypingError.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using containers::Difference;
using containers::Str;
using containers::TagText;

namespace {

class DirectoryContainerTest : public ::testing::Test {
protected:
    // The tests compare the types of saved elements, and those come from the default dictionary,
    // so it has to be loaded before the first save.
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Keeps the paths in the order in which they are reported. The tests compare the whole list, so a
// missing, doubled or misplaced report shows.
class PathListener : public PSChangeListener {
public:
    // The sequence passed along with a report is ignored; the path alone is compared.
    void elementUpdated(const RWCString& path, const ReferencedImageSequence*) override {
        heard.push_back(Str(path));
    }
    std::vector<std::string> heard;
};

// One entry per element: the tag with its length in bytes, or with SQ# and the number of items for
// a sequence. One comparison thus checks which elements exist, in which order and how long they
// are, but not their values.
std::vector<std::string> TagsAndLengths(const DICOMObject& dataSet) {
    std::vector<std::string> out;
    for (const VR* element : containers::Elements(dataSet))
        out.push_back(TagText(element->GetGroup(), element->GetElement()) + " " +
                      (element->GetAsSequenceVR()
                           ? "SQ#" + std::to_string(element->GetAsSequenceVR()->Entries())
                           : std::to_string(element->GetLength())));
    return out;
}

// Empty entries are kept, since the list test below tells {"A", "B", ""} from {"A", "B"}.
std::vector<std::string> Values(const RWTValOrderedVector<RWCString>& values) {
    std::vector<std::string> out;
    for (size_t i = 0; i < values.entries(); ++i)
        out.push_back(Str(values[i]));
    return out;
}

// The item data sets of the sequence (group, element) of a data set.
std::vector<const DICOMDataObject*> ItemsOf(const DICOMObject& dataSet, unsigned short group,
                                            unsigned short element) {
    // The pointers refer to items inside the data set, so they hold only as long as it does. A
    // missing element, one that is no sequence and a sequence without an item array all give an
    // empty vector; the tests therefore check the size before they use an index.
    std::vector<const DICOMDataObject*> out;
    const VR* found = dataSet.GetVR(group, element);
    const SequenceVR* sequence = found ? found->GetAsSequenceVR() : nullptr;
    if (sequence && sequence->GetSequenceArray())
        for (const DICOMDataObject* item : *sequence->GetSequenceArray())
            out.push_back(item);
    return out;
}

// Gives the directory the file-set ID "DICOMDIR", whose 8 characters are the length the tests
// expect for (0004,1130). The tests keep using the record pointers they pass in to change records
// inside the directory.
std::unique_ptr<BasicDirectoryCompositeIOD>
Directory(const std::vector<DirectoryRecordSequenceItem*>& records) {
    return containers::BuildDirectory("DICOMDIR", records);
}

// The reference leads into the directory itself: items added through it are saved and reported
// with the directory.
DirectoryRecordSequence& Records(BasicDirectoryCompositeIOD& directory) {
    return containers::RecordsOf(directory);
}

// create() makes the entities and modules even when the data set has nothing for them, whereas the
// default constructor makes no entity. The test follows both through saving, printing and copying.
TEST_F(DirectoryContainerTest, MadeFromAnEmptyDataSetItAlwaysWritesTheFileSetIDAndTheRecordSequence) {
    DICOMDataObject nothing;
    std::unique_ptr<BasicDirectoryCompositeIOD> made(BasicDirectoryCompositeIOD::create(nothing));
    ASSERT_TRUE(made->isFileInformationEntityPresent());
    ASSERT_TRUE(made->isDirectoryInformationEntityPresent());
    DirectoryInformationEntity* directory = made->getDirectoryInformationEntity();
    // Each part names its owner as its change handler. Reports climb along this chain, so a
    // missing link would silence everything below it.
    EXPECT_EQ(made.get(), directory->getPSChangeHandler());
    ASSERT_TRUE(directory->isFileSetIdentificationModulePresent());
    ASSERT_TRUE(directory->isDirectoryInformationModulePresent());
    // Existing and being empty are two things: the module is there, but it has no attribute
    // present.
    EXPECT_EQ(1, directory->getFileSetIdentificationModule()->isEmpty());
    DirectoryInformationModule* information = directory->getDirectoryInformationModule();
    EXPECT_EQ(1, information->isEmpty());
    // The sequence object exists without the attribute being present, and it is already linked to
    // its module, so items can be added through the getter at once and are reported.
    EXPECT_EQ(0, information->isDirectoryRecordSequenceElementPresent());
    EXPECT_EQ(information, information->getDirectoryRecordSequenceElement().getPSChangeHandler());

    DICOMDataObject target;
    // Neither attribute was present, yet both are written: the File-set ID with length 0 and the
    // record sequence without items. The File-set Consistency Flag and the root links, absent too,
    // are left out.
    made->save(target);
    EXPECT_EQ((std::vector<std::string>{"(0004,1130) 0", "(0004,1220) SQ#0"}), TagsAndLengths(target));
    EXPECT_EQ("CS", TypeOf(target, 0x0004, 0x1130));
    EXPECT_EQ("SQ", TypeOf(target, 0x0004, 0x1220));

    // Printed: both modules exist and are empty.
    EXPECT_EQ("itsFileInformationEntity =\n"
              "{\n"
              "  itsFileMetaInformationModule = <empty>\n"
              "}\n"
              "itsDirectoryInformationEntity =\n"
              "{\n"
              "  itsFileSetIdentificationModule = <empty>\n"
              "  itsDirectoryInformationModule = <empty>\n"
              "}",
              Str(made->toString(0)));

    // A default-constructed composite has neither entity: printed, saved and copied without one.
    BasicDirectoryCompositeIOD bare;
    // A missing entity prints as <not present>, while the modules above, which exist without
    // content, print as <empty>.
    EXPECT_EQ("itsFileInformationEntity = <not present>\nitsDirectoryInformationEntity = <not present>",
              Str(bare.toString(0)));
    DICOMDataObject none;
    bare.save(none);
    EXPECT_TRUE(containers::Elements(none).empty());
    // The copy constructor has to cope with a source whose entity pointers are null.
    BasicDirectoryCompositeIOD copy(bare);
    EXPECT_EQ(nullptr, copy.getDirectoryInformationEntity());
    const BasicDirectoryCompositeIOD& constant = *made;
    // The const getters return the same objects as the others, not copies.
    EXPECT_EQ(directory, constant.getDirectoryInformationEntity());
    EXPECT_EQ(made->getFileInformationEntity(), constant.getFileInformationEntity());
}

// An empty record takes a place in memory but not in the output: three records in the sequence
// become two items.
TEST_F(DirectoryContainerTest, RecordsAreWrittenInOrderWithoutTheEmptyOnes) {
    auto* patient = new DirectoryRecordSequenceItem;
    patient->setDirectoryRecordTypeElement("PATIENT");
    // Zero is a value like any other here. Setting it makes the attribute present, so presence
    // can't be derived from the number being nonzero.
    patient->setNextDirectoryRecordOffsetElement(0);
    auto* empty = new DirectoryRecordSequenceItem;
    auto* study = new DirectoryRecordSequenceItem;
    study->setDirectoryRecordTypeElement("STUDY");
    std::unique_ptr<BasicDirectoryCompositeIOD> directory = Directory({patient, empty, study});
    EXPECT_EQ(1, empty->isEmpty());
    EXPECT_EQ(3u, Records(*directory).length());

    DICOMDataObject target;
    directory->save(target);
    // "DICOMDIR" takes 8 bytes. (0004,1212) is the File-set Consistency Flag, a 2-byte number that
    // is present in a directory made by Directory(), unlike in the one made from an empty data set
    // above. Root links that were not set are left out.
    EXPECT_EQ((std::vector<std::string>{"(0004,1130) 8", "(0004,1212) 2", "(0004,1220) SQ#2"}),
              TagsAndLengths(target));
    // The study was third in memory and is second here, because the empty record before it was
    // skipped.
    std::vector<const DICOMDataObject*> records = ItemsOf(target, 0x0004, 0x1220);
    ASSERT_EQ(2u, records.size());
    // The link set to 0 is present: a 4-byte 0, before the type.
    EXPECT_EQ((std::vector<std::string>{"(0004,1400) 4", "(0004,1430) 8"}), TagsAndLengths(*records[0]));
    EXPECT_EQ(std::string(4, '\0'), ValueText(*records[0], 0x0004, 0x1400));
    EXPECT_EQ("UL", TypeOf(*records[0], 0x0004, 0x1400));
    // A record with only its type saves that one element.
    EXPECT_EQ((std::vector<std::string>{"(0004,1430) 6"}), TagsAndLengths(*records[1]));
    // Text is padded to an even length: the 5 letters of STUDY take 6 bytes, the 7 of PATIENT take
    // 8.
    EXPECT_EQ("STUDY ", ValueText(*records[1], 0x0004, 0x1430));
}

// A number is taken only when the bytes have the form and size of its type. Otherwise the
// attribute is absent and its member is 0, with no attempt to widen, cut or guess.
TEST_F(DirectoryContainerTest, NumbersAreReadOnlyFromValuesTheyFit) {
    using Record = DirectoryRecordSequenceItem;
    // The presence and the value of one attribute of a record.
    using Read = std::function<std::pair<int, long long>(const Record&)>;
    // These readers bring presence and value of differently typed members into one shape. A long
    // long holds signed and unsigned 32-bit numbers unchanged, so -7 and 0xFFFF can stand in the
    // same table.
    const Read instance = [](const Record& r) {
        return std::make_pair(r.isInstanceNumberElementPresent(),
                              static_cast<long long>(r.getInstanceNumberElement()));
    };
    const Read series = [](const Record& r) {
        return std::make_pair(r.isSeriesNumberElementPresent(),
                              static_cast<long long>(r.getSeriesNumberElement()));
    };
    const Read frames = [](const Record& r) {
        return std::make_pair(r.isNumberOfFramesElementPresent(),
                              static_cast<long long>(r.getNumberOfFramesElement()));
    };
    const Read next = [](const Record& r) {
        return std::make_pair(r.isNextDirectoryRecordOffsetElementPresent(),
                              static_cast<long long>(r.getNextDirectoryRecordOffsetElement()));
    };
    const Read lower = [](const Record& r) {
        return std::make_pair(r.isLowerLevelDirectoryOffsetElementPresent(),
                              static_cast<long long>(r.getLowerLevelDirectoryOffsetElement()));
    };
    const Read inUse = [](const Record& r) {
        return std::make_pair(r.isRecordInUseFlagElementPresent(),
                              static_cast<long long>(r.getRecordInUseFlagElement()));
    };
    const Read rows = [](const Record& r) {
        return std::make_pair(r.isRowsElementPresent(), static_cast<long long>(r.getRowsElement()));
    };
    struct Case {
        const char* name;
        unsigned short group, element;
        std::string bytes;
        Read read;
        bool present;
        long long value; // the member after reading
    };
    // 3000000000 is above 2147483647, the largest signed 32-bit number, and is absent, not
    // wrapped. "123" is a number but has an odd length, which a single integer string doesn't get
    // past. The bytes 10 02 00 00 are 0x0210 = 528, low byte first. FF FF is 65535, not -1. The US
    // of 4 bytes would give 1 if it were cut to two bytes, and is absent instead.
    const Case cases[] = {
        {"IS with leading blanks", 0x0020, 0x0013, "  12", instance, true, 12},
        {"IS of odd length", 0x0020, 0x0013, "123", instance, false, 0},
        {"IS with a letter", 0x0020, 0x0013, "12a ", instance, false, 0},
        {"IS beyond 32 bits", 0x0020, 0x0011, "3000000000", series, false, 0},
        {"IS negative", 0x0028, 0x0008, "-7", frames, true, -7},
        {"UL of 4 bytes", 0x0004, 0x1400, std::string("\x10\x02\0\0", 4), next, true, 0x0210},
        {"UL of 2 bytes", 0x0004, 0x1420, std::string("\x10\x02", 2), lower, false, 0},
        {"US of 2 bytes", 0x0004, 0x1410, std::string("\xFF\xFF", 2), inUse, true, 0xFFFF},
        {"US of 4 bytes", 0x0028, 0x0010, std::string("\x01\0\0\0", 4), rows, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject source;
        // A second attribute that is surely readable: it keeps the record from being empty when
        // the tested number is absent.
        PutRaw(source, 0x0004, 0x1430, "IMAGE ");
        // PutText would pad the value to an even length, so the row of odd length needs PutRaw.
        PutRaw(source, c.group, c.element, c.bytes);
        std::unique_ptr<Record> record(Record::create(source));
        EXPECT_EQ(std::make_pair(c.present ? 1 : 0, c.value), c.read(*record));
        // What is absent is not written back.
        DICOMDataObject target;
        record->save(target);
        // Two elements are the record type and the number; one is the record type alone. Bytes
        // that could not be read are not carried into the output.
        EXPECT_EQ(c.present ? 2u : 1u, containers::Elements(target).size());
    }

    // Integer strings are written in "%d", padded with one blank.
    DirectoryRecordSequenceItem record;
    record.setInstanceNumberElement(5);
    // The smallest 32-bit number is written as a difference because the literal 2147483648 does
    // not fit an int. Its text has 11 characters, so one blank makes it 12.
    record.setSeriesNumberElement(-2147483647 - 1);
    DICOMDataObject target;
    record.save(target);
    EXPECT_EQ("5 ", ValueText(target, 0x0020, 0x0013));
    EXPECT_EQ("IS", TypeOf(target, 0x0020, 0x0013));
    EXPECT_EQ("-2147483648 ", ValueText(target, 0x0020, 0x0011));

    // The root links: a 2-byte value is absent; exactly 4 bytes are read.
    DICOMDataObject directory;
    // Both links begin with the bytes 90 01, low byte first 0x0190 = 400, and differ in length
    // alone, so the length is what decides between absent and 400.
    PutRaw(directory, 0x0004, 0x1200, std::string("\x90\x01", 2));
    PutRaw(directory, 0x0004, 0x1202, std::string("\x90\x01\0\0", 4));
    std::unique_ptr<DirectoryInformationModule> module(DirectoryInformationModule::create(directory));
    EXPECT_EQ(0, module->isRootDirectoryFirstRecordElementPresent());
    EXPECT_EQ(0u, module->getRootDirectoryFirstRecordElement());
    EXPECT_EQ(1, module->isRootDirectoryLastRecordElementPresent());
    EXPECT_EQ(400u, module->getRootDirectoryLastRecordElement());
}

// A value with n backslashes has n + 1 entries, and empty ones count, in the middle as well as at
// the end. An empty value is the exception: it has no entry, not one empty entry.
TEST_F(DirectoryContainerTest, ListsKeepEveryValueAndATrailingEmptyOne) {
    struct Case {
        const char* value;
        std::vector<std::string> entries;
    };
    // "A\B\" has two backslashes and so three entries; a lone backslash gives two empty ones. In
    // the last row the blanks at the end are padding and not part of "IM1".
    const Case cases[] = {
        {"A\\B\\", {"A", "B", ""}},          {"A\\\\B", {"A", "", "B"}}, {"\\", {"", ""}}, {"", {}},
        {"IMAGES\\IM1 ", {"IMAGES", "IM1"}},
    };
    // The five lists: the file-set descriptor file ID, the referenced file ID, the image type, the
    // performing physicians and the specific character set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DICOMDataObject source;
        // The File-set ID is put in empty because saving writes it even when it was never set;
        // without it here, the comparison below would find an added element.
        PutText(source, 0x0004, 0x1130, "");
        PutText(source, 0x0004, 0x1141, c.value);
        std::unique_ptr<FileSetIdentificationModule> module(FileSetIdentificationModule::create(source));
        // The attribute is present in the row without entries too: an empty value differs from a
        // missing element.
        EXPECT_EQ(1, module->isFileSetDescriptorFileIDElementPresent());
        EXPECT_EQ(c.entries, Values(module->getFileSetDescriptorFileIDElement()));
        DICOMDataObject written;
        module->save(written);
        // The text is put together again from the entries. An empty entry dropped on the way would
        // take a backslash with it and show as a difference.
        EXPECT_EQ("", Difference(source, written, true, false));

        DICOMDataObject record;
        // One record carries the other four lists at once, so they are held to the same splitting
        // rule by one create() and one save().
        PutText(record, 0x0004, 0x1500, c.value);
        PutText(record, 0x0008, 0x0005, c.value);
        PutText(record, 0x0008, 0x0008, c.value);
        PutText(record, 0x0008, 0x1050, c.value);
        std::unique_ptr<DirectoryRecordSequenceItem> item(DirectoryRecordSequenceItem::create(record));
        EXPECT_EQ(c.entries, Values(item->getReferencedFileIDElement()));
        EXPECT_EQ(c.entries, Values(item->getImageTypeElement()));
        EXPECT_EQ(c.entries, Values(item->getPerformingPhysicianNameElement()));
        EXPECT_EQ(c.entries, Values(item->getSpecificCharacterSetElement()));
        EXPECT_EQ(1, item->isSpecificCharacterSetElementPresent());
        DICOMDataObject saved;
        item->save(saved);
        EXPECT_EQ("", Difference(record, saved, true, false));
    }

    // A list of three values prints three indexed lines, a comma after the first two.
    DirectoryRecordSequenceItem record;
    RWTValOrderedVector<RWCString> file;
    file.append("DICOM");
    file.append("ST000000");
    file.append("IM000000");
    // The printing is done at depth 1, which indents the braces by two blanks and the values by
    // four. Entry cuts this one attribute out of the printed record.
    record.setReferencedFileIDElement(file);
    EXPECT_EQ("itsReferencedFileIDElement = \n"
              "  {\n"
              "    itsReferencedFileIDElement[0] = \"DICOM\",\n"
              "    itsReferencedFileIDElement[1] = \"ST000000\",\n"
              "    itsReferencedFileIDElement[2] = \"IM000000\"\n"
              "  }",
              containers::Entry(Str(record.toString(1)), "itsReferencedFileIDElement", 1));
}

// Reading keeps an item for each one in the input, so positions agree with the source. Writing
// skips those that hold nothing but still writes their sequence, because presence and number of
// items are separate.
TEST_F(DirectoryContainerTest, ItemsWithoutAttributesAreReadButNeverWritten) {
    auto* content = new DICOMDataObject;
    // This text is not among what a content item keeps: the item read from it is empty and prints
    // nothing, and the text is gone after saving.
    PutText(*content, 0x0040, 0xA040, "TEXT");
    DICOMDataObject source;
    PutText(source, 0x0004, 0x1430, "SR DOCUMENT");
    PutSequence(source, 0x0040, 0xA730, {content, new DICOMDataObject});
    PutSequence(source, 0x0072, 0x000C, {new DICOMDataObject, new DICOMDataObject});
    std::unique_ptr<DirectoryRecordSequenceItem> record(DirectoryRecordSequenceItem::create(source));
    ASSERT_EQ(1, record->isContentSequenceElementPresent());
    ASSERT_EQ(2u, record->getContentSequenceElement().length());
    EXPECT_EQ(1, record->getContentSequenceElement().at(0)->isEmpty());
    EXPECT_EQ("", Str(record->getContentSequenceElement().at(0)->toString(0)));
    ASSERT_EQ(2u, record->getHangingProtocolDefinitionSequenceElement().length());

    DICOMDataObject target;
    record->save(target);
    // The four items read have become none, and both sequences remain with SQ#0. The 11 characters
    // of "SR DOCUMENT" are padded to 12.
    EXPECT_EQ((std::vector<std::string>{"(0004,1430) 12", "(0040,A730) SQ#0", "(0072,000C) SQ#0"}),
              TagsAndLengths(target));

    // A present embedded sequence without items makes a record hold something.
    DirectoryRecordSequenceItem bare;
    EXPECT_EQ(1, bare.isEmpty());
    // Presence is set without adding an item. That alone makes the record count as holding
    // something, so a directory would write it and not skip it.
    bare.setIconImageSequenceElementPresent(1);
    EXPECT_EQ(0, bare.isEmpty());
    DICOMDataObject icon;
    bare.save(icon);
    EXPECT_EQ((std::vector<std::string>{"(0088,0200) SQ#0"}), TagsAndLengths(icon));
}

// A change is reported to its owner, and each level up puts its own name in front, so the listener
// at the top gets the full path from the composite down to the attribute.
TEST_F(DirectoryContainerTest, ReportsReachTheCompositeWithTheirPaths) {
    auto* record = new DirectoryRecordSequenceItem;
    std::unique_ptr<BasicDirectoryCompositeIOD> directory = Directory({record});
    PathListener listener;
    // The text given with the listener is empty, and the expected paths start with the class name
    // of the composite.
    directory->addListener(listener, RWCString());
    const std::string module =
        "BasicDirectoryCompositeIOD.DirectoryInformationEntity.DirectoryInformationModule.";
    // Below the module a path alternates between the member that holds a sequence and the class of
    // its item.
    const std::string item = module + "DirectoryRecordSequenceElement.DirectoryRecordSequenceItem.";

    record->setPatientNameElement("DOE^JANE");
    directory->getDirectoryInformationEntity()
        ->getDirectoryInformationModule()
        ->setRootDirectoryLastRecordElement(396);
    directory->getDirectoryInformationEntity()->getFileSetIdentificationModule()->setFileSetIDElement(
        "DISC1");
    auto* added = new DirectoryRecordSequenceItem;
    // Adding and removing an item are changes of the sequence itself, so no attribute name is at
    // hand: both are reported as the module's path followed by plain "Element".
    Records(*directory).addItem(added);
    Records(*directory).removeItem(added);
    // An embedded sequence of a record (a code added to its concept name) and one of a blending item (a
    // referenced series added, then changed) are heard through the record.
    record->getConceptNameCodeSequenceElement().addItem(new ConceptNameCodeSequenceItem);
    // The blending item and the series are attached before they are filled. A report needs the
    // chain of owners, so a value set before addItem() would not reach the listener.
    auto* blending = new BlendingSequenceItem;
    record->getBlendingSequenceElement().addItem(blending);
    auto* series = new ReferencedSeriesSequenceItem;
    blending->getReferencedSeriesSequenceElement().addItem(series);
    series->setSeriesInstanceUIDElement("1.2.3");
    blending->setStudyInstanceUIDElement("1.2");
    // Replacing the icon sequence's items and the file meta information module.
    record->getIconImageSequenceElement().clearAndDestroy();
    // The icon sequence cleared just before had no items, and clearing it is reported all the
    // same. The module set here replaces the one the file information entity already had.
    directory->getFileInformationEntity()->setFileMetaInformationModule(new FileMetaInformationModule);

    // The name DirectoryRecordSequenceElement occurs twice in these paths: once for the sequence
    // of the module, and again below the item, in front of the names of its embedded sequences.
    const std::string blend =
        item + "DirectoryRecordSequenceElement.BlendingSequenceElement.BlendingSequenceItem.";
    // The list follows the calls one by one, twelve reports for twelve changes. Changes of an
    // embedded sequence's items, such as the added code, the added blending item and the cleared
    // icon, end in the same path, so the path doesn't tell which of these sequences changed.
    EXPECT_EQ(
        (std::vector<std::string>{
            item + "PatientNameElement",
            module + "RootDirectoryLastRecordElement",
            "BasicDirectoryCompositeIOD.DirectoryInformationEntity.FileSetIdentificationModule."
            "FileSetIDElement",
            module + "Element",
            module + "Element",
            item + "DirectoryRecordSequenceElement",
            item + "DirectoryRecordSequenceElement",
            blend + "BlendingSequenceElement",
            blend + "BlendingSequenceElement.ReferencedSeriesSequenceElement.ReferencedSeriesSequenceItem."
                    "SeriesInstanceUIDElement",
            blend + "StudyInstanceUIDElement",
            item + "DirectoryRecordSequenceElement",
            "BasicDirectoryCompositeIOD.FileInformationEntity.FileMetaInformationModule",
        }),
        listener.heard);

    // Setting the module it holds changes nothing: a module set twice is reported once. Another one, or
    // none, replaces it and is reported.
    listener.heard.clear();
    DirectoryInformationEntity* entity = directory->getDirectoryInformationEntity();
    // The pointer handed in is the one already held. It must be compared before anything is
    // replaced, since replacing a module by itself would disturb the one that stays.
    entity->setDirectoryInformationModule(entity->getDirectoryInformationModule());
    EXPECT_TRUE(listener.heard.empty());
    auto* identification = new FileSetIdentificationModule;
    entity->setFileSetIdentificationModule(identification);
    entity->setFileSetIdentificationModule(identification);
    // Setting the module also links it to the entity, without which its later changes would not be
    // heard.
    EXPECT_EQ(entity, identification->getPSChangeHandler());
    entity->setFileSetIdentificationModule(nullptr);
    EXPECT_EQ(0, entity->isFileSetIdentificationModulePresent());
    directory->setFileInformationEntity(nullptr);
    // Five set calls give three reports: the new identification module, its removal by null and
    // the removal of the file information entity. The two calls that hand in the module already
    // held are silent.
    EXPECT_EQ((std::vector<std::string>{
                  "BasicDirectoryCompositeIOD.DirectoryInformationEntity.FileSetIdentificationModule",
                  "BasicDirectoryCompositeIOD.DirectoryInformationEntity.FileSetIdentificationModule",
                  "BasicDirectoryCompositeIOD.FileInformationEntity",
              }),
              listener.heard);
    EXPECT_EQ("itsFileInformationEntity = <not present>",
              containers::Entry(Str(directory->toString(0)), "itsFileInformationEntity"));
    // The listener was declared after the directory and is destroyed before it, so it is taken off
    // first; otherwise the directory would be left with a pointer to a dead object.
    directory->removeListener(listener);
}

// Two things have to hold for a copy: it shares no record with its source, and the owner links
// inside it lead to the copy itself, not to the source.
TEST_F(DirectoryContainerTest, CopiesAreDeepAndReportToTheirNewOwner) {
    auto* record = new DirectoryRecordSequenceItem;
    record->setDirectoryRecordTypeElement("IMAGE");
    auto* blending = new BlendingSequenceItem;
    // A sequence that is present without items exists only as a flag, three levels down, so a copy
    // that follows the items alone would lose it.
    blending->setReferencedSeriesSequenceElementPresent(1);
    record->getBlendingSequenceElement().addItem(blending);
    std::unique_ptr<BasicDirectoryCompositeIOD> source = Directory({record});

    // The first callback makes either a copy of the filled directory or a composite without
    // entities, so assignments between filled and bare ones are covered. The second tells whether
    // two composites are equal.
    containers::CopyAssignDestroyInEveryOrder<BasicDirectoryCompositeIOD>(
        [&](bool full) {
            return std::make_unique<BasicDirectoryCompositeIOD>(full ? *source
                                                                     : BasicDirectoryCompositeIOD());
        },
        [](const BasicDirectoryCompositeIOD& copy, const BasicDirectoryCompositeIOD& from) {
            // Composites are compared by what they write, which reaches through their entities,
            // modules and records without comparing members one by one.
            DICOMDataObject a, b;
            copy.save(a);
            from.save(b);
            EXPECT_EQ("", Difference(a, b, false));
        });

    // Assignment and copy: the target's records are its own; a change of the source afterwards leaves it
    // unchanged, and a change inside the target reaches the target's listeners.
    BasicDirectoryCompositeIOD assigned;
    // The target has no entities of its own, so the assignment must create them, not just copy
    // into existing ones.
    assigned = *source;
    BasicDirectoryCompositeIOD copied(*source);
    DICOMDataObject before;
    // Written before the source is changed, this is what both targets must still give afterwards.
    assigned.save(before);
    // A value replaced, a value added and a record added: three changes of the source that would
    // show in a target sharing its records.
    record->setDirectoryRecordTypeElement("SERIES");
    record->setPatientIDElement("7");
    Records(*source).addItem(new DirectoryRecordSequenceItem);
    for (BasicDirectoryCompositeIOD* target : {&assigned, &copied}) {
        DICOMDataObject after;
        target->save(after);
        EXPECT_EQ("", Difference(before, after, false));
        // The comparison above can't notice the record added to the source, because it is empty
        // and skipped on saving. The number of records in memory can.
        ASSERT_EQ(1u, Records(*target).length());
        EXPECT_EQ("IMAGE", Str(Records(*target).at(0)->getDirectoryRecordTypeElement()));

        PathListener listener;
        target->addListener(listener, RWCString());
        DirectoryRecordSequenceItem* own = Records(*target).at(0);
        // The listener hangs on the target, so hearing this change shows that the copied record
        // reports to its new composite.
        own->setPatientIDElement("8");
        // This change lies two sequences below the record and tests the links that were copied
        // along with the nested items.
        own->getBlendingSequenceElement().at(0)->getReferencedSeriesSequenceElement().addItem(
            new ReferencedSeriesSequenceItem);
        ASSERT_EQ(2u, listener.heard.size());
        // A find() result of 0 means that the path begins with this text; what follows is left
        // open.
        EXPECT_EQ(0u, listener.heard[1].find("BasicDirectoryCompositeIOD.DirectoryInformationEntity."
                                             "DirectoryInformationModule.DirectoryRecordSequenceElement."
                                             "DirectoryRecordSequenceItem.DirectoryRecordSequenceElement."
                                             "BlendingSequenceElement"));
        // The target lives on after this turn while the listener does not, so it is taken off
        // before its scope ends.
        target->removeListener(listener);
    }

    // A module copied or assigned on its own holds its record sequence as the sequence's parent.
    DirectoryInformationModule module;
    // This module has no entity above it. The links inside a module must be right without help
    // from an owner that would set them.
    module.getDirectoryRecordSequenceElement().addItem(new DirectoryRecordSequenceItem);
    DirectoryInformationModule copy(module);
    DirectoryInformationModule assignedModule;
    assignedModule = module;
    for (DirectoryInformationModule* target : {&copy, &assignedModule}) {
        // If the copy had taken over the source's handler pointer, the sequence would name the
        // source module and its changes would be reported there.
        EXPECT_EQ(target, target->getDirectoryRecordSequenceElement().getPSChangeHandler());
        PathListener listener;
        target->addListener(listener, RWCString());
        target->getDirectoryRecordSequenceElement().at(0)->setModalityElement("MG");
        // With no owner above the module, the path starts at the module's own class name.
        EXPECT_EQ(std::vector<std::string>{"DirectoryInformationModule.DirectoryRecordSequenceElement."
                                           "DirectoryRecordSequenceItem.ModalityElement"},
                  listener.heard);
        target->removeListener(listener);
    }
}

// Two items that look alike are told apart: one without attributes, and one with an empty
// Referenced Series Sequence. The second counts as holding something because an attribute is
// present in it.
TEST_F(DirectoryContainerTest, BlendingItemsWithoutAttributesAreSkippedAndEmptySeriesKept) {
    auto* item = new DICOMDataObject;
    PutSequence(*item, 0x0008, 0x1115, {});
    DICOMDataObject source;
    PutText(source, 0x0004, 0x1430, "PRESENTATION");
    // The empty item comes first, so skipping it on saving moves the other to index 0 of the
    // output.
    PutSequence(source, 0x0070, 0x0402, {new DICOMDataObject, item});
    std::unique_ptr<DirectoryRecordSequenceItem> record(DirectoryRecordSequenceItem::create(source));
    const BlendingSequence& blending = record->getBlendingSequenceElement();
    ASSERT_EQ(2u, blending.length());
    EXPECT_EQ(1, blending.at(0)->isEmpty());
    EXPECT_EQ(
        "itsStudyInstanceUIDElement = <not present>\nitsReferencedSeriesSequenceElement = <not present>",
        Str(blending.at(0)->toString(0)));
    // An empty Referenced Series Sequence is present: the item holds something.
    EXPECT_EQ(0, blending.at(1)->isEmpty());
    EXPECT_EQ(1, blending.at(1)->isReferencedSeriesSequenceElementPresent());
    EXPECT_EQ(0u, blending.at(1)->getReferencedSeriesSequenceElement().length());

    // Written back: the empty item is skipped, the present empty sequence kept, also by a copy and an
    // assignment.
    DirectoryRecordSequenceItem copy(*record);
    DirectoryRecordSequenceItem assigned;
    assigned = *record;
    // The record as read, its copy and its assigned twin must write the same. If one of them lost
    // the presence flag of the empty sequence, both blending items would be skipped and the
    // sequence saved as SQ#0.
    for (const DirectoryRecordSequenceItem* written : {record.get(), &copy, &assigned}) {
        DICOMDataObject target;
        written->save(target);
        // Two items were read and one is written. "PRESENTATION" has 12 letters and needs no pad
        // byte.
        EXPECT_EQ((std::vector<std::string>{"(0004,1430) 12", "(0070,0402) SQ#1"}), TagsAndLengths(target));
        std::vector<const DICOMDataObject*> items = ItemsOf(target, 0x0070, 0x0402);
        ASSERT_EQ(1u, items.size());
        EXPECT_EQ((std::vector<std::string>{"(0008,1115) SQ#0"}), TagsAndLengths(*items[0]));
    }

    // The series a blending item references are indexed by their images.
    auto* image = new DICOMDataObject;
    // Built from the inside out, since each PutSequence takes over finished items: the image goes
    // into its series, the series into the blending item.
    PutText(*image, 0x0008, 0x1155, "1.2.3.4");
    auto* series = new DICOMDataObject;
    PutText(*series, 0x0020, 0x000E, "1.2.3");
    PutSequence(*series, 0x0008, 0x1140, {image});
    DICOMDataObject referencing;
    PutText(referencing, 0x0020, 0x000D, "1.2");
    PutSequence(referencing, 0x0008, 0x1115, {series});
    std::unique_ptr<BlendingSequenceItem> indexed(BlendingSequenceItem::create(referencing));
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> found;
    // The lookup goes by the UID of an image and gives the series that references it. No call
    // between create() and this one prepares it, so reading the sequence is enough to make it
    // usable.
    indexed->getReferencedSeriesSequenceElement().getItems(found, "1.2.3.4", 1);
    ASSERT_EQ(1u, found.entries());
    // The pointer found leads to the series item that holds the image, as its own series UID
    // shows.
    EXPECT_EQ("1.2.3", Str(found[0]->getSeriesInstanceUIDElement()));
    DICOMDataObject written;
    indexed->save(written);
    EXPECT_EQ("", Difference(referencing, written, true, false));
}

// Input of the wrong kind costs only the attribute concerned: its neighbours are read and what was
// read can be saved again.
TEST_F(DirectoryContainerTest, OddInputIsReadAsAbsentWithoutHarm) {
    // A record sequence that is no sequence: present and empty.
    DICOMDataObject text;
    PutText(text, 0x0004, 0x1220, "NOT A SEQUENCE");
    std::unique_ptr<DirectoryInformationModule> module(DirectoryInformationModule::create(text));
    // Presence follows from the element being there, whatever its type, while the items can come
    // only from a real sequence. That is why the module is not empty although it has no record.
    EXPECT_EQ(1, module->isDirectoryRecordSequenceElementPresent());
    EXPECT_EQ(0u, module->getDirectoryRecordSequenceElement().length());
    EXPECT_EQ(0, module->isEmpty());
    EXPECT_EQ("itsDirectoryRecordSequenceElement = \n{\n}",
              containers::Entry(Str(module->toString(0)), "itsDirectoryRecordSequenceElement"));
    DICOMDataObject target;
    module->save(target);
    // The text is not carried over; a proper sequence without items is written under the tag.
    EXPECT_EQ((std::vector<std::string>{"(0004,1220) SQ#0"}), TagsAndLengths(target));

    // A record whose icon holds encapsulated pixel data (undefined length): the pixel data is absent, the
    // rest of the icon is kept.
    auto* icon = new DICOMDataObject;
    // The bytes 40 00 are 64, low byte first. The size is given because the value contains a zero
    // byte.
    PutRaw(*icon, 0x0028, 0x0010, std::string("\x40\0", 2), "US");
    // The element is made by hand to get an undefined length, which PutRaw can't give.
    auto* pixels = new VR(0x7FE0, 0x0010, icon->GetEndian());
    pixels->SetLength(VR::UndefinedLength);
    pixels->SetTypeCode(VR::MakeTypeCode('O', 'B'));
    icon->ReplaceVR(pixels);
    auto* record = new DICOMDataObject;
    PutText(*record, 0x0004, 0x1430, "IMAGE");
    PutSequence(*record, 0x0088, 0x0200, {icon});
    DICOMDataObject directory;
    PutSequence(directory, 0x0004, 0x1220, {record});
    std::unique_ptr<BasicDirectoryCompositeIOD> made(BasicDirectoryCompositeIOD::create(directory));
    // The record is reached through the whole directory, so the odd icon is read by the same path
    // as in a real DICOMDIR: sequence, record, icon sequence, item.
    const DirectoryRecordSequenceItem* read = Records(*made).at(0);
    ASSERT_EQ(1u, read->getIconImageSequenceElement().length());
    const IconImageSequenceItem* iconRead = read->getIconImageSequenceElement().at(0);
    EXPECT_EQ(0, iconRead->isPixelDataElementPresent());
    // Each attribute of the icon is judged on its own, so the rows are kept beside the pixel data
    // that is absent.
    EXPECT_EQ(64, iconRead->getRowsElement());
    DICOMDataObject written;
    made->save(written);
    std::vector<const DICOMDataObject*> records = ItemsOf(written, 0x0004, 0x1220);
    ASSERT_EQ(1u, records.size());
    std::vector<const DICOMDataObject*> icons = ItemsOf(*records[0], 0x0088, 0x0200);
    ASSERT_EQ(1u, icons.size());
    // The icon is written with its rows alone. It still holds an attribute, so neither it nor the
    // record around it is skipped as empty.
    EXPECT_EQ((std::vector<std::string>{"(0028,0010) 2"}), TagsAndLengths(*icons[0]));
}

// Saving writes straight into the target and takes nothing back when it fails. After the exception
// the target holds the elements written before the wrong one, and a caller must not use it as a
// complete directory.
TEST_F(DirectoryContainerTest, AWronglyTypedTagStopsTheSaveKeepingWhatWasWritten) {
    auto* record = new DirectoryRecordSequenceItem;
    record->setDirectoryRecordTypeElement("PATIENT");
    record->setPatientIDElement("7");
    std::unique_ptr<BasicDirectoryCompositeIOD> directory = Directory({record});
    directory->getDirectoryInformationEntity()
        ->getDirectoryInformationModule()
        ->setRootDirectoryFirstRecordElement(396);

    // Each data set types new elements by its own dictionary; a record's item data sets are made with the
    // default one, so a record saved directly shows a wrong type of its own keys.
    struct Case {
        const char* name;
        const char* dictionary;
        std::function<void(DICOMDataObject&)> save;
        std::vector<std::string> kept;
    };
    // Elements are written in a fixed order, which gives what is kept. In the first row the
    // File-set ID comes before the root link, so its 8 bytes stay and the record sequence is never
    // reached. In the second the record type, PATIENT padded to 8 bytes, comes before the patient
    // ID.
    const Case cases[] = {
        {"a root link typed as text",
         "0004,1200,LO,\"Root\",Root,1,1\n",
         [&](DICOMDataObject& d) { directory->save(d); },
         {"(0004,1130) 8"}},
        {"a record key typed as a number",
         "0010,0020,US,\"Patient ID\",PatientID,1,1\n",
         [&](DICOMDataObject& d) { record->save(d); },
         {"(0004,1430) 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject target;
        MDataDictionary dictionary;
        // Must come before the save, because an element gets its type from the dictionary at the
        // moment it is made.
        UseDictionary(target, dictionary, c.dictionary);
        // An exception of another type fails here as well, so the cause is known to be the type
        // and not something else in the save.
        EXPECT_THROW(c.save(target), VRTypingError);
        EXPECT_EQ(c.kept, TagsAndLengths(target));
    }
}

// The beginning and the end of the printed text are compared word for word and the record's lines
// between them are counted, so the long list of attributes needn't be spelled out.
TEST_F(DirectoryContainerTest, ADirectoryPrintsItsEntitiesModulesAndRecords) {
    auto* record = new DirectoryRecordSequenceItem;
    record->setDirectoryRecordTypeElement("IMAGE");
    record->setInstanceNumberElement(3);
    std::unique_ptr<BasicDirectoryCompositeIOD> directory = Directory({record});
    // Larger than 2147483647 on purpose: printed as a signed 32-bit number it would come out as
    // -294967296.
    directory->getDirectoryInformationEntity()
        ->getDirectoryInformationModule()
        ->setRootDirectoryFirstRecordElement(4000000000u);
    const std::string printed = Str(directory->toString(0));
    // Each level indents by two more blanks: the modules by 2, their attributes by 4, "Item 0:" by
    // 6 and the record's attributes by 8. The record's links and its type come first, in the order
    // of their tags.
    const std::string head = "itsFileInformationEntity =\n"
                             "{\n"
                             "  itsFileMetaInformationModule = <empty>\n"
                             "}\n"
                             "itsDirectoryInformationEntity =\n"
                             "{\n"
                             "  itsFileSetIdentificationModule =\n"
                             "  {\n"
                             "    itsFileSetIDElement = \"DICOMDIR\"\n"
                             "    itsFileSetDescriptorFileIDElement = <not present>\n"
                             "    itsFileSetCharacterSetElement = <not present>\n"
                             "  }\n"
                             "  itsDirectoryInformationModule =\n"
                             "  {\n"
                             "    itsRootDirectoryFirstRecordElement = 4000000000\n"
                             "    itsRootDirectoryLastRecordElement = <not present>\n"
                             "    itsFileSetConsistencyFlagElement = 0\n"
                             "    itsDirectoryRecordSequenceElement = \n"
                             "    {\n"
                             "      Item 0:\n"
                             "      {\n"
                             "        itsNextDirectoryRecordOffsetElement = <not present>\n"
                             "        itsRecordInUseFlagElement = <not present>\n"
                             "        itsLowerLevelDirectoryOffsetElement = <not present>\n"
                             "        itsDirectoryRecordTypeElement = \"IMAGE\"\n";
    EXPECT_EQ(head, printed.substr(0, head.size()));
    const std::string tail = "        itsSpecificCharacterSetElement = <not present>\n"
                             "      }\n"
                             "    }\n"
                             "  }\n"
                             "}";
    // Without this check a shorter text would make the subtraction below wrap around, and substr()
    // would throw instead of failing the comparison.
    ASSERT_GT(printed.size(), tail.size());
    EXPECT_EQ(tail, printed.substr(printed.size() - tail.size()));
    // One line per attribute of the record, 77, each at the record's depth.
    size_t lines = 0;
    // The search text is a line feed, exactly eight blanks and "its". Lines of the modules have
    // fewer blanks and anything nested deeper has more, so neither is counted. The search goes on
    // one character after each hit.
    for (size_t at = printed.find("\n        its"); at != std::string::npos;
         at = printed.find("\n        its", at + 1))
        ++lines;
    EXPECT_EQ(77u, lines);
    // A sample from the part between head and tail, which is otherwise only counted: a number set
    // on the record prints its value without quotes.
    EXPECT_NE(std::string::npos, printed.find("\n        itsInstanceNumberElement = 3\n"));
}

} // namespace
