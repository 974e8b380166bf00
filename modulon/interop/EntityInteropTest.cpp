// The patient, study, series, equipment and file entities and the SOP common module against independent
// DICOM tools: pydicom's test files are read into them and saved into an empty data set in the source's
// byte order, written as a file of the source's encoding and compared with the source in dcmtk's dcmdump;
// a presentation state made by dcmtk's dcmpsmk is read and saved over itself, and dcmtk's dcmpschk and
// dicom3tools' dciodvfy judge the result.
#include <gtest/gtest.h>

#include "modulon/interop/InteropSupport.h"
#include "modulon/patient/EquipmentInformationEntity.h"
#include "modulon/patient/FileInformationEntity.h"
#include "modulon/patient/OtherPatientIDSequence.h"
#include "modulon/patient/PatientInformationEntity.h"
#include "modulon/patient/PatientModule.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/patient/SOPCommonModule.h"
#include "modulon/patient/SeriesInformationEntity.h"
#include "modulon/patient/StudyInformationEntity.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;
using namespace interop;

namespace {

using EntityInterop = InteropTest;

// The tags the modules write when their attribute is absent (their Type 2 attributes), as dcmdump names
// them: the only elements a plain round trip may add, each without value.
const std::set<std::string> kWrittenWhenAbsent = {
    "0008,0020", "0008,0030", "0008,0050", "0008,0090", "0020,0010",  // general study
    "0020,0011",                                                      // general series
    "0008,0070",                                                      // general equipment
    "0010,0010", "0010,0020", "0010,0030", "0010,0040",               // patient
};

// Reads the source into the five entities and a SOP common module and saves them into the target.
void ThroughEntities(const DICOMDataObject& source, DICOMDataObject& target) {
    std::unique_ptr<PatientInformationEntity> patient(PatientInformationEntity::create(source));
    std::unique_ptr<StudyInformationEntity> study(StudyInformationEntity::create(source));
    std::unique_ptr<SeriesInformationEntity> series(SeriesInformationEntity::create(source));
    std::unique_ptr<EquipmentInformationEntity> equipment(EquipmentInformationEntity::create(source));
    std::unique_ptr<FileInformationEntity> file(FileInformationEntity::create(source));
    std::unique_ptr<SOPCommonModule> common(SOPCommonModule::create(source));
    patient->save(target);
    study->save(target);
    series->save(target);
    equipment->save(target);
    file->save(target);
    common->save(target);
}

// dcmdump's lines of a file grouped by top-level element ("gggg,eeee"), each element with what it holds.
// Text values lose their trailing blanks; DS and IS values are compared as numbers, since the containers
// write a decimal in its shortest form ("80.0000" as "80").
std::map<std::string, std::vector<std::string>> Elements(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> out;
    std::string current;
    for (std::string line : Dump(file)) {
        std::istringstream fields(line);
        std::string depth, tag, type;
        fields >> depth >> tag >> type;
        std::string value;
        std::getline(fields, value);
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
            std::string inner = value.substr(1, value.size() - 2);
            while (!inner.empty() && inner.back() == ' ')
                inner.pop_back();
            if (type == "DS" || type == "IS") {
                std::string numbers;
                std::istringstream parts(inner);
                for (std::string part; std::getline(parts, part, '\\');)
                    numbers += (numbers.empty() ? "" : "\\") + std::to_string(std::strtod(part.c_str(), nullptr));
                inner = numbers;
            }
            value = "[" + inner + "]";
        }
        if (depth == "0")
            current = tag;
        out[current].push_back(depth + " " + tag + " " + type + " " + value);
    }
    return out;
}

DICOMFileType TypeOf(const DICOMDataObject& meta) {
    RWCString syntax;
    meta.GetString(0x0002, 0x0010, syntax);
    if (syntax == "1.2.840.10008.1.2")
        return DICOMFileImplicitLittleEndian;
    if (syntax == "1.2.840.10008.1.2.2")
        return DICOMFileExplicitBigEndian;
    return DICOMFileExplicitLittleEndian;
}

TEST_F(EntityInterop, PydicomFilesGoThroughTheEntities) {
    const fs::path dir = Dir();
    struct Source {
        const char* name;
        size_t covered;                     // the elements that go through
        std::vector<std::string> kept;      // sequences that must come through, with their item counts
    };
    const Source sources[] = {
        {"CT_small.dcm", 36, {"0010,1002 SQ #=2"}},
        {"MR_small.dcm", 33, {}},
        {"MR_small_bigendian.dcm", 33, {}},
        {"reportsi.dcm", 25, {"0008,0110 SQ #=1", "0008,1111 SQ #=0"}},
        {"rtplan.dcm", 24, {}},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const fs::path file = fs::path(kPydicom) / s.name;
        std::unique_ptr<DICOMDataObject> source = Load(file);
        DICOMDataObject target(source->GetEndian());
        ThroughEntities(*source, target);

        // The file meta information goes through the file entity as it stands in the file.
        std::unique_ptr<DICOMDataObject> meta = LoadMetaGroup(file);
        std::unique_ptr<FileInformationEntity> fileEntity(FileInformationEntity::create(*meta));
        DICOMDataObject metaTarget;
        fileEntity->save(metaTarget);
        EXPECT_EQ("", Difference(*meta, metaTarget, true));

        // No clinical-trial element appears on a plain round trip.
        for (const VR* element : containers::Elements(target))
            EXPECT_NE(0x0012, element->GetGroup()) << containers::TagText(element->GetGroup(), element->GetElement());

        const fs::path written = dir / s.name;
        Save(target, written, TypeOf(*meta));
        const std::map<std::string, std::vector<std::string>> before = Elements(file);
        const std::map<std::string, std::vector<std::string>> after = Elements(written);
        size_t same = 0;
        for (const auto& [tag, lines] : after) {
            SCOPED_TRACE(tag);
            const auto found = before.find(tag);
            if (found == before.end()) {
                EXPECT_EQ(1u, kWrittenWhenAbsent.count(tag)) << "added";
                EXPECT_EQ(1u, lines.size());
                EXPECT_NE(std::string::npos, lines[0].find("(no value available)")) << lines[0];
                continue;
            }
            EXPECT_EQ(found->second, lines);
            ++same;
        }
        EXPECT_EQ(s.covered, same);
        for (const std::string& kept : s.kept) {
            const std::string tag = kept.substr(0, 9);
            ASSERT_EQ(1u, after.count(tag)) << kept;
            EXPECT_EQ("0 " + kept, after.at(tag)[0]);
        }
    }
}

TEST_F(EntityInterop, PresentationStateOfDcmpsmkSavedOverItself) {
    const fs::path dir = Dir();
    const fs::path image = fs::path(kPydicom) / "CT_small.dcm";
    const fs::path made = dir / "gsps.dcm";
    Command("dcmpsmk " + image.string() + " " + made.string());

    std::unique_ptr<DICOMDataObject> source = Load(made);
    std::unique_ptr<DICOMDataObject> target = Load(made);
    ThroughEntities(*source, *target);
    EXPECT_EQ("", Difference(*source, *target, true));
    // Written with a Source AE Title of all 16 characters: the toolkit pads a title to 16 characters with
    // blanks (all blanks when it is given none), and dcmpschk, which recounts the meta group with the
    // title's blanks left out, would report the group length as wrong.
    const fs::path ours = dir / "ours.dcm";
    TCResultCode result;
    int systemError = 0;
    ASSERT_EQ(1, target->SaveToFile(ours.c_str(), DICOMFileExplicitLittleEndian, RWCString("QUORINVIEWERNODE"), result,
                                    systemError, 0, nullptr));

    const containers::CommandResult check = containers::RunCommand("dcmpschk " + ours.string() + " 2>&1");
    EXPECT_EQ(0, check.status) << check.output;
    EXPECT_NE(std::string::npos, check.output.find("Test passed")) << check.output;

    // dciodvfy finds nothing in ours that it did not find in the original.
    auto findings = [](const fs::path& file) {
        std::set<std::string> out;
        std::istringstream lines(containers::RunCommand("dciodvfy " + file.string() + " 2>&1").output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Error", 0) == 0 || line.rfind("Warning", 0) == 0)
                out.insert(line);
        return out;
    };
    const std::set<std::string> original = findings(made);
    for (const std::string& finding : findings(ours))
        EXPECT_EQ(1u, original.count(finding)) << finding;

    // The Referenced Series Sequence answers for the image it references with its one item.
    ReferencedSeriesSequence references;
    ReferencedSeriesSequence::readIndexedFrom(references, *source, 0x0008, 0x1115);
    ASSERT_EQ(1u, references.length());
    RWCString imageUID;
    Load(image)->GetString(0x0008, 0x0018, imageUID);
    RWTPtrOrderedVector<ReferencedSeriesSequenceItem> items;
    references.getItems(items, imageUID, 1);
    ASSERT_EQ(1u, items.entries());
    EXPECT_EQ(references.at(0), items.at(0));
    references.getItems(items, imageUID);
    EXPECT_EQ(1u, items.entries());
    references.getItems(items, RWCString("1.2.3.4"));
    EXPECT_EQ(0u, items.entries()) << "an image it does not reference";
}

}  // namespace
