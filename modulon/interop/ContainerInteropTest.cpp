// The generated containers against independent DICOM tools: files written by pydicom's authors and by
// dcmtk's dump2dcm are read into the containers and saved into empty data sets, which must equal the
// source element by element (trailing blanks aside); dcmtk's dcmdump of the file we write shows the same
// values as its dump of the source. The dump2dcm fixture also goes through big-endian and implicit-VR
// encodings made by dcmconv.
#include <gtest/gtest.h>

#include "modulon/codes/AdmittingDiagnosesCodeSequence.h"
#include "modulon/codes/CodingSchemeIdentificationSequence.h"
#include "modulon/codes/ConceptCodeSequence.h"
#include "modulon/codes/ConceptNameCodeSequence.h"
#include "modulon/codes/DeidentificationMethodCodeSequence.h"
#include "modulon/codes/DigitalSignaturePurposeCodeSequence.h"
#include "modulon/codes/HL7DocumentTypeCodeSequence.h"
#include "modulon/codes/HL7StructuredDocumentReferenceSequence.h"
#include "modulon/codes/HangingProtocolUserIdentificationCodeSequence.h"
#include "modulon/codes/InstitutionCodeSequence.h"
#include "modulon/codes/MeasurementUnitsCodeSequence.h"
#include "modulon/codes/OperatorIdentificationSequence.h"
#include "modulon/codes/PatientBreedCodeSequence.h"
#include "modulon/codes/PatientSpeciesCodeSequence.h"
#include "modulon/codes/PerformingPhysicianIdentificationSequence.h"
#include "modulon/codes/PhysicianOfRecordIdentificationSequence.h"
#include "modulon/codes/PhysicianReadingStudyIdentificationSequence.h"
#include "modulon/codes/ProcedureCodeSequence.h"
#include "modulon/codes/PurposeOfReferenceCodeSequence.h"
#include "modulon/codes/ReasonForRequestedProcedureCodeSequence.h"
#include "modulon/codes/ReferringPhysicianIdentificationSequence.h"
#include "modulon/patient/BreedRegistrationSequence.h"
#include "modulon/patient/ClinicalTrialSeriesModule.h"
#include "modulon/patient/ClinicalTrialStudyModule.h"
#include "modulon/patient/ClinicalTrialSubjectModule.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/foundation/TCResult.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using containers::Difference;

namespace {

const char* const kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

class ContainerInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool loaded = false;
        if (!loaded) {
            ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
        }
        loaded = true;
    }

    // A folder of the running test's own.
    static fs::path Dir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = fs::path(QN_BINARY_DIR) / "interop-containers" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::create_directories(dir);
        return dir;
    }
};

// Standard output of a command, whose exit status must be 0.
std::string Command(const std::string& command) {
    containers::CommandResult result = containers::RunCommand(command + " 2>/dev/null");
    EXPECT_EQ(0, result.status) << command;
    return result.output;
}

std::unique_ptr<DICOMDataObject> Load(const fs::path& file) {
    auto dataSet = std::make_unique<DICOMDataObject>();
    TCResultCode result;
    int systemError = 0;
    EXPECT_EQ(1, dataSet->LoadFromFile(RWCString(file.c_str()), result, systemError)) << file;
    return dataSet;
}

void Save(DICOMDataObject& dataSet, const fs::path& file, DICOMFileType type) {
    TCResultCode result;
    int systemError = 0;
    ASSERT_EQ(1, dataSet.SaveToFile(file.c_str(), type, result, systemError, 0, nullptr)) << file;
}

// dcmdump's data set of a file, reduced to what the encoding does not change: one line per element with its
// depth, tag, value representation and value (sequences and items with their counts; delimiters, lengths
// and the meta information left out). With `tags`, only the top-level elements of those tags and what
// they hold.
std::vector<std::string> Dump(const fs::path& file, const std::vector<std::string>& tags = {}) {
    std::istringstream text(Command("dcmdump +L -q " + file.string()));
    static const std::regex element(R"(^( *)\(([0-9a-f]{4},[0-9a-f]{4})\) (\w\w) (.*?) +# +\S+, \S+ \S+$)");
    static const std::regex count(R"(#=(\d+))");
    std::vector<std::string> out;
    bool dataSet = false;
    bool keep = tags.empty();
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("# Dicom-Data-Set", 0) == 0)
            dataSet = true;
        std::smatch m;
        if (!dataSet || !std::regex_match(line, m, element))
            continue;
        const size_t depth = m[1].length() / 2;
        const std::string tag = m[2];
        if (depth == 0 && !tags.empty())
            keep = std::find(tags.begin(), tags.end(), tag) != tags.end();
        if (!keep || tag == "fffe,e00d" || tag == "fffe,e0dd")
            continue;
        std::string value = m[4];
        std::smatch n;
        if ((m[3] == "SQ" || tag == "fffe,e000") && std::regex_search(value, n, count))
            value = "#=" + n[1].str();
        out.push_back(std::to_string(depth) + " " + tag + " " + m[3].str() + " " + value);
    }
    return out;
}

template <class S> void ThroughSequence(const DICOMDataObject& source, DICOMDataObject& target, unsigned short group,
                                        unsigned short element) {
    S sequence;
    sequence.readFrom(source, group, element);
    sequence.writeTo(target, MVRFactory<VR>(target), group, element);
}

template <class M> void ThroughModule(const DICOMDataObject& source, DICOMDataObject& target) {
    std::unique_ptr<M> module(M::create(source));
    module->save(target);
}

// Every container of the fixture: the sequences it holds at the top level and the three clinical-trial
// modules, each read from the source and saved into the target.
void ThroughEveryContainer(const DICOMDataObject& source, DICOMDataObject& target) {
    ThroughSequence<InstitutionCodeSequence>(source, target, 0x0008, 0x0082);
    ThroughSequence<ReferringPhysicianIdentificationSequence>(source, target, 0x0008, 0x0096);
    ThroughSequence<CodingSchemeIdentificationSequence>(source, target, 0x0008, 0x0110);
    ThroughSequence<ProcedureCodeSequence>(source, target, 0x0008, 0x1032);
    ThroughSequence<PhysicianOfRecordIdentificationSequence>(source, target, 0x0008, 0x1049);
    ThroughSequence<PerformingPhysicianIdentificationSequence>(source, target, 0x0008, 0x1052);
    ThroughSequence<PhysicianReadingStudyIdentificationSequence>(source, target, 0x0008, 0x1062);
    ThroughSequence<OperatorIdentificationSequence>(source, target, 0x0008, 0x1072);
    ThroughSequence<AdmittingDiagnosesCodeSequence>(source, target, 0x0008, 0x1084);
    ThroughSequence<PatientSpeciesCodeSequence>(source, target, 0x0010, 0x2202);
    ThroughSequence<PatientBreedCodeSequence>(source, target, 0x0010, 0x2293);
    ThroughSequence<BreedRegistrationSequence>(source, target, 0x0010, 0x2294);
    ThroughSequence<DeidentificationMethodCodeSequence>(source, target, 0x0012, 0x0064);
    ThroughSequence<MeasurementUnitsCodeSequence>(source, target, 0x0040, 0x08EA);
    ThroughSequence<ReasonForRequestedProcedureCodeSequence>(source, target, 0x0040, 0x100A);
    ThroughSequence<ConceptNameCodeSequence>(source, target, 0x0040, 0xA043);
    ThroughSequence<ConceptCodeSequence>(source, target, 0x0040, 0xA168);
    ThroughSequence<PurposeOfReferenceCodeSequence>(source, target, 0x0040, 0xA170);
    ThroughSequence<HL7StructuredDocumentReferenceSequence>(source, target, 0x0040, 0xA390);
    ThroughSequence<HL7DocumentTypeCodeSequence>(source, target, 0x0040, 0xE006);
    ThroughSequence<HangingProtocolUserIdentificationCodeSequence>(source, target, 0x0072, 0x000E);
    ThroughSequence<DigitalSignaturePurposeCodeSequence>(source, target, 0x0400, 0x0401);
    ThroughModule<ClinicalTrialSubjectModule>(source, target);
    ThroughModule<ClinicalTrialStudyModule>(source, target);
    ThroughModule<ClinicalTrialSeriesModule>(source, target);
}

void CopyElement(const DICOMDataObject& source, DICOMDataObject& target, unsigned short group, unsigned short element) {
    if (const VR* found = source.GetVR(group, element))
        target.ReplaceVR(new VR(*found));
}

// A copy of the item data set holding only the elements of the given tags (of group 0008).
std::unique_ptr<DICOMDataObject> Only(const DICOMDataObject& item, std::initializer_list<unsigned short> elements) {
    auto out = std::make_unique<DICOMDataObject>(item.GetEndian());
    for (unsigned short element : elements)
        CopyElement(item, *out, 0x0008, element);
    return out;
}

// Every item data set of the sequences of the tag, at any depth.
void CollectItems(const DICOMObject& dataSet, unsigned short group, unsigned short element,
                  std::vector<const DICOMDataObject*>& out) {
    for (const VR* found : containers::Elements(dataSet)) {
        const SequenceVR* sequence = found->GetAsSequenceVR();
        if (!sequence || !sequence->GetSequenceArray())
            continue;
        for (const DICOMDataObject* item : *sequence->GetSequenceArray()) {
            if (found->GetGroup() == group && found->GetElement() == element)
                out.push_back(item);
            CollectItems(*item, group, element, out);
        }
    }
}

TEST_F(ContainerInterop, PydicomCodeItemsGoThroughTheContainers) {
    const fs::path dir = Dir();
    for (const char* name : {"reportsi.dcm", "test-SR.dcm"}) {
        SCOPED_TRACE(name);
        const fs::path file = fs::path(kPydicom) / name;
        std::unique_ptr<DICOMDataObject> source = Load(file);

        // Every Concept Name Code and Coding Scheme Identification item, wherever it stands.
        std::vector<const DICOMDataObject*> names, schemes;
        CollectItems(*source, 0x0040, 0xA043, names);
        CollectItems(*source, 0x0008, 0x0110, schemes);
        EXPECT_GT(names.size(), 0u);
        for (const DICOMDataObject* item : names) {
            std::unique_ptr<ConceptNameCodeSequenceItem> read(ConceptNameCodeSequenceItem::create(*item));
            DICOMDataObject target;
            read->save(target);
            // The items of test-SR.dcm also hold a Coding Scheme UID, which a coded entry does not keep.
            EXPECT_EQ("", Difference(*Only(*item, {0x0100, 0x0102, 0x0103, 0x0104, 0x010F, 0x0105, 0x0106, 0x010B,
                                                   0x0107, 0x010D}),
                                     target, true));
        }
        for (const DICOMDataObject* item : schemes) {
            std::unique_ptr<CodingSchemeIdentificationSequenceItem> read(
                CodingSchemeIdentificationSequenceItem::create(*item));
            DICOMDataObject target;
            read->save(target);
            EXPECT_EQ("", Difference(*Only(*item, {0x0102, 0x0112, 0x010C, 0x0114, 0x0115, 0x0103, 0x0116}), target,
                                     true));
            EXPECT_EQ("", Difference(*item, target, true));
        }

        // The top-level sequences through their classes, into a file that dcmdump reads back.
        DICOMDataObject target;
        CopyElement(*source, target, 0x0008, 0x0016);
        CopyElement(*source, target, 0x0008, 0x0018);
        ThroughSequence<ConceptNameCodeSequence>(*source, target, 0x0040, 0xA043);
        ThroughSequence<CodingSchemeIdentificationSequence>(*source, target, 0x0008, 0x0110);
        const fs::path written = dir / name;
        Save(target, written, DICOMFileExplicitLittleEndian);
        const std::vector<std::string> tags = {"0008,0110", "0040,a043"};
        const std::vector<std::string> expected = Dump(file, tags);
        EXPECT_GT(expected.size(), 3u);
        EXPECT_EQ(expected, Dump(written, tags));
    }
}

TEST_F(ContainerInterop, EveryAttributeOfTheFixtureInEveryEncoding) {
    const fs::path dir = Dir();
    // The fixture in the repository, made into a file by dump2dcm and re-encoded by dcmconv.
    const fs::path dump = dir / "containers.dump";
    fs::copy_file(fs::path(QN_SOURCE_DIR) / "modulon/interop/fixtures/containers.dump", dump,
                  fs::copy_options::overwrite_existing);
    const fs::path explicitLittle = dir / "explicit-little.dcm";
    Command("dump2dcm " + dump.string() + " " + explicitLittle.string());
    const fs::path big = dir / "explicit-big.dcm";
    Command("dcmconv +tb " + explicitLittle.string() + " " + big.string());
    const fs::path implicit = dir / "implicit.dcm";
    Command("dcmconv +ti " + explicitLittle.string() + " " + implicit.string());

    struct Encoding {
        const fs::path& file;
        DICOMFileType type;
    };
    const Encoding encodings[] = {{explicitLittle, DICOMFileExplicitLittleEndian},
                                  {big, DICOMFileExplicitBigEndian},
                                  {implicit, DICOMFileImplicitLittleEndian}};
    const std::vector<std::string> original = Dump(explicitLittle);
    EXPECT_GT(original.size(), 130u);
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(encoding.file.filename().string());
        std::unique_ptr<DICOMDataObject> source = Load(encoding.file);
        DICOMDataObject target(source->GetEndian());
        CopyElement(*source, target, 0x0008, 0x0016);
        CopyElement(*source, target, 0x0008, 0x0018);
        ThroughEveryContainer(*source, target);
        EXPECT_EQ("", Difference(*source, target, true));

        const fs::path written = dir / ("ours-" + encoding.file.filename().string());
        Save(target, written, encoding.type);
        EXPECT_EQ(Dump(encoding.file), Dump(written));
        if (encoding.type != DICOMFileImplicitLittleEndian) {
            EXPECT_EQ(original, Dump(written)) << "the values of every encoding are the fixture's";
        }
    }
}

}  // namespace
