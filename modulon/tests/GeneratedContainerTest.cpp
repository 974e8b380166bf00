// The generated containers as callers use them: printed forms, reports up the container tree,
// attributes written when absent, wrongly typed input and output, copies and assignments, and the
// information-entity layer (over a test-only entity of the clinical-trial modules).
#include <gtest/gtest.h>

#include "modulon/codes/CodingSchemeIdentificationSequence.h"
#include "modulon/codes/ConceptNameCodeSequence.h"
#include "modulon/codes/InstitutionCodeSequence.h"
#include "modulon/codes/OperatorIdentificationSequence.h"
#include "modulon/codes/ProcedureCodeSequence.h"
#include "modulon/codes/ReferringPhysicianIdentificationSequence.h"
#include "modulon/framework/PSChangeListener.h"
#include "modulon/patient/BreedRegistrationSequence.h"
#include "modulon/patient/ClinicalTrialSeriesModule.h"
#include "modulon/patient/ClinicalTrialStudyModule.h"
#include "modulon/patient/ClinicalTrialSubjectModule.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "modulon/tests/TrialInformationEntity.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/foundation/VRTypingError.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;
using containers::RecordingHandler;

namespace {

// The tests print, save or read containers whose tags and types come from the data dictionary, so
// the fixture loads it in the suite's setup. Googletest runs that once before the first test, and
// the tests share the result. A test that needs other types attaches its own dictionary to its own
// data set instead of changing the shared one.
class GeneratedContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Built from pointer and length, so a zero byte inside the text survives; a conversion from the
// pointer alone would stop there and hide the rest from a comparison.
std::string Str(const RWCString& text) { return std::string(text.data(), text.length()); }

// Writes down the elementUpdated reports a listener hears (the reports an item's and a module's
// own listeners receive).
class PathListener : public PSChangeListener {
public:
    // Keeps the path alone, so an entry without a space came from an item, module or entity, and
    // an entry with one came from a sequence. Other kinds of report leave no trace here: adding an
    // item to a sequence this listener watches does not appear in heard.
    void elementUpdated(const RWCString& path, const ReferencedImageSequence*) override { heard.push_back(Str(path)); }
    void sequenceItemUpdated(const RWCString& name, const SequenceBase*, const SequenceItem*, const RWCString& path,
                             const ReferencedImageSequence*) override {
        // The sequence's name comes first, then one space, then the path. The expected strings
        // below are built the same way, so a change of separator has to be made in both places.
        heard.push_back(Str(name) + " " + Str(path));
    }
    // Entries stand in order of arrival and are never merged, so comparing the whole vector checks
    // number, order and text of the reports at once. A test that reuses a listener clears this
    // first.
    std::vector<std::string> heard;
};

// The order is the order in which a code item prints its attributes, and the tests replace lines
// by index: 0 is the code value, 1 the designator, 3 the meaning, 9 the creator UID. Inserting or
// moving a line here shifts those indices in each test that uses them.
const char* const kAbsentCodeLines[] = {
    "itsCodeValueElement = <not present>",
    "itsCodingSchemeDesignatorElement = <not present>",
    "itsCodingSchemeVersionElement = <not present>",
    "itsCodeMeaningElement = <not present>",
    "itsContextIdentifierElement = <not present>",
    "itsMappingResourceElement = <not present>",
    "itsContextGroupVersionElement = <not present>",
    "itsContextGroupExtensionFlagElement = <not present>",
    "itsContextGroupLocalVersionElement = <not present>",
    "itsContextGroupExtensionCreatorUIDElement = <not present>",
};

// Puts the separator between lines only, with none before the first or after the last, which is
// how the containers print. Callers pass the indentation as part of the separator: "\n      "
// starts each following line six spaces in and leaves the first line unindented.
std::string Joined(const std::vector<std::string>& lines, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? separator : "") + lines[i];
    return out;
}

// Returns a fresh vector on each call, so a test can overwrite single lines for the values it sets
// without spoiling the table for the next test.
std::vector<std::string> AbsentCodeLines() { return std::vector<std::string>(std::begin(kAbsentCodeLines), std::end(kAbsentCodeLines)); }

TEST_F(GeneratedContainerTest, CodedEntryPrintsEveryAttributeEscaped) {
    ConceptNameCodeSequenceItem item;
    // A new item already prints all ten attributes, each as absent, and ends without a line break.
    EXPECT_EQ(Joined(AbsentCodeLines(), "\n"), Str(item.toString(0)));

    item.setCodeValueElement("T-04000");
    item.setCodingSchemeDesignatorElement("SRT");
    // Covers the three kinds of escape: quotes get a backslash, the line break becomes \n, and
    // other unprintable bytes become three octal digits. 0x1b is 27, or octal 033; 0xe9 is 233,
    // which is 3*64 + 5*8 + 1, or octal 351.
    item.setCodeMeaningElement("Breast \"left\"\n\x1b\xe9");
    // Setting an empty string still makes the attribute present. It prints as a pair of quotes,
    // which keeps "present without a value" apart from "not present".
    item.setContextGroupExtensionCreatorUIDElement("");
    std::vector<std::string> lines = AbsentCodeLines();
    lines[0] = "itsCodeValueElement = \"T-04000\"";
    lines[1] = "itsCodingSchemeDesignatorElement = \"SRT\"";
    lines[3] = "itsCodeMeaningElement = \"Breast \\\"left\\\"\\n\\033\\351\"";
    lines[9] = "itsContextGroupExtensionCreatorUIDElement = \"\"";
    EXPECT_EQ(Joined(lines, "\n"), Str(item.toString(0)));
    // One indent level is two spaces, so level 3 gives six. The first line gets none, since the
    // caller has already placed the cursor where the item begins.
    EXPECT_EQ(Joined(lines, "\n      "), Str(item.toString(3)));

    // A value kept while absent is not printed.
    item.setCodeValueElementPresent(0);
    // Clearing the flag changes what is printed but not what is stored: the getter two lines on
    // still returns the old code. Code that reads a value must therefore ask for the flag as well.
    lines[0] = kAbsentCodeLines[0];
    EXPECT_EQ(Joined(lines, "\n"), Str(item.toString(0)));
    EXPECT_EQ("T-04000", Str(item.getCodeValueElement()));
}

TEST_F(GeneratedContainerTest, SequencePrintsItemBlocks) {
    ProcedureCodeSequence sequence;
    // A sequence without items prints nothing at all, not even braces; whoever prints the sequence
    // adds those, as the nested case in the next test shows.
    EXPECT_EQ("", Str(sequence.toString(0)));
    auto* first = new ProcedureCodeSequenceItem;
    first->setCodeValueElement("A1");
    sequence.addItem(first);
    sequence.addItem(new ProcedureCodeSequenceItem);

    std::vector<std::string> one = AbsentCodeLines();
    one[0] = "itsCodeValueElement = \"A1\"";
    const std::vector<std::string> two = AbsentCodeLines();
    // At level n the item headers and braces stand at level n + 1 and the item's own lines at
    // level n + 2. For n = 0 that is two and four spaces, for n = 1 four and six. Each block but
    // the last closes with a comma, and the text ends with a line break, unlike that of an item.
    const std::string atZero = "  Item 0:\n  {\n    " + Joined(one, "\n    ") + "\n  },\n" +
                               "  Item 1:\n  {\n    " + Joined(two, "\n    ") + "\n  }\n";
    EXPECT_EQ(atZero, Str(sequence.toString(0)));
    const std::string atOne = "    Item 0:\n    {\n      " + Joined(one, "\n      ") + "\n    },\n" +
                              "    Item 1:\n    {\n      " + Joined(two, "\n      ") + "\n    }\n";
    EXPECT_EQ(atOne, Str(sequence.toString(1)));
}

TEST_F(GeneratedContainerTest, PersonIdentificationPrintsItsNestedItemsDeeper) {
    OperatorIdentificationSequenceItem item;
    item.setPersonAddressElement("1 Main St");
    // The 5 is room, not length: two numbers are appended and two are printed. The capacity check
    // further down tells a copy that keeps the room from one that shrinks to the two values.
    RWTValOrderedVector<RWCString> phones(5);
    phones.append("555-0100");
    // An empty string counts as a value of its own and prints as entry 1 with empty quotes; it is
    // not dropped from the list.
    phones.append("");
    item.setPersonTelephoneNumbersElement(phones);
    EXPECT_EQ(5u, item.getPersonTelephoneNumbersElement().capacity()) << "the values are copied with their room";
    auto* institution = new InstitutionCodeSequenceItem;
    institution->setCodeValueElement("I1");
    // The item goes in through the getter, and no presence setter is called for this sequence. The
    // expected text still shows it as present, so adding an item is enough.
    item.getInstitutionCodeSequenceElement().addItem(institution);
    // The opposite case: the flag is set but there are no items. This prints as an empty pair of
    // braces rather than as absent.
    item.setPersonIdentificationCodeSequenceElementPresent(1);

    std::vector<std::string> code = AbsentCodeLines();
    code[0] = "itsCodeValueElement = \"I1\"";
    const std::string p = "    ";  // indent 2
    // The first line carries no indentation, so p is missing before it and stands before all later
    // ones. The nested sequence is printed at level 2 too, which puts its header at six spaces and
    // the lines of its code item at eight. The line break that ends the sequence's text is what
    // puts the closing brace on its own line.
    const std::string expected =
        "itsPersonIdentificationCodeSequenceElement = \n" + p + "{\n" + p + "}\n" +
        p + "itsPersonAddressElement = \"1 Main St\"\n" +
        p + "itsPersonTelephoneNumbersElement = \n" + p + "{\n" +
        p + "  itsPersonTelephoneNumbersElement[0] = \"555-0100\",\n" +
        p + "  itsPersonTelephoneNumbersElement[1] = \"\"\n" + p + "}\n" +
        p + "itsInstitutionNameElement = <not present>\n" +
        p + "itsInstitutionAddressElement = <not present>\n" +
        p + "itsInstitutionCodeSequenceElement = \n" + p + "{\n" +
        p + "  Item 0:\n" + p + "  {\n" + p + "    " + Joined(code, "\n" + p + "    ") + "\n" + p + "  }\n" +
        p + "}";
    EXPECT_EQ(expected, Str(item.toString(2)));
}

TEST_F(GeneratedContainerTest, ItemSettersReportThroughTheirSequenceOnce) {
    ProcedureCodeSequence sequence;
    RecordingHandler parent;
    // The handler is attached before the item is added, so the addition itself is the first
    // report. Its path is empty, hence the trailing space in the expected entry; clearing
    // afterwards leaves only what the setters cause.
    sequence.setPSChangeHandler(parent);
    auto* item = new ProcedureCodeSequenceItem;
    sequence.addItem(item);
    EXPECT_EQ(std::vector<std::string>{"sequenceItemAdded "}, parent.heard);
    parent.heard.clear();

    PathListener own;
    // The item now has two audiences, its sequence and its own listener, and one setter call must
    // reach each exactly once. The listener's path starts at the item's class; the sequence puts
    // its element name in front before passing the report on to its handler.
    item->addListener(own, RWCString());
    item->setCodeMeaningElement("Mammography");
    EXPECT_EQ(std::vector<std::string>{
                  "sequenceItemUpdated ProcedureCodeSequence "
                  "ProcedureCodeSequenceElement.ProcedureCodeSequenceItem.CodeMeaningElement"},
              parent.heard);
    EXPECT_EQ(std::vector<std::string>{"ProcedureCodeSequenceItem.CodeMeaningElement"}, own.heard);

    parent.heard.clear();
    // These setters change what is printed and saved without telling the listeners. A caller that
    // needs a refresh after changing only a flag has to see to it itself.
    item->setCodeMeaningElementPresent(0);
    item->setCodeValueElementPresent(1);
    EXPECT_TRUE(parent.heard.empty()) << "presence setters report nothing";
    EXPECT_EQ(0, item->isCodeMeaningElementPresent());
    EXPECT_EQ(1, item->isCodeValueElementPresent());
    // The flag of a code value is normalized: 7 goes in and 1 comes out. The flag of an embedded
    // sequence behaves differently, as the copy test below shows with a 2.
    item->setCodeValueElementPresent(7);
    EXPECT_EQ(1, item->isCodeValueElementPresent()) << "any non-zero value sets the flag";
}

// The same value is set twice and reported twice, so the setter does not compare with the old
// value first. The presence setter that follows adds no third entry.
TEST_F(GeneratedContainerTest, ModuleSettersReportEveryCall) {
    ClinicalTrialStudyModule module;
    PathListener listener;
    module.addListener(listener, RWCString());
    module.setClinicalTrialTimePointIDElement("T1");
    module.setClinicalTrialTimePointIDElement("T1");
    module.setClinicalTrialTimePointDescriptionElementPresent(1);
    const std::string path = "ClinicalTrialStudyModule.ClinicalTrialTimePointIDElement";
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Lists with one entry need none.
    EXPECT_EQ((std::vector<std::string>{path, path}), listener.heard);
}

TEST_F(GeneratedContainerTest, ItemsHearTheSequencesTheyEmbed) {
    // Appending to the Institution Code Sequence of an operator item inside a sequence reaches the
    // sequence's listeners as a change of the operator item, and so does an edit inside the nested item.
    OperatorIdentificationSequence operators;
    PathListener listener;
    operators.addListener(listener, RWCString());
    // The listener is already registered when the operator item is added, yet no entry is expected
    // for that, because it writes down update reports only. The three entries come from the three
    // calls after the addition.
    auto* person = new OperatorIdentificationSequenceItem;
    operators.addItem(person);
    auto* institution = new InstitutionCodeSequenceItem;
    person->getInstitutionCodeSequenceElement().addItem(institution);
    institution->setCodeValueElement("I1");
    // This sequence never held an item, and clearing it still reports a change.
    person->getPersonIdentificationCodeSequenceElement().clearAndDestroy();
    // For a change to the list itself the path ends in the operator sequence's element name, not
    // in that of the embedded sequence. Adding an institution and clearing the person codes thus
    // give the same text, and a listener cannot tell them apart. Only an edit inside the nested
    // item names the Institution Code Sequence.
    const std::string own = "OperatorIdentificationSequence OperatorIdentificationSequenceElement."
                            "OperatorIdentificationSequenceItem.OperatorIdentificationSequenceElement";
    EXPECT_EQ((std::vector<std::string>{own, own + ".InstitutionCodeSequenceElement.InstitutionCodeSequenceItem.CodeValueElement",
                                        own}),
              listener.heard);

    // The same for the registry codes of a breed registration.
    BreedRegistrationSequenceItem registration;
    PathListener item;
    registration.addListener(item, RWCString());
    // Here no sequence surrounds the item, so the report reaches its own listener with a path that
    // begins at the item.
    registration.getBreedRegistryCodeSequenceElement().addItem(new BreedRegistryCodeSequenceItem);
    EXPECT_EQ(std::vector<std::string>{"BreedRegistrationSequenceItem.BreedRegistrationSequenceElement"}, item.heard);
}

TEST_F(GeneratedContainerTest, ModulesWriteTheirAbsentType2AttributesEmpty) {
    struct Case {
        const char* name;
        std::unique_ptr<Module> module;
        std::vector<unsigned short> written;  // elements of group 0012
    };
    // The expected elements are listed in ascending order, the order in which they are compared
    // below. The loop takes each case by reference because the owned module makes a case
    // impossible to copy.
    Case cases[] = {
        {"subject", std::make_unique<ClinicalTrialSubjectModule>(), {0x0021, 0x0030, 0x0031}},
        {"study", std::make_unique<ClinicalTrialStudyModule>(), {0x0050}},
        {"series", std::make_unique<ClinicalTrialSeriesModule>(), {0x0060}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Being empty does not make save a no-op: the module reports itself empty here and still
        // writes elements of length zero in the next step. Code that skips saving empty modules
        // would lose them.
        EXPECT_EQ(1, c.module->isEmpty());
        DICOMDataObject target;
        c.module->save(target);
        std::vector<const VR*> elements = containers::Elements(target);
        // An assertion rather than an expectation, since the loop indexes both lists with the same
        // counter and must not run past the shorter one.
        ASSERT_EQ(c.written.size(), elements.size());
        for (size_t i = 0; i < elements.size(); ++i) {
            EXPECT_EQ(0x0012, elements[i]->GetGroup());
            EXPECT_EQ(c.written[i], elements[i]->GetElement());
            EXPECT_EQ(0u, elements[i]->GetLength());
        }
    }

    // An absent Protocol Name replaces an existing element by an empty one; an absent Sponsor Name
    // leaves an existing element as it was.
    DICOMDataObject target;
    PutText(target, 0x0012, 0x0010, "SPONSORS");
    // Both texts have eight characters, an even length, so no padding blank enters the comparison
    // below.
    PutText(target, 0x0012, 0x0021, "PROTOCOL");
    ClinicalTrialSubjectModule module;
    // The value is set and its flag then cleared, so the module still holds "NEW" while counting
    // it as absent. The zero length checked below proves that neither this kept value nor the old
    // "PROTOCOL" was written.
    module.setClinicalTrialProtocolNameElement("NEW");
    module.setClinicalTrialProtocolNameElementPresent(0);
    module.save(target);
    EXPECT_EQ("SPONSORS", ValueText(target, 0x0012, 0x0010));
    ASSERT_NE(nullptr, target.GetVR(0x0012, 0x0021));
    EXPECT_EQ(0u, target.GetVR(0x0012, 0x0021)->GetLength());
    EXPECT_EQ("LO", TypeOf(target, 0x0012, 0x0021));
}

// Five texts are set, and the dictionary declares the fourth as US, which cannot hold text. Save
// writes in tag order, so 0100, 0102 and 0103 are in the target before it fails at 0104, and the
// fifth value is never reached. Save gives no rollback: a caller that catches the error holds a
// partly filled data set.
TEST_F(GeneratedContainerTest, SaveStopsAtAWronglyTypedTagKeepingWhatItWrote) {
    ConceptNameCodeSequenceItem item;
    item.setCodeValueElement("A");
    item.setCodingSchemeDesignatorElement("B");
    item.setCodingSchemeVersionElement("C");
    item.setCodeMeaningElement("D");
    item.setMappingResourceElement("E");
    DICOMDataObject target;
    MDataDictionary dictionary;
    UseDictionary(target, dictionary,
                  "0008,0100,SH,\"Code Value\",CodeValue,1,1\n"
                  "0008,0102,SH,\"Coding Scheme Designator\",CodingSchemeDesignator,1,1\n"
                  "0008,0103,SH,\"Coding Scheme Version\",CodingSchemeVersion,1,1\n"
                  "0008,0104,US,\"Code Meaning\",CodeMeaning,1,1\n");
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too: it must
    // name the tag that failed.
    try {
        item.save(target);
        ADD_FAILURE() << "no VRTypingError";
    } catch (const VRTypingError& e) {
        EXPECT_NE(std::string::npos, Str(e.GetMessageA()).find("(0008, 0104)"));
    }
    std::vector<const VR*> written = containers::Elements(target);
    ASSERT_EQ(3u, written.size());
    EXPECT_EQ(0x0100, written[0]->GetElement());
    EXPECT_EQ(0x0102, written[1]->GetElement());
    EXPECT_EQ(0x0103, written[2]->GetElement());
}

// The elements of implicit little-endian bytes, typed by the given dictionary.
std::unique_ptr<DICOMDataObject> ReadImplicit(const std::vector<unsigned char>& bytes, MDataDictionary& dictionary) {
    // This UID names Implicit VR Little Endian. Its elements carry no type of their own, so the
    // type comes from the dictionary given to the reader, and a caller can force a type by what it
    // puts in or leaves out.
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString("1.2.840.10008.1.2"));
    MemoryInputStream stream(bytes.data(), static_cast<unsigned>(bytes.size()));
    std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(stream));
    InstanceSpecificDataDictionary view(dictionary, PrivateDataDictionaryCatalog::GetDefaultPrivateDataDictionaryCatalog());
    reader->SetDataDictionary(view);
    auto dataSet = std::make_unique<DICOMDataObject>();
    // A null element marks the end of the input. The elements are appended in the order in which
    // they are read.
    while (VR* element = reader->NextVR())
        dataSet->PushReading(element);
    return dataSet;
}

// Low byte first, whatever the machine's own order: 0xE000 goes out as 00 E0.
void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
// Low half first, so a length of 20 goes out as 14 00 00 00.
void Put32(std::vector<unsigned char>& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

TEST_F(GeneratedContainerTest, WronglyTypedSequencesArePresentAndEmpty) {
    // An Institution Code Sequence of defined length read as implicit VR by a dictionary that does not
    // know it: an element of type UN holding the item's bytes.
    std::vector<unsigned char> bytes;
    Put16(bytes, 0x0008);
    Put16(bytes, 0x0082);
    // The lengths nest and must agree with the bytes that follow: 8 for the item's tag and length,
    // 8 for the code value's tag and length, 4 for its text, 20 together. The item's own length
    // leaves out its header and is 12. A longer text would change all three numbers.
    Put32(bytes, 8 + 8 + 4);
    Put16(bytes, 0xFFFE);
    Put16(bytes, 0xE000);
    Put32(bytes, 8 + 4);
    Put16(bytes, 0x0008);
    Put16(bytes, 0x0100);
    Put32(bytes, 4);
    bytes.insert(bytes.end(), {'C', 'O', 'D', 'E'});
    MDataDictionary empty;
    std::unique_ptr<DICOMDataObject> implicit = ReadImplicit(bytes, empty);
    ASSERT_NE(nullptr, implicit->GetVR(0x0008, 0x0082));
    EXPECT_EQ("UN", TypeOf(*implicit, 0x0008, 0x0082));

    // The second source reaches the same state by another road: the tag of a sequence is
    // explicitly given the type OB. The loop below expects the same result from both.
    DICOMDataObject asBytes;
    const unsigned char raw[] = {1, 2, 3, 4};
    auto* ob = new VR(0x0008, 0x0082, asBytes.GetEndian());
    ob->SetData(raw, 4, 0);
    ob->SetTypeCode(VR::MakeTypeCode('O', 'B'));
    asBytes.ReplaceVR(ob);

    for (const DICOMDataObject* source : {static_cast<const DICOMDataObject*>(implicit.get()), static_cast<const DICOMDataObject*>(&asBytes)}) {
        std::unique_ptr<ReferringPhysicianIdentificationSequenceItem> item(
            ReferringPhysicianIdentificationSequenceItem::create(*source));
        // An element of the wrong type counts as present, but its bytes are not turned into items.
        // Saving then writes a proper sequence with no entries, so the original bytes do not reach
        // the target.
        EXPECT_EQ(1, item->isInstitutionCodeSequenceElementPresent());
        EXPECT_EQ(0u, item->getInstitutionCodeSequenceElement().length());
        EXPECT_EQ(0, item->isEmpty());
        DICOMDataObject target;
        item->save(target);
        EXPECT_EQ("SQ", TypeOf(target, 0x0008, 0x0082));
        EXPECT_EQ(0u, target.GetVR(0x0008, 0x0082)->GetAsSequenceVR()->Entries());
    }

    // An element that claims a length but holds no value is absent.
    DICOMDataObject hollow;
    // Length 10 with a null data pointer. Reading must go by the data and not by the length alone,
    // or it would take ten bytes from nowhere.
    hollow.ReplaceVR(new VR(0x0008, 0x0080, 10, 0, hollow.GetEndian()));
    std::unique_ptr<ReferringPhysicianIdentificationSequenceItem> item(
        ReferringPhysicianIdentificationSequenceItem::create(hollow));
    EXPECT_EQ(0, item->isInstitutionNameElementPresent());
    EXPECT_EQ(1, item->isEmpty());
}

TEST_F(GeneratedContainerTest, CopiesAreDeepAndLinkTheirOwnSequences) {
    OperatorIdentificationSequence sequence;
    RecordingHandler owner;
    sequence.setPSChangeHandler(owner);
    auto* source = new OperatorIdentificationSequenceItem;
    sequence.addItem(source);
    source->setInstitutionNameElement("North");
    auto* code = new InstitutionCodeSequenceItem;
    code->setCodeValueElement("N1");
    source->getInstitutionCodeSequenceElement().addItem(code);
    // The 2 is a probe: this flag is kept as given, and the copy must return 2 as well. A copy
    // that only carried over "present" would return 1.
    source->setPersonIdentificationCodeSequenceElementPresent(2);
    // Drops the reports of the setup, so that the later check for silence speaks about the copy
    // alone.
    owner.heard.clear();

    OperatorIdentificationSequenceItem copy(*source);
    EXPECT_EQ(nullptr, copy.getPSChangeHandler()) << "a copy has no parent";
    EXPECT_EQ(0u, copy.getListenerRegistry().entries());
    EXPECT_EQ(source->toString(0), copy.toString(0));
    EXPECT_EQ(2, copy.isPersonIdentificationCodeSequenceElementPresent());
    // The embedded sequence must point to the item that contains it. Had the copy taken over the
    // source's pointer, edits in the copy would be reported to the source, and the pointer would
    // dangle once the source was gone.
    EXPECT_EQ(&copy, copy.getInstitutionCodeSequenceElement().getPSChangeHandler());
    InstitutionCodeSequenceItem* copied = copy.getInstitutionCodeSequenceElement().at(0);
    EXPECT_NE(code, copied);
    PathListener heard;
    copy.addListener(heard, RWCString());
    copied->setCodeValueElement("N2");
    EXPECT_EQ("N1", Str(code->getCodeValueElement())) << "the source keeps its value";
    EXPECT_TRUE(owner.heard.empty()) << "the source's owner hears nothing of the copy";
    EXPECT_EQ(1u, heard.heard.size()) << "the copy hears its own nested change";

    // Assignment: deep, leaves the target's parent, keeps its listeners, links its own sequences.
    auto* target = new OperatorIdentificationSequenceItem;
    sequence.addItem(target);
    PathListener targetListener;
    target->addListener(targetListener, RWCString());
    *target = copy;
    // Assignment takes over the missing parent of the copy, but does not take the item out of its
    // sequence: the copied sequence at the end of this test still counts two items. One listener
    // was registered on each side, and the target ends with one, so listeners are neither lost nor
    // merged.
    EXPECT_EQ(nullptr, target->getPSChangeHandler());
    EXPECT_EQ(1u, target->getListenerRegistry().entries());
    EXPECT_EQ(target, target->getInstitutionCodeSequenceElement().getPSChangeHandler());
    EXPECT_EQ("N2", Str(target->getInstitutionCodeSequenceElement().at(0)->getCodeValueElement()));
    // Adding the target to the sequence was reported to the owner, so the list is cleared again
    // before silence is tested.
    owner.heard.clear();
    target->getInstitutionCodeSequenceElement().at(0)->setCodeMeaningElement("x");
    EXPECT_TRUE(owner.heard.empty()) << "an assigned item no longer reports to its sequence";
    EXPECT_EQ(1u, targetListener.heard.size());

    // Self-assignment changes nothing, the parent link included.
    const RWCString before = source->toString(0);
    // A second name for the same object. An ordinary assignment resets the parent link to null and
    // copies the nested items, so self-assignment has to be recognized for the link to survive.
    const OperatorIdentificationSequenceItem& same = *source;
    *source = same;
    EXPECT_EQ(&sequence, source->getPSChangeHandler());
    EXPECT_EQ(before, source->toString(0));
    EXPECT_EQ(source, source->getInstitutionCodeSequenceElement().getPSChangeHandler());

    // Sequences copy deeply too; the copy's items have the copy as their parent.
    OperatorIdentificationSequence sequenceCopy(sequence);
    EXPECT_EQ(nullptr, sequenceCopy.getPSChangeHandler());
    ASSERT_EQ(2u, sequenceCopy.length());
    // The links are rebuilt on two levels: the copied item points to the copied sequence, and the
    // item's embedded sequence points to the copied item.
    EXPECT_EQ(&sequenceCopy, sequenceCopy.at(0)->getPSChangeHandler());
    EXPECT_EQ(sequenceCopy.at(0), sequenceCopy.at(0)->getInstitutionCodeSequenceElement().getPSChangeHandler());
}

TEST_F(GeneratedContainerTest, ModuleCopiesAndAssignment) {
    ClinicalTrialSubjectModule module;
    module.setClinicalTrialSiteIDElement("S1");
    RecordingHandler owner;
    module.setPSChangeHandler(owner);
    PathListener listener;
    module.addListener(listener, RWCString());

    ClinicalTrialSubjectModule copy(module);
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(0u, copy.getListenerRegistry().entries());
    EXPECT_EQ(1, copy.isClinicalTrialSiteIDElementPresent());

    ClinicalTrialSubjectModule other;
    // Assigning a blank module clears the target's values and its parent link, while its listener
    // stays registered. Modules follow the same rules here as sequence items.
    module = other;
    EXPECT_EQ(nullptr, module.getPSChangeHandler());
    EXPECT_EQ(1u, module.getListenerRegistry().entries());
    EXPECT_EQ(0, module.isClinicalTrialSiteIDElementPresent());
    EXPECT_EQ(1, module.isEmpty());
}

TEST_F(GeneratedContainerTest, EntityCreatesSavesPrintsAndOwnsItsModules) {
    DICOMDataObject source;
    PutText(source, 0x0012, 0x0050, "WEEK 2");
    std::unique_ptr<TrialInformationEntity> entity(TrialInformationEntity::create(source));
    ASSERT_NE(nullptr, entity->getClinicalTrialSubjectModule()) << "every module is made, held or not";
    ASSERT_NE(nullptr, entity->getClinicalTrialStudyModule());
    EXPECT_EQ(entity.get(), entity->getClinicalTrialStudyModule()->getPSChangeHandler());
    // Present means that the entity holds a module object, not that the module has values: the
    // source has nothing for the series, and the answer is still 1.
    EXPECT_EQ(1, entity->isClinicalTrialSeriesModulePresent());

    PathListener listener;
    entity->addListener(listener, RWCString());
    entity->getClinicalTrialStudyModule()->setClinicalTrialTimePointDescriptionElement("second visit");
    EXPECT_EQ(std::vector<std::string>{
                  "TrialInformationEntity.ClinicalTrialStudyModule.ClinicalTrialTimePointDescriptionElement"},
              listener.heard);

    const std::string printed = Str(entity->toString(0));
    // A result of 0 means that the text begins with this, so what follows the third module is left
    // unchecked. A module without values prints as <empty>, one with values as a block, and a
    // missing one as <not present>. There is no blank before the line break after the equals sign,
    // unlike in the items' output.
    EXPECT_EQ(0u, printed.find("itsClinicalTrialSubjectModule = <empty>\n"
                               "itsClinicalTrialStudyModule =\n{\n  itsClinicalTrialTimePointIDElement = \"WEEK 2\"\n"
                               "  itsClinicalTrialTimePointDescriptionElement = \"second visit\"\n}\n"
                               "itsClinicalTrialSeriesModule = <empty>"));

    DICOMDataObject target;
    entity->save(target);
    EXPECT_EQ("WEEK 2", ValueText(target, 0x0012, 0x0050));
    // The empty subject module writes three elements, the study module its two values, and the
    // empty series module one: 3 + 2 + 1 = 6.
    EXPECT_EQ(6u, containers::Elements(target).size()) << "every module saved, the empty ones' Type 2 elements too";

    // Copies are deep, parented by the new entity.
    TrialInformationEntity copy(*entity);
    ASSERT_NE(entity->getClinicalTrialStudyModule(), copy.getClinicalTrialStudyModule());
    EXPECT_EQ(&copy, copy.getClinicalTrialStudyModule()->getPSChangeHandler());
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(entity->toString(0), copy.toString(0));

    // Replacing a module deletes the old one and reports; the same pointer again does nothing.
    listener.heard.clear();
    // The first call drops the module and reports; the second finds null already in place and
    // stays silent, so one entry is expected for two calls.
    entity->setClinicalTrialSeriesModule(nullptr);
    entity->setClinicalTrialSeriesModule(nullptr);
    EXPECT_EQ(std::vector<std::string>{"TrialInformationEntity.ClinicalTrialSeriesModule"}, listener.heard);
    EXPECT_EQ(0, entity->isClinicalTrialSeriesModulePresent());
    EXPECT_NE(std::string::npos, Str(entity->toString(1)).find("\n  itsClinicalTrialSeriesModule = <not present>"));

    // Assignment copies the other's modules (none where it has none) and leaves the parent.
    RecordingHandler owner;
    copy.setPSChangeHandler(owner);
    // The copy still had its own series module, made before the entity gave up its one. After the
    // assignment it must be gone rather than left over.
    copy = *entity;
    EXPECT_EQ(nullptr, copy.getPSChangeHandler());
    EXPECT_EQ(0, copy.isClinicalTrialSeriesModulePresent());
    EXPECT_EQ(&copy, copy.getClinicalTrialSubjectModule()->getPSChangeHandler());
    const TrialInformationEntity& itself = copy;
    // Assignment replaces the modules the entity owns. Without a check for the same object it
    // could delete the very modules it is about to copy.
    copy = itself;
    EXPECT_EQ(1, copy.isClinicalTrialStudyModulePresent());
    EXPECT_EQ(&copy, copy.getClinicalTrialStudyModule()->getPSChangeHandler());
}

}  // namespace
