/*
 * Tests private data dictionaries from file to element: loading them, keeping them in a catalog,
 * and the view that ties an object's creator registrations to them. A registration binds a creator
 * ID to a block of a private group. The view takes a data element's block from the high byte of
 * its element number, asks which creator holds it, and looks up the low byte in that creator's
 * dictionary. Fixture tests start with a fresh catalog and view, while the test of the default
 * catalog works on one shared by the whole process and so removes its entries before and after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MPrivateDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"
#include "tagcore/foundation/TCRuntimeException.h"

namespace {

// QN_SOURCE_DIR has to expand to a string literal, because it is joined to the rest of the path by
// literal concatenation.
const char* const kQuorin = QN_SOURCE_DIR "/data/QUORIN0.dct";
const unsigned short kLO = VR::MakeTypeCode('L', 'O');
const unsigned short kUN = VR::MakeTypeCode('U', 'N');
const unsigned short kPN = VR::MakeTypeCode('P', 'N');
const unsigned short kUT = VR::MakeTypeCode('U', 'T');
const unsigned short kUS = VR::MakeTypeCode('U', 'S');

// The stream is a temporary, destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned and a dictionary can open it. Binary mode keeps the line
// ends as given. A failed write is not reported here; it shows up only when the file is loaded.
std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = std::string(QN_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The caller owns the new element, so each use puts it straight into a unique_ptr.
VR* Creator(unsigned short group, unsigned short element, const char* text) {
    return new VR(group, element, text, 0);
}

// A standard dictionary of two entries, the shipped QUORIN0 dictionary in a catalog of its own, and an
// object's view over both.
class PrivateDictionaries : public ::testing::Test {
protected:
    // The view is built while both dictionaries are still empty, and is expected to find what the
    // body loads afterwards. It therefore has to consult them at each lookup and not keep a
    // snapshot.
    PrivateDictionaries() : standard(2753), view(standard, catalog) {
        // Each line gives group, element, type, quoted name and keyword, then two more fields.
        // Lookups by name use the keyword, as in PatientName, not the quoted text.
        std::istringstream in("0010,0010,PN,\"Patient's Name\",PatientName,1,1\n"
                              "0028,0010,US,\"Rows\",Rows,1,1\n");
        standard.Load(in);
        catalog.Add(new MPrivateDataDictionary(kQuorin));
    }
    // The declaration order matters: members are constructed from top to bottom and destroyed in
    // reverse, so the view comes after the two objects it is built on and goes before them.
    MDataDictionary standard;
    PrivateDataDictionaryCatalog catalog;
    InstanceSpecificDataDictionary view;
};

TEST_F(PrivateDictionaries, ShippedQuorinDictionaryLoads) {
    const MPrivateDataDictionary* quorin = catalog.Find("QUORIN0");
    ASSERT_NE(quorin, nullptr);
    EXPECT_EQ(quorin->GetPrivateCreatorID(), "QUORIN0");
    EXPECT_EQ(quorin->GetPrivateBlockGroup(), 0x0023);
    // Offsets are the low byte of the element number only; the block a creator gets differs from
    // object to object, so a dictionary cannot know the high byte.
    const struct {
        unsigned short offset;
        const char* keyword;
        unsigned short code;
    } expected[] = {{0x01, "QUORINDemoFileVersion", kUS},  {0x02, "OrigSOPInstUID", VR::MakeTypeCode('U', 'I')},
                    {0x03, "ReconstImageFlag", kUS},       {0x40, "QUORINMammoEdges", kUS},
                    {0x51, "QUORINViewerLayoutInfo", kUT}, {0x46, "QUORINSharpenType", kLO}};
    for (const auto& e : expected) {
        const MDDEntry* entry = quorin->Find(e.offset);
        // The assertion ends the test on a null entry, which the next lines would otherwise
        // dereference.
        ASSERT_NE(entry, nullptr) << e.keyword;
        EXPECT_EQ(entry->Name(), e.keyword);
        EXPECT_EQ(entry->GetTypeAsUshort(), e.code) << e.keyword;
        // An element of any block finds the entry through its low byte.
        EXPECT_EQ(quorin->Find(MAttributeTag(0x0023, static_cast<unsigned short>(0x1100 | e.offset))), entry);
        EXPECT_EQ(quorin->Find(RWCString(e.keyword)), entry);
    }
    // Offset 51 exists in the dictionary, but only for group 0023; the full tag lookup compares
    // the group too, so 0025 finds nothing.
    EXPECT_EQ(quorin->Find(MAttributeTag(0x0025, 0x1051)), nullptr);
}

TEST_F(PrivateDictionaries, CatalogTakesEachCreatorOnce) {
    // Add returns 0 for a creator ID the catalog already holds, and the first dictionary stays in
    // place.
    EXPECT_EQ(catalog.Add(new MPrivateDataDictionary(kQuorin)), 0);
    // Without a PrivateCreator line the dictionary has no ID to be filed under, so it is refused
    // and the count stays at 1.
    std::istringstream noHeader("0029,0010,LO,\"x\",NoCreator,1,1\n");
    EXPECT_EQ(catalog.Add(new MPrivateDataDictionary(noHeader)), 0);
    EXPECT_EQ(catalog.Entries(), 1u);

    // The blanks around the equals sign and the two at the end of the line are not part of the ID,
    // which is looked up below as "ACME 1.1".
    std::istringstream other("PrivateCreator = ACME 1.1  \n0029,0010,LO,\"x\",AcmeThing,1,1\n");
    EXPECT_EQ(catalog.Add(new MPrivateDataDictionary(other)), 1);
    EXPECT_EQ(catalog.Contains("ACME 1.1"), 1);
    // Remove hands the dictionary over to the caller, who must delete it; a second Remove of the
    // same ID gives null. RemoveAndDestroy leaves nothing to take over.
    std::unique_ptr<MPrivateDataDictionary> taken(catalog.Remove("ACME 1.1"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(catalog.Contains("ACME 1.1"), 0);
    EXPECT_EQ(catalog.Remove("ACME 1.1"), nullptr);
    catalog.RemoveAndDestroy("QUORIN0");
    EXPECT_EQ(catalog.Entries(), 0u);
}

TEST(PrivateDataDictionaryCatalog, DefaultCatalogFromAListOfFiles) {
    PrivateDataDictionaryCatalog& catalog = PrivateDataDictionaryCatalog::GetDefaultPrivateDataDictionaryCatalog();
    // The default catalog outlives a single test, so entries left by earlier code in the process
    // would make the first AddToDefaultCatalog below refuse its files.
    catalog.RemoveAndDestroy("QUORIN0");
    catalog.RemoveAndDestroy("LIST TEST");
    std::string second = WriteFile("list_test.dct", "PrivateCreator=LIST TEST\n0031,0001,US,\"\",ListThing,1,1\n");
    std::string unused = WriteFile("list_unused.dct", "PrivateCreator=LIST UNUSED\n0031,0001,US,\"\",Unused,1,1\n");

    RWTValOrderedVector<RWCString> files;
    files.append(kQuorin);
    files.append(second.c_str());
    EXPECT_EQ(PrivateDataDictionaryCatalog::AddToDefaultCatalog(files), 1);
    EXPECT_EQ(catalog.Contains("QUORIN0"), 1);
    EXPECT_EQ(catalog.Contains("LIST TEST"), 1);

    // A second time the first file is refused and the rest of the list is not loaded.
    files.append(unused.c_str());
    EXPECT_EQ(PrivateDataDictionaryCatalog::AddToDefaultCatalog(files), 0);
    EXPECT_EQ(catalog.Contains("LIST UNUSED"), 0);

    // A file that cannot be read throws, unlike a duplicate creator, which only makes the call
    // return 0.
    RWTValOrderedVector<RWCString> missing;
    std::string path = std::string(QN_BINARY_DIR) + "/no_such.dct";
    missing.append(path.c_str());
    try {
        PrivateDataDictionaryCatalog::AddToDefaultCatalog(missing);
        FAIL();
    } catch (const InvalidEntryDescriptionException& e) {
        // The whole text is compared: the quoted path, the prefix of the catalog function, then
        // the message of the load itself, which names the path again. A change of wording in
        // either place has to be followed here.
        EXPECT_EQ(std::string(e.why()),
                  "\"" + path + "\"PrivateDataDictionaryCatalog::AddToDefaultCatalog(FileList): Error:MDataDictionary(\"" +
                      path + "\")::Load(): stream read failed failed");
    }

    std::string bad = WriteFile("list_bad.dct", "PrivateCreator=BAD\n0031,0001,US,\"\",One,1,1\n0033,0002,US,\"\",Two,1,1\n");
    RWTValOrderedVector<RWCString> badList;
    badList.append(bad.c_str());
    try {
        PrivateDataDictionaryCatalog::AddToDefaultCatalog(badList);
        FAIL();
    } catch (const InvalidEntryDescriptionException& e) {
        EXPECT_EQ(std::string(e.why()), "\"" + bad +
                                            "\"PrivateDataDictionaryCatalog::AddToDefaultCatalog(FileList): Error:"
                                            "Attempt to change private block group code at line 3: 0033,0002,US,\"\",Two,1,1");
    }
    catalog.RemoveAndDestroy("QUORIN0");
    catalog.RemoveAndDestroy("LIST TEST");
    for (const std::string& p : {second, unused, bad})
        std::remove(p.c_str());
}

TEST(InstanceSpecificDataDictionary, StaticTests) {
    // Being odd is necessary but not sufficient: 0001, 0007 and FFFF are odd and still refused,
    // while 0009 and FFFD pass.
    const struct {
        unsigned short group;
        int valid;
    } groups[] = {{0x0007, 0}, {0x0009, 1}, {0x0010, 0}, {0x0011, 1}, {0xFFFF, 0}, {0xFFFD, 1}, {0x0001, 0}};
    for (const auto& g : groups)
        EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateGroup(g.group), g.valid) << std::hex << g.group;

    // Creator elements run from 0010 to 00FF, tested at both ends and one step outside each.
    // Groups 1021 and 0123 are odd but refused even with element 0010.
    const struct {
        unsigned short group, element;
        int valid;
    } creators[] = {{0x0029, 0x0010, 1}, {0x0029, 0x00FF, 1}, {0x0029, 0x000F, 0}, {0x0029, 0x0100, 0},
                    {0x1021, 0x0010, 0}, {0x0123, 0x0010, 0}, {0x0028, 0x0010, 0}};
    for (const auto& c : creators)
        EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(MAttributeTag(c.group, c.element)),
                  c.valid)
            << std::hex << c.group << "," << c.element;

    // An ID may have at most 64 characters. Control characters such as the tab, bytes above 7F and
    // an empty ID are refused as well.
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorIdentifier(RWCString(std::string(64, 'A'))), 1);
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorIdentifier(RWCString(std::string(65, 'A'))), 0);
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorIdentifier("AB\tC"), 0);
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorIdentifier("AB\xC3\xA9"), 0);
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorIdentifier(""), 0);
    // The lowest block is 10, so the lowest data element is 10 followed by offset 00, that is
    // 1000.
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateElementCode(0x0FFF), 0);
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateElementCode(0x1000), 1);

    // The element overload judges the value as well as the tag: outer blanks are accepted, but an
    // element without a value or with a control character in it is not.
    std::unique_ptr<VR> padded(Creator(0x0029, 0x0010, "  ACME  "));
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*padded), 1);
    std::unique_ptr<VR> empty(new VR(0x0029, 0x0010));
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*empty), 0);
    // The hex escape stops at M, which is no hex digit, so the value is the five characters A, C,
    // 01, M, E.
    std::unique_ptr<VR> control(Creator(0x0029, 0x0010, "AC\x01ME"));
    EXPECT_EQ(InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*control), 0);
}

TEST_F(PrivateDictionaries, Registrations) {
    MAttributeTag block10(0x0029, 0x0010), block11(0x0029, 0x0011);
    // Registration trims the outer blanks of the ID, which is why the next call counts as the same
    // registration and succeeds.
    EXPECT_EQ(view.RegisterPrivateCreator("  ACME  ", block10), 1);
    EXPECT_EQ(view.RegisterPrivateCreator("ACME", block10), 1);  // the same again
    EXPECT_EQ(view.RegisterPrivateCreator("ACME", block11), 0);  // one block per group
    EXPECT_EQ(view.RegisterPrivateCreator("OTHER", block10), 0); // one creator per block
    EXPECT_EQ(view.RegisterPrivateCreator(RWCString(std::string(65, 'A')), block11), 0);
    EXPECT_EQ(view.RegisterPrivateCreator("OK", MAttributeTag(0x1021, 0x0010)), 0);
    ASSERT_NE(view.FindPrivateAllocation("ACME", 0x0029), nullptr);
    EXPECT_EQ(*view.FindPrivateAllocation("ACME", 0x0029), block10);
    EXPECT_EQ(view.FindPrivateAllocation(" ACME", 0x0029), nullptr); // no trimming here
    EXPECT_EQ(view.ContainsCreatorAllocation("ACME", 0x0031), 0);

    // The high byte of 1005 is 10, which leads to creator element 0010 and so to ACME.
    std::unique_ptr<VR> data(new VR(0x0029, 0x1005));
    const PrivateAllocation* allocation = view.FindPrivateAllocation(*data);
    ASSERT_NE(allocation, nullptr);
    EXPECT_EQ(allocation->GetCreatorID(), "ACME");
    EXPECT_EQ(allocation->GetGroup(), 0x0029);

    // Here both parts of the registration come from the element: the creator from its trimmed
    // value, the block from its tag, 0031,0012.
    std::unique_ptr<VR> element(Creator(0x0031, 0x0012, " QUORIN0 "));
    EXPECT_EQ(view.RegisterPrivateCreator(*element), 1);
    EXPECT_NE(view.FindPrivateAllocation("QUORIN0", 0x0031), nullptr);

    // A copy keeps its registrations after the original is gone.
    std::unique_ptr<InstanceSpecificDataDictionary> original(new InstanceSpecificDataDictionary(view));
    InstanceSpecificDataDictionary copy(*original);
    original.reset();
    EXPECT_EQ(*copy.FindPrivateAllocation("ACME", 0x0029), block10);
    // Clearing the view must not reach the copy, so the two cannot share their list of
    // registrations.
    view.ClearPrivateCreators();
    EXPECT_EQ(view.FindPrivateAllocation("ACME", 0x0029), nullptr);
    EXPECT_NE(copy.FindPrivateAllocation("ACME", 0x0029), nullptr);
}

TEST_F(PrivateDictionaries, BlockAllocation) {
    // The tag is both input and output: its element says where the search starts, and receives the
    // block found. A start below the range, such as 0005, is raised to 0010.
    MAttributeTag tag(0x0029, 0x0005);
    EXPECT_EQ(view.GetPrivateAllocation("FIRST", tag), 1);
    EXPECT_EQ(tag.GetElement(), 0x0010);
    MAttributeTag again(0x0029, 0x0040);
    EXPECT_EQ(view.GetPrivateAllocation(" FIRST ", again), 1); // already holds 0010
    EXPECT_EQ(again.GetElement(), 0x0010);
    // The search goes upwards from the requested element, so SECOND gets 0040 although 0011 is
    // free.
    MAttributeTag from(0x0029, 0x0040);
    EXPECT_EQ(view.GetPrivateAllocation("SECOND", from), 1);
    EXPECT_EQ(from.GetElement(), 0x0040);
    MAttributeTag even(0x0028, 0x0010);
    EXPECT_EQ(view.GetPrivateAllocation("THIRD", even), 0);
    MAttributeTag tooHigh(0x0029, 0x0100);
    EXPECT_EQ(view.GetPrivateAllocation("THIRD", tooHigh), 0);
    MAttributeTag excluded(0x1021, 0x0010);
    EXPECT_EQ(view.GetPrivateAllocation("THIRD", excluded), 0);

    // Fill every block of the group; a new creator finds none.
    for (unsigned i = 0; i < 240; ++i) {
        // Blocks 0010 to 00FF are 240, two of them held by FIRST and SECOND. C0 to C237 take the
        // other 238 and the last two calls find none, so the result is not checked.
        MAttributeTag t(0x0029, 0x0010);
        view.GetPrivateAllocation(RWCString(("C" + std::to_string(i)).c_str()), t);
    }
    MAttributeTag full(0x0029, 0x0010);
    EXPECT_EQ(view.GetPrivateAllocation("LATE", full), 0);
    // A failed search leaves the tag at the last block tried, so the element means nothing unless
    // the call returned 1.
    EXPECT_EQ(full.GetElement(), 0x00FF);

    VR element(0x0029, 0x1234);
    try {
        view.AssignVRToPrivateBlock(element, " LATE");
        FAIL();
    } catch (const TCRuntimeException& e) {
        // The group appears in decimal, 0029 being 41, and the ID as the caller passed it, with
        // its leading blank.
        EXPECT_STREQ(e.why(), "Unable to allocate private block in group (41) for private creator ID \" LATE\": no more "
                              "available blocks in that group");
    }
    // The exception is thrown before the element is changed.
    EXPECT_EQ(element.GetElement(), 0x1234);
    try {
        view.AssignVRToPrivateBlock(element, " BAD\tID ");
        FAIL();
    } catch (const TCRuntimeException& e) {
        // This message shows the ID trimmed, and comes although the group is full: the ID is
        // checked before a block is sought.
        EXPECT_STREQ(e.why(), "The private creator ID \"BAD\tID\" is invalid");
    }
}

TEST_F(PrivateDictionaries, AssignToBlock) {
    MAttributeTag held(0x0029, 0x0011);
    ASSERT_EQ(view.RegisterPrivateCreator("HOLDER", held), 1);
    VR element(0x0029, 0x1234);
    // The result tells whether a new block was allocated, not whether the call worked: HOLDER
    // already has 0011, so it is 0. Only the high byte changes, turning 1234 into 1134.
    EXPECT_EQ(view.AssignVRToPrivateBlock(element, "HOLDER"), 0);
    EXPECT_EQ(element.GetElement(), 0x1134);

    VR fresh(0x0029, 0x1234);
    // A new creator gets the first free block from 0010 on, whatever block the element had: 1234
    // becomes 1034, not 1234. The result 1 tells the caller that a new block was taken.
    EXPECT_EQ(view.AssignVRToPrivateBlock(fresh, "NEWCOMER"), 1);
    EXPECT_EQ(fresh.GetElement(), 0x1034);

    // A creator element is moved to the block's own creator element, 0011, instead of getting a
    // new high byte.
    std::unique_ptr<VR> creator(Creator(0x0029, 0x0077, "HOLDER"));
    EXPECT_EQ(view.AssignVRToPrivateBlock(*creator, "HOLDER"), 0);
    EXPECT_EQ(creator->GetElement(), 0x0011);

    // An element of an even group belongs to no block, so it is left as it is. The local name
    // hides the fixture's dictionary.
    VR standard(0x0028, 0x1234);
    EXPECT_EQ(view.AssignVRToPrivateBlock(standard, "HOLDER"), 0);
    EXPECT_EQ(standard.GetElement(), 0x1234);
}

TEST_F(PrivateDictionaries, TypeVROutcomes) {
    // QUORIN0 holds a block in two groups, but its dictionary covers only 0023; NODICT holds a
    // block without having a dictionary yet.
    ASSERT_EQ(view.RegisterPrivateCreator("QUORIN0", MAttributeTag(0x0023, 0x0012)), 1);
    ASSERT_EQ(view.RegisterPrivateCreator("QUORIN0", MAttributeTag(0x0031, 0x0010)), 1);
    ASSERT_EQ(view.RegisterPrivateCreator("NODICT", MAttributeTag(0x0023, 0x0013)), 1);
    // The code is the type the element must have after the call, and the result is 1 only when a
    // type was found; otherwise the element ends up as UN. For example, 1251 splits into block 12,
    // held by QUORIN0, and offset 51, which is UT.
    const struct {
        unsigned short group, element;
        const char* value;
        unsigned short code;
        int result;
    } cases[] = {
        {0x0010, 0x0010, nullptr, kPN, 1},       // standard tag the dictionary knows
        {0x0010, 0x0020, nullptr, kUN, 0},       // standard tag it does not know
        {0x0023, 0x0012, "QUORIN0", kLO, 1},     // creator element with a value
        {0x0023, 0x0012, nullptr, kUN, 0},       // creator element without a value
        {0x0023, 0x1251, nullptr, kUT, 1},       // data element of the creator's block
        {0x0023, 0x1351, nullptr, kUN, 0},       // block of a creator without a dictionary
        {0x0023, 0x1451, nullptr, kUN, 0},       // block nobody holds
        {0x0031, 0x1051, nullptr, kUN, 0},       // the creator's dictionary is written for group 0023
        {0x1021, 0x0010, "QUORIN0", kUN, 0},     // excluded group: never a creator element
        {0x0123, 0x0050, nullptr, kUN, 0},
        {0x0023, 0x0000, nullptr, kUN, 0},       // private group length
    };
    for (const auto& c : cases) {
        std::unique_ptr<VR> element(c.value ? Creator(c.group, c.element, c.value) : new VR(c.group, c.element));
        EXPECT_EQ(view.TypeVR(*element), c.result) << std::hex << c.group << "," << c.element;
        EXPECT_EQ(element->GetTypeCode(), c.code) << std::hex << c.group << "," << c.element;
    }

    // Once the catalog has a dictionary for the creator, its elements are typed.
    std::istringstream in("PrivateCreator = NODICT\n0023,0051,SH,\"x\",NoDictThing,1,1\n");
    catalog.Add(new MPrivateDataDictionary(in));
    // The same tag was UN in the table above. Block 13 still leads to NODICT, whose new dictionary
    // gives SH for offset 51, without a new registration.
    VR later(0x0023, 0x1351);
    EXPECT_EQ(view.TypeVR(later), 1);
    EXPECT_EQ(later.GetTypeCode(), VR::MakeTypeCode('S', 'H'));

    // The entry carries the tag as written in the dictionary file, 0023,0051, not that of an
    // element in the block registered for the creator.
    EXPECT_EQ(view.Find("NoDictThing", "NODICT")->GetTag(), MAttributeTag(0x0023, 0x0051).GetTag());
    EXPECT_EQ(view.Find("PatientName", "")->GetTag(), MAttributeTag(0x0010, 0x0010).GetTag());
    EXPECT_EQ(view.Find("PatientName", "UNKNOWN"), nullptr);
    // The group comes from the dictionary, not from the registrations, which for QUORIN0 include
    // 0031 as well. An unknown creator gives 0.
    EXPECT_EQ(view.GetPrivateBlockGroup("QUORIN0"), 0x0023);
    EXPECT_EQ(view.GetPrivateBlockGroup("UNKNOWN"), 0);

    // With a view the text is the keyword if an entry is found; otherwise, and without a view, it
    // is the group and element in hex.
    EXPECT_EQ(MAttributeTag(0x0010, 0x0010).AsString(view), "PatientName");
    EXPECT_EQ(MAttributeTag(0x0023, 0x1251).AsString(view), "QUORINViewerLayoutInfo");
    EXPECT_EQ(MAttributeTag(0x0023, 0x1451).AsString(view), "0023, 1451");
    EXPECT_EQ(MAttributeTag(0x0023, 0x1251).AsString(), "0023, 1251");
}

TEST_F(PrivateDictionaries, CreatorElementForANewBlock) {
    // Occupying 0010 first forces the new creator element to the next free block, 0011.
    ASSERT_EQ(view.RegisterPrivateCreator("SOMEONE", MAttributeTag(0x0023, 0x0010)), 1);
    std::unique_ptr<VR> element(view.CreatePrivateCreatorAllocationAttribute("QUORIN0", TCEndian::LittleEndian));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetGroup(), 0x0023);
    EXPECT_EQ(element->GetElement(), 0x0011);
    EXPECT_EQ(element->GetTypeCode(), kLO);
    // QUORIN0 has seven characters and is padded with a blank to an even length. The length is
    // asserted first because the next line reads eight bytes.
    ASSERT_EQ(element->GetLength(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(element->GetData()), 8), "QUORIN0 ");
    // The first call also registered the block, so asking again gives 0011 once more and does not
    // use up 0012.
    std::unique_ptr<VR> again(view.CreatePrivateCreatorAllocationAttribute("QUORIN0", TCEndian::LittleEndian));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetElement(), 0x0011);
    // The group of the new element comes from the creator's dictionary; without one there is no
    // group to allocate in, and the result is null.
    EXPECT_EQ(view.CreatePrivateCreatorAllocationAttribute("UNKNOWN", TCEndian::LittleEndian), nullptr);
}

} // namespace
