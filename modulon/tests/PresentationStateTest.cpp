// The presentation states as a whole: the viewer's private state and sharpening modules (creator "QUORIN0",
// group 0023, any block), the ICC profile module, the three presentation information entities and the three
// presentation-state IODs: their creation, notifications, tags that several modules share, and copies.
#include <gtest/gtest.h>

#include "modulon/patient/EquipmentInformationEntity.h"
#include "modulon/patient/GeneralSeriesModule.h"
#include "modulon/patient/PatientInformationEntity.h"
#include "modulon/patient/PresentationSeriesModule.h"
#include "modulon/patient/SOPCommonModule.h"
#include "modulon/patient/SeriesInformationEntity.h"
#include "modulon/patient/StudyInformationEntity.h"
#include "modulon/presentation/BitmapDisplayShutterModule.h"
#include "modulon/presentation/ColorPresentationInformationEntity.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/DisplayShutterModule.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/ICCProfileModule.h"
#include "modulon/presentation/MaskModule.h"
#include "modulon/presentation/PresentationInformationEntity.h"
#include "modulon/presentation/PresentationStateIdentificationModule.h"
#include "modulon/presentation/PresentationStateMaskModule.h"
#include "modulon/presentation/PresentationStateShutterModule.h"
#include "modulon/presentation/PseudoColorPresentationInformationEntity.h"
#include "modulon/presentation/PseudoColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/QUORINViewerStateModule.h"
#include "modulon/presentation/SharpenModule.h"
#include "modulon/tests/ContainerDoubles.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/foundation/VRAttributeNotFoundException.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using containers::Elements;
using containers::Refusal;
using containers::Str;
using containers::TagText;
using Lines = std::vector<std::string>;

namespace {

// Fixture for the suite. It keeps no state between tests: each test builds its own data sets, and
// what they share is the dictionaries loaded once below and the Tags helper.
class PresentationState : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Saving a present attribute of creator QUORIN0
    // needs that creator's dictionary; a test that wants it missing swaps the view of its own data
    // set through WithoutPrivateDictionaries and leaves the loaded ones alone.
    static void SetUpTestSuite() {
        LoadDataDictionary();
        LoadPrivateDictionary();
    }

    // Every tag of the data set, as "(gggg,eeee)".
    static Lines Tags(const DICOMDataObject& dataSet) {
        // The result keeps the order in which Elements yields the elements, and callers compare
        // whole lists, so a missing, an additional and a misplaced tag all fail the comparison.
        Lines out;
        for (const VR* element : Elements(dataSet))
            out.push_back(TagText(element->GetGroup(), element->GetElement()));
        return out;
    }
};

// A data set whose dictionary view knows no private creator: no private dictionary is loaded for it.
struct WithoutPrivateDictionaries {
    // Declared before dataSet so that it is constructed first and destroyed last: the dictionary
    // view assigned in the constructor is built from this catalog.
    PrivateDataDictionaryCatalog none;
    DICOMDataObject dataSet;
    WithoutPrivateDictionaries() {
        // Only the private half of the view is replaced. The default public dictionary is still
        // passed in, so standard elements can be looked up while QUORIN0 cannot.
        dataSet.GetDataDictionary() = InstanceSpecificDataDictionary(MDataDictionary::itsDefaultDataDictionary, none);
    }
};

// ---- The private modules ---------------------------------------------------------------------------------

TEST_F(PresentationState, AViewerStateSavedIntoAnEmptyDataSetTakesTheFirstBlockWithItsCreatorElement) {
    QUORINViewerStateModule module;
    module.setQUORINViewerLayoutInfoElement("2x2");
    DICOMDataObject target;
    module.save(target);
    // The creator element (0023,0010) reserves block 0x10, and the block number becomes the high
    // byte of the element: attribute 51 lands at 0x1051. The creator has seven characters and so
    // gets a trailing blank to reach an even length.
    EXPECT_EQ((Lines{"(0023,0010)", "(0023,1051)"}), Tags(target));
    EXPECT_EQ("QUORIN0 ", ValueText(target, 0x0023, 0x0010));
    EXPECT_EQ("LO", TypeOf(target, 0x0023, 0x0010));
    EXPECT_EQ("2x2 ", ValueText(target, 0x0023, 0x1051)) << "padded with a blank";
    EXPECT_EQ("UT", TypeOf(target, 0x0023, 0x1051));
}

TEST_F(PresentationState, TheCreatorsBlockIsReadWhereverItIsAndRewrittenInPlace) {
    DICOMDataObject source;
    // Block 0x10 is taken by another creator, which pushes QUORIN0 to block 0x11. Its attributes
    // therefore sit at 0x11xx, for example 51 at 0x1151, and a reader with a fixed block 0x10
    // would pick up the decoy at 0x1051.
    PutText(source, 0x0023, 0x0010, "OTHER");
    PutText(source, 0x0023, 0x0011, "QUORIN0");
    PutRaw(source, 0x0023, 0x1151, "LAYOUT", "UT");
    PutRaw(source, 0x0023, 0x1144, "<spine/>", "UT");
    PutRaw(source, 0x0023, 0x1153, "STEP 1", "UT");
    PutRaw(source, 0x0023, 0x1146, "SMOOTH", "LO");
    // Binary values are laid out in the data set's own byte order, because PutRaw is handed the
    // bytes as they should be stored. Text needs no such step.
    PutRaw(source, 0x0023, 0x1147, containers::Stored<unsigned short>({3}, source.GetEndian()), "US");
    PutRaw(source, 0x0023, 0x1148, containers::Stored<unsigned short>({2}, source.GetEndian()), "US");
    PutRaw(source, 0x0023, 0x1149, containers::Stored<float>({1, 2, 3, 4, 5, 6}, source.GetEndian()), "FL");
    PutRaw(source, 0x0023, 0x1051, "NOT OURS", "UT");  // the other creator's block, 0x10

    std::unique_ptr<QUORINViewerStateModule> state(QUORINViewerStateModule::create(source));
    std::unique_ptr<SharpenModule> sharpen(SharpenModule::create(source));
    EXPECT_EQ("LAYOUT", Str(state->getQUORINViewerLayoutInfoElement()));
    EXPECT_EQ("<spine/>", Str(state->getQUORINSpineLabelSetElement()));
    EXPECT_EQ("STEP 1", Str(state->getQUORINStudyPresentationStepInfoElement()));
    EXPECT_EQ("SMOOTH", Str(sharpen->getQUORINSharpenTypeElement()));
    EXPECT_EQ(3, sharpen->getQUORINSharpenKernelRowsElement());
    EXPECT_EQ(2, sharpen->getQUORINSharpenKernelColsElement());
    // Must be an ASSERT: the next line reads index 5, which exists only if all six floats arrived.
    ASSERT_EQ(6u, sharpen->getQUORINSharpenKernelDataElementLength());
    EXPECT_EQ(6.0f, sharpen->getQUORINSharpenKernelDataElement(5));

    // Changed and saved back: the same tags of block 0x11, nothing added, the other block untouched.
    const Lines before = Tags(source);
    // One attribute per module changes and the others keep what was read. Saving into the source
    // itself must find the existing creator element again; taking a new block would add tags and
    // break the comparison with the list recorded before.
    state->setQUORINViewerLayoutInfoElement("1x1");
    sharpen->setQUORINSharpenKernelRowsElement(2);
    state->save(source);
    sharpen->save(source);
    EXPECT_EQ(before, Tags(source));
    EXPECT_EQ("1x1 ", ValueText(source, 0x0023, 0x1151));
    EXPECT_EQ(containers::Stored<unsigned short>({2}, source.GetEndian()), ValueText(source, 0x0023, 0x1147));
    EXPECT_EQ("NOT OURS", ValueText(source, 0x0023, 0x1051));
}

// The kernel length comes from the byte count divided by the four bytes of a float. 36 bytes give
// 9 values, while 10 bytes are no multiple of four and leave the attribute absent, as zero bytes
// do.
TEST_F(PresentationState, AKernelIsReadOnlyAsWholeFloats) {
    const struct {
        std::string bytes;
        int present;
        unsigned count;
    } cases[] = {
        {containers::Stored<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}, TCEndian::LittleEndian), 1, 9},
        {std::string(10, '\x01'), 0, 0},
        {std::string(), 0, 0},
    };
    for (const auto& c : cases) {
        // Names the failing case by its byte length, which differs in each row: 36, 10 or 0.
        SCOPED_TRACE(c.bytes.size());
        DICOMDataObject source;
        PutText(source, 0x0023, 0x0010, "QUORIN0");
        PutRaw(source, 0x0023, 0x1049, c.bytes, "FL");
        std::unique_ptr<SharpenModule> module(SharpenModule::create(source));
        EXPECT_EQ(c.present, module->isQUORINSharpenKernelDataElementPresent());
        EXPECT_EQ(c.count, module->getQUORINSharpenKernelDataElementLength());
        // The pointer and the presence flag must agree: null exactly when the attribute is absent,
        // so a caller may test either one. The values themselves are not compared here, only
        // presence and count.
        EXPECT_EQ(c.present == 0, module->getQUORINSharpenKernelDataElement() == nullptr);
    }
}

TEST_F(PresentationState, PrivateValuesRoundTripThroughABigEndianDataSet) {
    SharpenModule module;
    module.setQUORINSharpenTypeElement("EDGE");
    module.setQUORINSharpenKernelRowsElement(3);
    // The two bytes differ, so a wrong byte order shows: big-endian storage is 01 02, and a
    // swapped value would read back as 0x0201.
    module.setQUORINSharpenKernelColsElement(0x0102);
    const std::vector<float> kernel = {-1, -1, -1, -1, 9, -1, -1, -1, 0.125f};
    module.setQUORINSharpenKernelDataElement(containers::NewArray(kernel), 9);
    QUORINViewerStateModule state;
    // Seventeen characters, an odd length on purpose: the save has to pad it to eighteen, and the
    // read at the end has to drop that blank again.
    state.setQUORINSpineLabelSetElement("<labels odd=\"1\"/>");

    DICOMDataObject big(TCEndian::BigEndian);
    // Both modules save into the same data set under one creator. The second save has to reuse the
    // block the first one reserved, since the kernel and the label set are read back from the same
    // data set afterwards.
    module.save(big);
    state.save(big);
    EXPECT_EQ(containers::Stored<unsigned short>({0x0102}, TCEndian::BigEndian), ValueText(big, 0x0023, 0x1048));
    EXPECT_EQ(containers::Stored<float>(kernel, TCEndian::BigEndian), ValueText(big, 0x0023, 0x1049));
    EXPECT_EQ("FL", TypeOf(big, 0x0023, 0x1049));

    std::unique_ptr<SharpenModule> read(SharpenModule::create(big));
    std::unique_ptr<QUORINViewerStateModule> readState(QUORINViewerStateModule::create(big));
    // Comparing the printed text covers the type, the rows, the columns and the kernel in one
    // check, whatever the byte order the values travelled through.
    EXPECT_EQ(Str(module.toString(0)), Str(read->toString(0)));
    EXPECT_EQ("<labels odd=\"1\"/>", Str(readState->getQUORINSpineLabelSetElement())) << "the pad blank dropped";
    ASSERT_EQ(9u, read->getQUORINSharpenKernelDataElementLength());
    EXPECT_EQ(0.125f, read->getQUORINSharpenKernelDataElement(8));
}

TEST_F(PresentationState, TwelveKernelValuesPrintInRowsOfTen) {
    SharpenModule module;
    // Twelve values give one full row of ten and a rest of two. They are multiples of one half,
    // which a float holds exactly, so the expected text has no rounding digits.
    module.setQUORINSharpenKernelDataElement(
        containers::NewArray<float>({0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f}), 12);
    // With indent 1 the lines after the first start with two blanks, while the first line has
    // none. The values are indented one step further, and an empty line separates the rows.
    EXPECT_EQ("itsQUORINSharpenTypeElement = <not present>\n"
              "  itsQUORINSharpenKernelRowsElement = <not present>\n"
              "  itsQUORINSharpenKernelColsElement = <not present>\n"
              "  itsQUORINSharpenKernelDataElement = \n"
              "  {\n"
              "    0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5,\n"
              "\n"
              "    5, 5.5\n"
              "  }",
              Str(module.toString(1)));
}

TEST_F(PresentationState, WithoutTheCreatorsBlockTheModulesAreEmptyAndSaveNothingEvenWithoutADictionary) {
    WithoutPrivateDictionaries source;
    // The element number 0x1051 matches the viewer layout attribute, but block 0x10 belongs to a
    // different creator. The modules must go by the creator element and stay empty.
    PutText(source.dataSet, 0x0023, 0x0010, "SOMEONE ELSE");
    PutRaw(source.dataSet, 0x0023, 0x1051, "LAYOUT", "UT");
    std::unique_ptr<QUORINViewerStateModule> state(QUORINViewerStateModule::create(source.dataSet));
    std::unique_ptr<SharpenModule> sharpen(SharpenModule::create(source.dataSet));
    EXPECT_EQ(1, state->isEmpty());
    EXPECT_EQ(1, sharpen->isEmpty());
    // The target has no private dictionary either, so a save that looked up an attribute before
    // checking whether it is present would throw here.
    WithoutPrivateDictionaries target;
    state->save(target.dataSet);
    sharpen->save(target.dataSet);
    EXPECT_TRUE(Tags(target.dataSet).empty());
}

TEST_F(PresentationState, APresentAttributeWithoutTheCreatorsDictionaryFailsWithTheToolkitsText) {
    // Each of the three modules holds a single attribute, of text, unsigned short and float array
    // type. Each type goes through a different GetPrivateVR overload, which is why the expected
    // messages differ in their argument lists.
    QUORINViewerStateModule state;
    state.setQUORINSpineLabelSetElement("<spine/>");
    SharpenModule sharpen;
    sharpen.setQUORINSharpenKernelColsElement(3);
    SharpenModule kernel;
    kernel.setQUORINSharpenKernelDataElement(containers::NewArray<float>({1}), 1);
    const struct {
        const Module* module;
        const char* message;
    } cases[] = {
        {&state, "MVRFactory<VRType>::GetPrivateVR(QUORIN0, UINT16, const char*, size_t, char): Private Block: "
                 "\"QUORIN0\", Element 0044"},
        {&sharpen, "MVRFactory<VRType>::GetPrivateVR(QUORIN0, UINT16, UINT16): Private Block: \"QUORIN0\", Element 0048"},
        {&kernel, "MVRFactory<VRType>::GetPrivateVR(QUORIN0, UINT16): Private Block: \"QUORIN0\", Element 0049"},
    };
    for (const auto& c : cases) {
        WithoutPrivateDictionaries target;
        // Stays empty if the save does not throw, so the comparison below also fails when the
        // exception is missing. An exception of another type is not caught and fails the test by
        // itself.
        std::string message;
        try {
            c.module->save(target.dataSet);
        } catch (const VRAttributeNotFoundException& e) {
            message = e.GetMessageA().data();
        }
        EXPECT_EQ(c.message, message);
        // The failure must come before anything is written: not even the creator element may stay
        // behind in the target.
        EXPECT_TRUE(Tags(target.dataSet).empty());
    }
}

TEST_F(PresentationState, ASaveThatFindsNoFreeBlockFailsInsteadOfDroppingTheState) {
    DICOMDataObject full;
    // Private creators can reserve blocks 0x10 to 0xFF, which makes 240 elements. Filling each of
    // them with a different vendor leaves no block for QUORIN0.
    for (unsigned block = 0x10; block <= 0xFF; ++block) {
        char creator[16];
        std::snprintf(creator, sizeof creator, "VENDOR %02X", block);
        PutText(full, 0x0023, static_cast<unsigned short>(block), creator);
    }
    const size_t before = Elements(full).size();
    QUORINViewerStateModule state;
    state.setQUORINStudyPresentationStepInfoElement("STEP");
    // The message shows the element as xx53 because no block was found that could supply the high
    // byte.
    EXPECT_EQ("Unable to save private attribute (0023,xx53) of creator \"QUORIN0\": the data set has no free private "
              "block for the creator in group 0023",
              Refusal([&] { state.save(full); }));
    // The refused save must leave the data set as large as it was.
    EXPECT_EQ(before, Elements(full).size());

    // An empty module still writes nothing, and so cannot fail.
    QUORINViewerStateModule empty;
    EXPECT_EQ("", Refusal([&] { empty.save(full); }));
}

// ---- The ICC profile --------------------------------------------------------------------------------------

TEST_F(PresentationState, AProfileIsWrittenAsOBBytesAndAnOddOneGainsAPadByte) {
    // The first profile is built with an explicit length because it contains a zero byte, at which
    // a plain C string would end after one character. The second has five bytes, to force padding.
    for (const std::string& bytes : {std::string("\x01\x00\xFE\x7F", 4), std::string("ABCDE")}) {
        // The source is big-endian so that a swap of byte pairs would show up in the comparison.
        // OB is a byte stream and has to keep its order whatever the data set's byte order.
        DICOMDataObject source(TCEndian::BigEndian);
        PutRaw(source, 0x0028, 0x2000, bytes, "OB");
        std::unique_ptr<ICCProfileModule> module(ICCProfileModule::create(source));
        ASSERT_EQ(bytes.size(), module->getICCProfileElementLength());
        DICOMDataObject target;
        module->save(target);
        EXPECT_EQ("OB", TypeOf(target, 0x0028, 0x2000));
        const std::string written = bytes.size() % 2 ? bytes + std::string(1, '\0') : bytes;
        EXPECT_EQ(written, ValueText(target, 0x0028, 0x2000)) << "never swapped";
        std::unique_ptr<ICCProfileModule> again(ICCProfileModule::create(target));
        // The pad byte cannot be told from profile data when it is read back: five bytes are saved
        // as six and come back with length six. A round trip thus keeps the length only for even
        // profiles.
        EXPECT_EQ(written.size(), again->getICCProfileElementLength());
    }
}

TEST_F(PresentationState, TwelveProfileBytesPrintAsCharactersInRowsOfTen) {
    unsigned char profile[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
    ICCProfileModule module;
    // The module works on this stack array without taking ownership. The array is declared before
    // the module and so outlives it.
    module.setICCProfileElement(profile, sizeof profile);
    EXPECT_EQ("itsICCProfileElement = \n{\n  A, B, C, D, E, F, G, H, I, J,\n\n  K, L\n}", Str(module.toString(0)));
}

TEST_F(PresentationState, AProfileHandedInStaysTheCallersAndOneReadIsTheModules) {
    // The caller's block outlives the module, its copies and assignments (AddressSanitizer sees a free of it).
    std::vector<unsigned char> callers = {1, 2, 3, 4};
    {
        auto module = std::make_unique<ICCProfileModule>();
        module->setICCProfileElement(callers.data(), 4);
        // Copied while the first byte is still 1. The change to the original on the next line must
        // not reach this copy.
        ICCProfileModule copy(*module);
        // This overload takes a value and an index: it writes 5 at position 0, and since the
        // module holds the caller's pointer, it writes into the caller's vector.
        module->setICCProfileElement(5, 0);
        EXPECT_EQ(1, copy.getICCProfileElement(0)) << "the copy owns its own bytes";
        ICCProfileModule assigned;
        assigned = *module;
        // The source of the assignment is destroyed first, so the read that follows proves that
        // the assigned module has bytes of its own.
        module.reset();
        EXPECT_EQ(5, assigned.getICCProfileElement(0));
    }
    // The 5 written through the module is visible here, which shows that the setter kept the
    // pointer and made no copy.
    EXPECT_EQ(5, callers[0]);

    // A profile read from a data set is released by the module (LeakSanitizer sees a leak).
    DICOMDataObject source;
    PutRaw(source, 0x0028, 0x2000, "ICC!", "OB");
    std::unique_ptr<ICCProfileModule> read(ICCProfileModule::create(source));
    ICCProfileModule other;
    other = *read;
    // Replacing the profile has to free the bytes read from the data set, because the module owns
    // those, and then hold the caller's block without owning it. Ownership therefore changes with
    // each way of filling the module.
    read->setICCProfileElement(callers.data(), 4);
}

// ---- The entities and IODs --------------------------------------------------------------------------------

TEST_F(PresentationState, ADefaultIODPrintsSixAbsentEntities) {
    // The first five entities are common to the three IODs; only the name of the sixth, the
    // presentation entity, differs.
    const std::string absent = "itsFileInformationEntity = <not present>\n"
                               "itsPatientInformationEntity = <not present>\n"
                               "itsStudyInformationEntity = <not present>\n"
                               "itsSeriesInformationEntity = <not present>\n"
                               "itsEquipmentInformationEntity = <not present>\n";
    EXPECT_EQ(absent + "itsPresentationInformationEntity = <not present>",
              Str(GrayscaleSoftcopyPresentationStateCompositeIOD().toString(0)));
    EXPECT_EQ(absent + "itsColorPresentationInformationEntity = <not present>",
              Str(ColorSoftcopyPresentationStateCompositeIOD().toString(0)));
    EXPECT_EQ(absent + "itsPseudoColorPresentationInformationEntity = <not present>",
              Str(PseudoColorSoftcopyPresentationStateCompositeIOD().toString(0)));
    DICOMDataObject target;
    // A default IOD has no entities and writes nothing at all. An IOD created from an empty data
    // set has all of them and still writes elements, as the next test shows.
    GrayscaleSoftcopyPresentationStateCompositeIOD().save(target);
    EXPECT_TRUE(Tags(target).empty());
}

// The number of modules an entity's toString lists, and how many of them are "<empty>".
std::pair<int, int> ModuleEntries(const std::string& printed) {
    int modules = 0, empty = 0;
    size_t at = 0;
    // Each hit is counted, then the position moves on by one character so that the next search
    // does not find the same entry again.
    while ((at = printed.find("Module =", at)) != std::string::npos) {
        ++modules;
        const std::string emptyEntry = "Module = <empty>";
        empty += printed.compare(at, emptyEntry.size(), emptyEntry) == 0;
        ++at;
    }
    return {modules, empty};
}

TEST_F(PresentationState, CreateOnAnEmptyDataSetGivesEveryEntityAndEveryModule) {
    DICOMDataObject nothing;
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> gray(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(nothing));
    // The flags are ints joined with a bitwise and, so the result is 1 only if all six entities
    // are present.
    EXPECT_EQ(1, gray->isFileInformationEntityPresent() & gray->isPatientInformationEntityPresent() &
                     gray->isStudyInformationEntityPresent() & gray->isSeriesInformationEntityPresent() &
                     gray->isEquipmentInformationEntityPresent() & gray->isPresentationInformationEntityPresent());
    EXPECT_EQ(std::string::npos, Str(gray->toString(0)).find("<not present>"));
    const struct {
        std::string printed;
        int modules;
    } entities[] = {
        {Str(gray->getPresentationInformationEntity()->toString(0)), 19},
        {Str(std::unique_ptr<ColorPresentationInformationEntity>(ColorPresentationInformationEntity::create(nothing))
                 ->toString(0)),
         15},
        {Str(std::unique_ptr<PseudoColorPresentationInformationEntity>(
                 PseudoColorPresentationInformationEntity::create(nothing))
                 ->toString(0)),
         20},
    };
    for (const auto& e : entities) {
        // The pair holds the number of modules and the number of empty ones. Expecting the same
        // number twice says that every listed module is there and holds nothing.
        EXPECT_EQ(std::make_pair(e.modules, e.modules), ModuleEntries(e.printed)) << e.printed;
        EXPECT_EQ(std::string::npos, e.printed.find("<not present>"));
    }
    EXPECT_EQ(std::string::npos, entities[1].printed.find("Mask")) << "no mask or lookup-table module in color";
    EXPECT_EQ(std::string::npos, entities[1].printed.find("LUT"));

    // Saved, it writes only what empty modules always write (Type 2 elements); an empty mask module is not
    // saved, so no empty Recommended Viewing Mode claims a mask.
    DICOMDataObject target;
    gray->save(target);
    EXPECT_EQ((Lines{"(0008,0020)", "(0008,0030)", "(0008,0050)", "(0008,0070)", "(0008,0090)", "(0010,0010)",
                     "(0010,0020)", "(0010,0030)", "(0010,0040)", "(0020,0010)", "(0020,0011)",
                     "(0070,0081)", "(0070,0084)"}),
              Tags(target));
}

// A full grayscale IOD with a recorder at the IOD, the presentation entity and the SOP common module. The
// recorders come first so that they outlive the tree.
struct FullTree {
    doubles::Recorder atModule, atEntity, atIOD;
    DICOMDataObject nothing;
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod{
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(nothing)};
    // Borrowed pointers into the tree that iod owns. Members are initialized in declaration order,
    // so iod must stay above entity and entity above module. They dangle once a test replaces the
    // child they point to.
    PresentationInformationEntity* entity = iod->getPresentationInformationEntity();
    SOPCommonModule* module = entity->getSOPCommonModule();
    FullTree() {
        module->addListener(atModule, "");
        entity->addListener(atEntity, "");
        iod->addListener(atIOD, "");
    }
};

TEST_F(PresentationState, AModuleSetterInAFullIODIsHeardAtExactlyThreeLevels) {
    FullTree t;
    // One setter call travels up the tree, and each level puts its own name in front of the path.
    // Comparing whole lists also catches a level that reports the change twice.
    t.module->setSOPInstanceUIDElement("1.2.3");
    EXPECT_EQ(Lines{"elementUpdated SOPCommonModule.SOPInstanceUIDElement"}, t.atModule.heard());
    EXPECT_EQ(Lines{"elementUpdated PresentationInformationEntity.SOPCommonModule.SOPInstanceUIDElement"},
              t.atEntity.heard());
    EXPECT_EQ(Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.PresentationInformationEntity."
                    "SOPCommonModule.SOPInstanceUIDElement"},
              t.atIOD.heard());
}

TEST_F(PresentationState, SettingTheSameChildTwiceNotifiesOnceAndNullDeletesIt) {
    FullTree t;
    auto* sharpen = new SharpenModule;
    t.entity->setSharpenModule(sharpen);
    // Setting the pointer that is already held has to do nothing. Deleting the old child first
    // would leave the entity with a freed module.
    t.entity->setSharpenModule(sharpen);
    EXPECT_EQ(Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.PresentationInformationEntity."
                    "SharpenModule"},
              t.atIOD.heard());
    t.atIOD.clear();
    // The entity owns the module, so null deletes it and sharpen must not be used afterwards. The
    // removal counts as a change and is reported once.
    t.entity->setSharpenModule(nullptr);
    EXPECT_EQ(0, t.entity->isSharpenModulePresent());
    EXPECT_EQ(1u, t.atIOD.heard().size());

    t.atIOD.clear();
    auto* series = new SeriesInformationEntity;
    t.iod->setSeriesInformationEntity(series);
    t.iod->setSeriesInformationEntity(series);
    t.iod->setSeriesInformationEntity(nullptr);
    // Three calls give two events: the first set and the removal. The repeated set in between is
    // silent.
    EXPECT_EQ((Lines{"elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.SeriesInformationEntity",
                     "elementUpdated GrayscaleSoftcopyPresentationStateCompositeIOD.SeriesInformationEntity"}),
              t.atIOD.heard());
    EXPECT_EQ(0, t.iod->isSeriesInformationEntityPresent());
}

// ---- Tags that several modules carry: the module saved last wins ------------------------------------------

TEST_F(PresentationState, TheModuleSavedLastWinsATagSeveralCarry) {
    PresentationInformationEntity entity;
    auto* stateShutter = new PresentationStateShutterModule;
    // The three shutter modules all write (0018,1622). Giving them the values 1, 2 and 3 lets the
    // saved number tell which module wrote last.
    stateShutter->setShutterPresentationValueElement(1);
    auto* display = new DisplayShutterModule;
    display->setShutterPresentationValueElement(2);
    auto* bitmap = new BitmapDisplayShutterModule;
    bitmap->setShutterPresentationValueElement(3);
    auto* identification = new PresentationStateIdentificationModule;
    identification->setInstanceNumberElement(7);
    auto* common = new SOPCommonModule;
    common->setInstanceNumberElement(8);
    auto* stateMask = new PresentationStateMaskModule;
    stateMask->setRecommendedViewingModeElement("SUB");
    entity.setPresentationStateShutterModule(stateShutter);
    entity.setDisplayShutterModule(display);
    entity.setBitmapDisplayShutterModule(bitmap);
    entity.setPresentationStateIdentificationModule(identification);
    entity.setSOPCommonModule(common);
    entity.setPresentationStateMaskModule(stateMask);
    auto* mask = new MaskModule;
    // The module holds only the sequence and no viewing mode. That is enough to have it saved, and
    // its empty viewing mode then replaces the SUB of the presentation state mask module.
    mask->setMaskSubtractionSequenceElementPresent(1);
    entity.setMaskModule(mask);

    const auto saved = [&] {
        // A fresh target for each call, so that a value from an earlier save cannot hide a module
        // that no longer writes.
        DICOMDataObject target;
        entity.save(target);
        return std::make_pair(target.GetUINT16(0x0018, 0x1622), ValueText(target, 0x0020, 0x0013));
    };
    using Saved = std::pair<unsigned short, std::string>;
    EXPECT_EQ(Saved(3, "8 "), saved());
    DICOMDataObject target;
    entity.save(target);
    EXPECT_EQ("", ValueText(target, 0x0028, 0x1090)) << "the mask module writes its viewing mode, empty";
    // Tells an element that exists with no value from one that was not written, which the text
    // comparison alone does not settle.
    ASSERT_NE(nullptr, target.GetVR(0x0028, 0x1090));
    // A mask module that holds nothing is not saved: the presentation state mask module's value stays.
    entity.setMaskModule(new MaskModule);
    DICOMDataObject withoutMask;
    entity.save(withoutMask);
    EXPECT_EQ("SUB ", ValueText(withoutMask, 0x0028, 0x1090));

    // Clears the winners' values but keeps the modules, to uncover who wrote before them: 3 gives
    // way to 2 and instance number 8 to 7. Clearing the display shutter's value next leaves 1,
    // which fixes the order state, display, bitmap.
    bitmap->setShutterPresentationValueElementPresent(0);
    common->setInstanceNumberElementPresent(0);
    EXPECT_EQ(Saved(2, "7 "), saved());
    display->setShutterPresentationValueElementPresent(0);
    EXPECT_EQ(1, saved().first);
}

// ---- Copies ---------------------------------------------------------------------------------------------

TEST_F(PresentationState, CopiesAndAssignmentsSurviveTheirSource) {
    DICOMDataObject source;
    PutText(source, 0x0010, 0x0010, "DOE^JANE");
    PutText(source, 0x0023, 0x0010, "QUORIN0");
    PutRaw(source, 0x0023, 0x1049, containers::Stored<float>({1, 2}, source.GetEndian()), "FL");
    PutRaw(source, 0x0028, 0x2000, "ICC!", "OB");
    // The reference is what a freshly created IOD saves, not the source itself, because a save
    // also writes elements the source lacks.
    DICOMDataObject expected;
    std::unique_ptr<PseudoColorSoftcopyPresentationStateCompositeIOD>(
        PseudoColorSoftcopyPresentationStateCompositeIOD::create(source))
        ->save(expected);
    // Guards the comparisons below: the kernel and the profile are the arrays a shallow copy would
    // share, and without them in the reference the test would prove little.
    ASSERT_NE(nullptr, expected.GetVR(0x0023, 0x1049));
    ASSERT_NE(nullptr, expected.GetVR(0x0028, 0x2000));

    containers::CopyAssignDestroyInEveryOrder<PseudoColorSoftcopyPresentationStateCompositeIOD>(
        [&](bool full) {
            // A local data set that is gone when the lambda returns, so an IOD created from it
            // must not go on referring to it.
            DICOMDataObject nothing;
            return std::unique_ptr<PseudoColorSoftcopyPresentationStateCompositeIOD>(
                PseudoColorSoftcopyPresentationStateCompositeIOD::create(full ? source : nothing));
        },
        [&](const PseudoColorSoftcopyPresentationStateCompositeIOD& copy,
            const PseudoColorSoftcopyPresentationStateCompositeIOD& original) {
            DICOMDataObject a, b;
            // Both sides are saved and compared with the reference, so a copy that damages its
            // original is caught as well as an incomplete copy.
            copy.save(a);
            original.save(b);
            EXPECT_EQ("", containers::Difference(expected, a, true));
            EXPECT_EQ("", containers::Difference(expected, b, true));
        });

    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> gray(
        GrayscaleSoftcopyPresentationStateCompositeIOD::create(source));
    GrayscaleSoftcopyPresentationStateCompositeIOD assigned;
    assigned = *gray;
    // Printed before the source is destroyed. The assigned IOD must give the same text afterwards,
    // from entities and modules of its own.
    const std::string printed = Str(gray->toString(0));
    gray.reset();
    EXPECT_EQ(printed, Str(assigned.toString(0)));
}

}  // namespace
