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
#include "modulon/interop/InteropSupport.h"
#include "modulon/patient/BreedRegistrationSequence.h"
#include "modulon/patient/ClinicalTrialSeriesModule.h"
#include "modulon/patient/ClinicalTrialStudyModule.h"
#include "modulon/patient/ClinicalTrialSubjectModule.h"

#include <string>
#include <vector>

using containers::Difference;
using namespace interop;

namespace {

using ContainerInterop = InteropTest;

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

// A copy of the item data set holding only the elements of the given tags (of group 0008).
std::unique_ptr<DICOMDataObject> Only(const DICOMDataObject& item, std::initializer_list<unsigned short> elements) {
    auto out = std::make_unique<DICOMDataObject>(item.GetEndian());
    for (unsigned short element : elements)
        CopyElement(item, *out, 0x0008, element);
    return out;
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
    // The fixture in the repository, made into a file by dump2dcm and re-encoded by dcmconv.
    ExpectEveryEncodingAlike(Dir(), "containers.dump", 130, ThroughEveryContainer);
}

}  // namespace
