// Digital signatures, MAC parameters, encrypted attributes, file meta information and general equipment
// against independent DICOM tools: a dump2dcm fixture in three encodings and pydicom's CT_small.dcm are
// read into the containers and saved again; the result equals its source element by element and in
// dcmtk's dcmdump.
#include <gtest/gtest.h>

#include "modulon/codes/DigitalSignaturesSequence.h"
#include "modulon/codes/EncryptedAttributesSequence.h"
#include "modulon/codes/MACParametersSequence.h"
#include "modulon/interop/InteropSupport.h"
#include "modulon/patient/FileMetaInformationModule.h"
#include "modulon/patient/GeneralEquipmentModule.h"
#include "modulon/tests/DataSetSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using containers::Difference;
using namespace interop;

namespace {

using SignaturesInterop = InteropTest;

// Built with the length, so a zero byte inside the text does not end it.
std::string Str(const RWCString& text) { return std::string(text.data(), text.length()); }

// The data set without the element of the tag (group 0002).
std::unique_ptr<DICOMDataObject> Without(const DICOMDataObject& dataSet, unsigned short element) {
    // Works on a copy, so the caller's data set stays whole. RemoveVR hands the removed element
    // back, and it is deleted here to avoid a leak.
    auto out = std::make_unique<DICOMDataObject>(dataSet);
    delete out->RemoveVR(0x0002, element);
    return out;
}

TEST_F(SignaturesInterop, FileMetaInformationOfPydicomAndDump2dcm) {
    const fs::path dir = Dir();
    const fs::path dump = dir / "meta.dump";
    // Overwriting lets the test run again in a directory that still holds an earlier copy; without
    // it copy_file would throw.
    fs::copy_file(fs::path(QN_SOURCE_DIR) / "modulon/interop/fixtures/meta.dump", dump,
                  fs::copy_options::overwrite_existing);
    const fs::path made = dir / "meta.dcm";
    Command("dump2dcm " + dump.string() + " " + made.string());

    using Present = std::function<int(const FileMetaInformationModule&)>;
    // Pairs each element of group 0002 with the getter of its flag, so that one loop can check
    // presence and absence alike. The table has nine tags and the first source seven elements, so
    // at least two flags have to be 0 there.
    const std::vector<std::pair<unsigned short, Present>> flags = {
        {0x0001, [](const FileMetaInformationModule& m) { return m.isFileMetaInformationVersionElementPresent(); }},
        {0x0002, [](const FileMetaInformationModule& m) { return m.isMediaStorageSOPClassUIDElementPresent(); }},
        {0x0003, [](const FileMetaInformationModule& m) { return m.isMediaStorageSOPInstanceUIDElementPresent(); }},
        {0x0010, [](const FileMetaInformationModule& m) { return m.isTransferSyntaxUIDElementPresent(); }},
        {0x0012, [](const FileMetaInformationModule& m) { return m.isImplementationClassUIDElementPresent(); }},
        {0x0013, [](const FileMetaInformationModule& m) { return m.isImplementationVersionNameElementPresent(); }},
        {0x0016, [](const FileMetaInformationModule& m) { return m.isSourceApplicationEntityTitleElementPresent(); }},
        {0x0100, [](const FileMetaInformationModule& m) { return m.isPrivateInformationCreatorUIDElementPresent(); }},
        {0x0102, [](const FileMetaInformationModule& m) { return m.isPrivateInformationElementPresent(); }},
    };
    struct Source {
        fs::path file;
        const char* title;  // as stored: no leading blanks, 16 characters
        size_t elements;
    };
    // The titles are padded to the full 16 characters: STATION has 7, followed by 9 blanks.
    const Source sources[] = {{fs::path(kPydicom) / "CT_small.dcm", "CLUNIE1         ", 7},
                              {made, "STATION         ", 9}};
    for (const Source& source : sources) {
        SCOPED_TRACE(source.file.filename().string());
        std::unique_ptr<DICOMDataObject> meta = LoadMetaGroup(source.file);
        ASSERT_EQ(source.elements, meta->Entries());
        std::unique_ptr<FileMetaInformationModule> module(FileMetaInformationModule::create(*meta));
        // A missing element gives a null pointer and so an expected 0, which makes a flag raised
        // without an element fail too.
        for (const auto& [element, present] : flags)
            EXPECT_EQ(meta->GetVR(0x0002, element) ? 1 : 0, present(*module)) << std::hex << element;
        EXPECT_EQ(0, module->isFileMetaInformationGroupLengthElementPresent());
        EXPECT_STREQ(source.title, module->getSourceApplicationEntityTitleElement());
        const std::string printed = Str(module->toString(0));
        EXPECT_NE(std::string::npos,
                  printed.find(std::string("itsSourceApplicationEntityTitleElement = (16 bytes) ") + source.title));
        // The version is the bytes 0 and 1: the zero prints as nothing before the comma, the one
        // as an octal escape.
        EXPECT_NE(std::string::npos, printed.find("itsFileMetaInformationVersionElement = \n{\n  , \\001\n}"));

        DICOMDataObject target;
        module->save(target);
        // The title is checked by itself because the module saves it padded, which need not equal
        // the source's value. The comparison after it therefore leaves 0016 out on both sides.
        EXPECT_EQ(source.title, ValueText(target, 0x0002, 0x0016)) << "the title is saved as 16 characters";
        EXPECT_EQ("", Difference(*Without(*meta, 0x0016), *Without(target, 0x0016), true));
    }

    // The private bytes print as what they code: Q, U, O, a zero byte as nothing, the others escaped.
    std::unique_ptr<FileMetaInformationModule> module(FileMetaInformationModule::create(*LoadMetaGroup(made)));
    // The escapes are octal: 377 is 255 and 200 is 128. Nothing follows the last comma because the
    // eighth byte is zero.
    EXPECT_NE(std::string::npos,
              Str(module->toString(0)).find("itsPrivateInformationElement = \n{\n  Q, U, O, , \\001, \\377, \\200, \n}"));
}

TEST_F(SignaturesInterop, PixelPaddingValueOfCTSmallStaysSigned) {
    const fs::path file = fs::path(kPydicom) / "CT_small.dcm";
    std::unique_ptr<DICOMDataObject> source = Load(file);
    std::unique_ptr<GeneralEquipmentModule> module(GeneralEquipmentModule::create(*source));
    // The getter gives the raw 16 bits: 0xF830 is 63536, and 63536 - 65536 = -2000 when read as
    // signed. The padding value may be US or SS, so the type kept beside it decides which number
    // is meant.
    EXPECT_EQ(0xF830, module->getPixelPaddingValueElement());
    EXPECT_EQ("SS", Str(module->getPixelPaddingValueElementActualDataTypeCode()));
    EXPECT_EQ(1, module->isSoftwareVersionElementPresent());

    DICOMDataObject target;
    // The equipment module does not carry the SOP class and instance, which identify the object in
    // a DICOM file, so they are copied over by hand.
    CopyElement(*source, target, 0x0008, 0x0016);
    CopyElement(*source, target, 0x0008, 0x0018);
    module->save(target);
    for (unsigned short element : {0x0070, 0x1090})
        EXPECT_EQ(ValueText(*source, 0x0008, element), ValueText(target, 0x0008, element));
    const fs::path written = Dir() / "equipment.dcm";
    Save(target, written, DICOMFileExplicitLittleEndian);
    const std::vector<std::string> tags = {"0008,0070", "0008,1090", "0018,1020", "0028,0120"};
    const std::vector<std::string> expected = Dump(file, tags);
    // Fatal, because expected[3] is read next. The dump follows tag order, so the padding value is
    // the fourth line.
    ASSERT_EQ(4u, expected.size());
    // Pins the source's own value first, so that the equality below cannot hold for two wrong
    // readings.
    EXPECT_EQ("0 0028,0120 SS -2000", expected[3]);
    EXPECT_EQ(expected, Dump(written, tags));
}

TEST_F(SignaturesInterop, SignaturesFixtureInEveryEncoding) {
    // The callback moves three sequences one after another into the same target, then reads one
    // back. Its ASSERTs leave only the callback, not the test.
    const auto dumps = ExpectEveryEncodingAlike(Dir(), "signatures.dump", 30, [](const DICOMDataObject& source,
                                                                                 DICOMDataObject& target) {
        ThroughSequence<EncryptedAttributesSequence>(source, target, 0x0400, 0x0500);
        ThroughSequence<MACParametersSequence>(source, target, 0x4FFE, 0x0001);
        ThroughSequence<DigitalSignaturesSequence>(source, target, 0xFFFA, 0xFFFA);
        // The signed tags are words that read back the same from what was written.
        MACParametersSequence macs;
        // Read from the target, not the source, so it is the saved form that is checked.
        macs.readFrom(target, 0x4FFE, 0x0001);
        ASSERT_EQ(2u, macs.length());
        // The length counts words, not tags: (0008,0018) and (0020,000d) make four, and index 2 is
        // the group of the second tag, 0x0020.
        ASSERT_EQ(4u, macs.at(0)->getDataElementsSignedElementLength());
        EXPECT_EQ(0x0020, macs.at(0)->getDataElementsSignedElement(2u));
    });
    // Without this count an empty list would pass the loop below unchecked.
    ASSERT_EQ(3u, dumps.size());
    for (const std::vector<std::string>& dumped : dumps)
        EXPECT_NE(dumped.end(), std::find(dumped.begin(), dumped.end(), "2 0400,0020 AT (0008,0018)\\(0020,000d)"));
}

}  // namespace
