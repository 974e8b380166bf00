// The patient, study, series, equipment, file and SOP common containers as their callers use them: the
// printed patient module, the attributes written when absent, the reports up through modules and
// entities, the entity layer, the values of the series module (Series Number, pixel values with their
// type code) and the patient study module, and wrongly typed input.
#include <gtest/gtest.h>

#include "modulon/codes/PurposeOfReferenceCodeSequence.h"
#include "modulon/framework/PSChangeListener.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/patient/ClinicalTrialSeriesModule.h"
#include "modulon/patient/ClinicalTrialStudyModule.h"
#include "modulon/patient/ClinicalTrialSubjectModule.h"
#include "modulon/patient/EquipmentInformationEntity.h"
#include "modulon/patient/FileInformationEntity.h"
#include "modulon/patient/FileMetaInformationModule.h"
#include "modulon/patient/GeneralEquipmentModule.h"
#include "modulon/patient/GeneralSeriesModule.h"
#include "modulon/patient/GeneralStudyModule.h"
#include "modulon/patient/OtherPatientIDSequence.h"
#include "modulon/patient/PatientInformationEntity.h"
#include "modulon/patient/PatientModule.h"
#include "modulon/patient/PatientStudyModule.h"
#include "modulon/patient/PresentationSeriesModule.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/patient/ReferencedStudySequence.h"
#include "modulon/patient/RelatedSeriesSequence.h"
#include "modulon/patient/SOPCommonModule.h"
#include "modulon/patient/SeriesInformationEntity.h"
#include "modulon/patient/StudyInformationEntity.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/datamodel/MVRFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using containers::Difference;
using containers::Str;
using containers::TagText;

namespace {

// The tests share one pattern: fill a container through its setters or from a data set made in
// memory, then compare what it prints, saves or reports with exact expected values. Values travel
// from a source data set through a create call into modules and back out through save into a fresh
// target. Reports travel the other way round, from the changed item or module up to a listener
// registered at the top. Each test builds its own containers, so the data dictionary loaded before
// the first test is all they have in common.
class EntityContainerTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the dictionary is in
    // place before a test creates data sets or asks for an element's type.
    static void SetUpTestSuite() { LoadDataDictionary(); }
};

// Writes down the element paths a container's listeners hear, with the images each report names.
class PathListener : public PSChangeListener {
public:
    void elementUpdated(const RWCString& path, const ReferencedImageSequence* images) override {
        // Both vectors grow by one entry per report, so index i of one belongs to index i of the
        // other. A report sent twice shows up as an extra entry and fails the exact vector
        // comparisons below.
        heard.push_back(Str(path));
        imagesHeard.push_back(images);
    }
    std::vector<std::string> heard;
    // Borrowed pointers, kept to compare addresses and not to read through. A null entry stands
    // for a report that names no images.
    std::vector<const ReferencedImageSequence*> imagesHeard;
};

// The tags of the elements a data set holds, each with its value's length.
std::vector<std::string> TagsAndLengths(const DICOMDataObject& dataSet) {
    // An element without value appears with length 0, for example "(0010,0010) 0", while an
    // element that is missing gives no entry at all. That difference is what the tests of absent
    // attributes depend on.
    std::vector<std::string> out;
    for (const VR* element : containers::Elements(dataSet))
        out.push_back(TagText(element->GetGroup(), element->GetElement()) + " " + std::to_string(element->GetLength()));
    return out;
}

// One attribute is set and the other 22 stay absent, which shows that absent attributes are
// printed too instead of being skipped.
TEST_F(EntityContainerTest, PatientModuleWithOnlyItsNamePrintsTwentyThreeLines) {
    PatientModule module;
    module.setPatientNameElement("DOE^JANE");
    const std::string expected =
        "itsPatientNameElement = \"DOE^JANE\"\n"
        "itsPatientIDElement = <not present>\n"
        "itsIssuerOfPatientIDElement = <not present>\n"
        "itsPatientBirthDateElement = <not present>\n"
        "itsPatientSexElement = <not present>\n"
        "itsReferencedPatientSequenceElement = <not present>\n"
        "itsPatientBirthTimeElement = <not present>\n"
        "itsOtherPatientIDElement = <not present>\n"
        "itsOtherPatientIDSequenceElement = <not present>\n"
        "itsOtherPatientNameElement = <not present>\n"
        "itsEthnicGroupElement = <not present>\n"
        "itsPatientCommentsElement = <not present>\n"
        "itsPatientSpeciesDescriptionElement = <not present>\n"
        "itsPatientSpeciesCodeSequenceElement = <not present>\n"
        "itsPatientBreedDescriptionElement = <not present>\n"
        "itsPatientBreedCodeSequenceElement = <not present>\n"
        "itsBreedRegistrationSequenceElement = <not present>\n"
        "itsResponsiblePersonElement = <not present>\n"
        "itsResponsiblePersonRoleElement = <not present>\n"
        "itsResponsibleOrganizationElement = <not present>\n"
        "itsPatientIdentityRemovedElement = <not present>\n"
        "itsDeidentificationMethodElement = <not present>\n"
        "itsDeidentificationMethodCodeSequenceElement = <not present>";
    // The whole text is compared, so it fixes the order of the attributes, the quotes around a
    // text value and the lack of a line break after the last line. Adding or moving an attribute
    // in the module's printout means changing this text as well.
    EXPECT_EQ(expected, Str(module.toString(0)));
}

TEST_F(EntityContainerTest, AttributesWrittenWhenAbsentAndPresence) {
    // A new module of each kind saves exactly its Type 2 attributes, without value.
    struct Case {
        const char* name;
        std::function<void(DICOMDataObject&)> save;
        std::vector<std::string> written;
    };
    // Each function saves a temporary module on which nothing was set, so what lands in the data
    // set comes from the module's rules for absent attributes alone. An empty list means that such
    // a module writes nothing.
    const Case cases[] = {
        {"patient", [](DICOMDataObject& d) { PatientModule().save(d); },
         {"(0010,0010) 0", "(0010,0020) 0", "(0010,0030) 0", "(0010,0040) 0"}},
        {"general study", [](DICOMDataObject& d) { GeneralStudyModule().save(d); },
         {"(0008,0020) 0", "(0008,0030) 0", "(0008,0050) 0", "(0008,0090) 0", "(0020,0010) 0"}},
        {"general series", [](DICOMDataObject& d) { GeneralSeriesModule().save(d); }, {"(0020,0011) 0"}},
        {"patient study", [](DICOMDataObject& d) { PatientStudyModule().save(d); }, {}},
        {"SOP common", [](DICOMDataObject& d) { SOPCommonModule().save(d); }, {}},
        {"presentation series", [](DICOMDataObject& d) { PresentationSeriesModule().save(d); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICOMDataObject target;
        c.save(target);
        // The vectors are compared as a whole, so an additional element, a missing one or a length
        // other than 0 fails, and so does a different order.
        EXPECT_EQ(c.written, TagsAndLengths(target));
    }
    DICOMDataObject typed;
    PatientModule().save(typed);
    // An element written without value still carries its proper type: PN for the name and DA for
    // the birth date.
    EXPECT_EQ("PN", TypeOf(typed, 0x0010, 0x0010));
    EXPECT_EQ("DA", TypeOf(typed, 0x0010, 0x0030));

    // An absent attribute written when absent replaces the target's element; another one leaves it.
    DICOMDataObject target;
    // The target starts with two elements that the study module also knows. The description
    // (0008,1030) is absent in the module and not written when absent, so "KNEE" survives. The
    // date (0008,0020) is written when absent, so its eight characters give way to a value of
    // length 0.
    PutText(target, 0x0008, 0x1030, "KNEE");
    PutText(target, 0x0008, 0x0020, "20240102");
    GeneralStudyModule study;
    study.setStudyDateElement("20240301");
    // The flag is cleared after the value is set, because setting a value makes an attribute
    // present. Clearing it leaves the value readable through the getter, so a caller has to ask
    // for presence and cannot infer it from the value.
    study.setStudyDateElementPresent(0);
    EXPECT_EQ("20240301", Str(study.getStudyDateElement()));
    study.save(target);
    EXPECT_EQ("KNEE", ValueText(target, 0x0008, 0x1030));
    ASSERT_NE(nullptr, target.GetVR(0x0008, 0x0020));
    EXPECT_EQ(0u, target.GetVR(0x0008, 0x0020)->GetLength());

    // A patient's sex set and then marked absent keeps its value and is written empty.
    PatientModule patient;
    patient.setPatientSexElement("F");
    patient.setPatientSexElementPresent(0);
    EXPECT_EQ("F", Str(patient.getPatientSexElement()));
    EXPECT_EQ(0, patient.isPatientSexElementPresent());
    DICOMDataObject patientTarget;
    patient.save(patientTarget);
    EXPECT_EQ(0u, patientTarget.GetVR(0x0010, 0x0040)->GetLength());

    // A SOP Instance UID marked absent is left out; the module is then empty.
    SOPCommonModule common;
    common.setSOPInstanceUIDElement("1.2.840.10008.1.2.1");
    DICOMDataObject withUID;
    common.save(withUID);
    // DICOM values have an even length, and a UID is filled up with a null byte. This one has 19
    // characters, so 20 bytes are expected; the null is appended as a separate string because it
    // would end a plain literal.
    EXPECT_EQ(std::string("1.2.840.10008.1.2.1") + std::string(1, '\0'), ValueText(withUID, 0x0008, 0x0018));
    common.setSOPInstanceUIDElementPresent(0);
    // Emptiness follows the presence flags: the UID was the one attribute set on this module, so
    // clearing its flag makes the module empty again.
    EXPECT_EQ(1, common.isEmpty());
    DICOMDataObject withoutUID;
    common.save(withoutUID);
    EXPECT_EQ(nullptr, withoutUID.GetVR(0x0008, 0x0018));

    // A related series item with both UIDs writes its purpose of reference, without items; one with
    // nothing is empty, and its sequence writes no item for it.
    auto* related = new RelatedSeriesSequenceItem;
    related->setStudyInstanceUIDElement("1.2.3");
    related->setSeriesInstanceUIDElement("1.2.3.4");
    DICOMDataObject item;
    related->save(item);
    EXPECT_EQ((std::vector<std::string>{"(0020,000D) 6", "(0020,000E) 8", "(0040,A170) 0"}), TagsAndLengths(item));
    EXPECT_EQ("SQ", TypeOf(item, 0x0040, 0xA170));
    EXPECT_EQ(0u, item.GetVR(0x0040, 0xA170)->GetAsSequenceVR()->Entries());
    GeneralSeriesModule series;
    series.getRelatedSeriesSequenceElement().addItem(related);
    // The second item has nothing set. The sequence in memory now holds two items but the saved
    // one has a single entry, so the number of items added and the number written can differ.
    series.getRelatedSeriesSequenceElement().addItem(new RelatedSeriesSequenceItem);
    DICOMDataObject seriesTarget;
    series.save(seriesTarget);
    EXPECT_EQ(1u, seriesTarget.GetVR(0x0008, 0x1250)->GetAsSequenceVR()->Entries());

    // A sequence's presence is stored as given.
    series.setRequestAttributesSequenceElementPresent(5);
    // The flag is not reduced to 0 or 1, so code that reads it has to test for nonzero and not
    // compare with 1.
    EXPECT_EQ(5, series.isRequestAttributesSequenceElementPresent());
    patient.setOtherPatientIDSequenceElementPresent(5);
    EXPECT_EQ(5, patient.isOtherPatientIDSequenceElementPresent());
    // The patient's sex was marked absent above and the sequence has no items, so the flag of 5
    // alone keeps the module from being empty.
    EXPECT_EQ(0, patient.isEmpty());
}

TEST_F(EntityContainerTest, ReportsCarryTheirPathUpThroughModulesAndEntities) {
    // The path is both the expected report and the trace label. The function builds a container,
    // registers the listener and makes the change, and it puts the root of the container into the
    // vector so that it outlives the call.
    struct Case {
        const char* path;
        std::function<void(PathListener&, std::vector<std::unique_ptr<PSChangeHandler>>&)> act;
    };
    const Case cases[] = {
        {"PatientInformationEntity.PatientModule.PatientNameElement",
         [](PathListener& l, auto& keep) {
             auto* entity = new PatientInformationEntity;
             keep.emplace_back(entity);
             entity->setPatientModule(new PatientModule);
             // The listener is registered after the module is set. Setting a module is itself
             // reported, so the other order would add a second path in front of the expected one.
             entity->addListener(l, RWCString());
             entity->getPatientModule()->setPatientNameElement("DOE^JOHN");
         }},
        {"StudyInformationEntity.PatientStudyModule.PatientAgeElement",
         [](PathListener& l, auto& keep) {
             DICOMDataObject nothing;
             // An entity created from a data set without elements already holds its modules, so
             // the getter below can be used without setting a module first.
             auto* entity = StudyInformationEntity::create(nothing);
             keep.emplace_back(entity);
             entity->addListener(l, RWCString());
             entity->getPatientStudyModule()->setPatientAgeElement("045Y");
         }},
        {"PatientModule.OtherPatientIDSequenceElement.OtherPatientIDSequenceItem.PatientIDElement",
         [](PathListener& l, auto& keep) {
             auto* module = new PatientModule;
             keep.emplace_back(module);
             auto* item = new OtherPatientIDSequenceItem;
             module->getOtherPatientIDSequenceElement().addItem(item);
             // Adding an item is a change of its own, so the item goes in before the listener is
             // registered and the item's new ID is the one thing heard.
             module->addListener(l, RWCString());
             item->setPatientIDElement("X-1");
         }},
        {"GeneralStudyModule.Element",
         [](PathListener& l, auto& keep) {
             auto* module = new GeneralStudyModule;
             keep.emplace_back(module);
             module->addListener(l, RWCString());
             // Here the added item is the change under test. The report ends in the plain segment
             // "Element" and does not name the sequence, unlike the report of a change inside an
             // item, which names both the sequence and the item.
             module->getReferencedStudySequenceElement().addItem(new ReferencedStudySequenceItem);
         }},
        {"StudyInformationEntity.PatientStudyModule",
         [](PathListener& l, auto& keep) {
             auto* entity = new StudyInformationEntity;
             keep.emplace_back(entity);
             entity->addListener(l, RWCString());
             entity->setPatientStudyModule(new PatientStudyModule);
         }},
        {"StudyInformationEntity.PatientStudyModule",
         [](PathListener& l, auto& keep) {
             DICOMDataObject nothing;
             auto* entity = StudyInformationEntity::create(nothing);
             keep.emplace_back(entity);
             entity->addListener(l, RWCString());
             entity->setPatientStudyModule(nullptr);
             // The first call removes the module that create made and is reported. The second
             // finds none to remove and has to stay silent, since the comparison below accepts
             // exactly one report.
             entity->setPatientStudyModule(nullptr);
         }},
        {"FileInformationEntity.FileMetaInformationModule.TransferSyntaxUIDElement",
         [](PathListener& l, auto& keep) {
             auto* entity = new FileInformationEntity;
             keep.emplace_back(entity);
             entity->setFileMetaInformationModule(new FileMetaInformationModule);
             entity->addListener(l, RWCString());
             entity->getFileMetaInformationModule()->setTransferSyntaxUIDElement("1.2.840.10008.1.2.1");
         }},
        {"EquipmentInformationEntity.GeneralEquipmentModule.ManufacturerElement",
         [](PathListener& l, auto& keep) {
             DICOMDataObject nothing;
             auto* entity = EquipmentInformationEntity::create(nothing);
             keep.emplace_back(entity);
             entity->addListener(l, RWCString());
             entity->getGeneralEquipmentModule()->setManufacturerElement("ACME");
         }},
        {"SeriesInformationEntity.GeneralSeriesModule.RequestAttributesSequenceElement."
         "RequestAttributesSequenceItem.ReasonForRequestedProcedureElement",
         [](PathListener& l, auto& keep) {
             DICOMDataObject nothing;
             auto* entity = SeriesInformationEntity::create(nothing);
             keep.emplace_back(entity);
             auto* item = new RequestAttributesSequenceItem;
             entity->getGeneralSeriesModule()->getRequestAttributesSequenceElement().addItem(item);
             // The item is already linked under the entity when the listener is added, so the path
             // covers entity, module, sequence, item and attribute, five segments in all.
             entity->addListener(l, RWCString());
             item->setReasonForRequestedProcedureElement("screening");
         }},
        // Items are the parents of the sequences they embed: a change two levels down is heard above,
        // with the path each item's forwarding gives it.
        {"GeneralSeriesModule.RelatedSeriesSequenceElement.RelatedSeriesSequenceItem.RelatedSeriesSequenceElement."
         "PurposeOfReferenceCodeSequenceElement.PurposeOfReferenceCodeSequenceItem.CodeValueElement",
         [](PathListener& l, auto& keep) {
             auto* module = new GeneralSeriesModule;
             keep.emplace_back(module);
             auto* related = new RelatedSeriesSequenceItem;
             module->getRelatedSeriesSequenceElement().addItem(related);
             auto* code = new PurposeOfReferenceCodeSequenceItem;
             related->getPurposeOfReferenceCodeSequenceElement().addItem(code);
             module->addListener(l, RWCString());
             // The path grows on the way up from the code item. The related series item forwards
             // the change under the name RelatedSeriesSequenceElement, and the module adds the
             // same name for the sequence that holds the item, so it occurs twice.
             code->setCodeValueElement("121311");
         }},
        {"GeneralSeriesModule.RelatedSeriesSequenceElement.RelatedSeriesSequenceItem.RelatedSeriesSequenceElement",
         [](PathListener& l, auto& keep) {
             auto* module = new GeneralSeriesModule;
             keep.emplace_back(module);
             auto* related = new RelatedSeriesSequenceItem;
             module->getRelatedSeriesSequenceElement().addItem(related);
             module->addListener(l, RWCString());
             related->getPurposeOfReferenceCodeSequenceElement().addItem(new PurposeOfReferenceCodeSequenceItem);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PathListener listener;
        // Declared after the listener and therefore destroyed before it, so the containers go away
        // while the listener they were given still exists.
        std::vector<std::unique_ptr<PSChangeHandler>> keep;
        c.act(listener, keep);
        EXPECT_EQ(std::vector<std::string>{c.path}, listener.heard);
        // The braces make a vector with one null pointer, not an empty vector: one report was
        // heard, and it named no images.
        EXPECT_EQ(std::vector<const ReferencedImageSequence*>{nullptr}, listener.imagesHeard);
        for (auto& held : keep)
            held->removeListener(listener);
    }

    // A referenced series item reports with its own referenced images, its changes and those of the
    // images it references; a related series item with none.
    auto* series = new ReferencedSeriesSequenceItem;
    // The item is handed to a sequence, yet the listener is registered on the item itself. The
    // paths heard therefore start at the item and do not mention the sequence around it.
    ReferencedSeriesSequence references;
    references.addItem(series);
    PathListener itemListener;
    series->addListener(itemListener, RWCString());
    series->setSeriesInstanceUIDElement("1.2.3");
    series->getReferencedImageSequenceElement().addItem(new ReferencedImageSequenceItem);
    EXPECT_EQ((std::vector<std::string>{"ReferencedSeriesSequenceItem.SeriesInstanceUIDElement",
                                        "ReferencedSeriesSequenceItem.ReferencedSeriesSequenceElement"}),
              itemListener.heard);
    const ReferencedImageSequence* own = &series->getReferencedImageSequenceElement();
    // Both reports carry the address of the sequence embedded in the item, including the first
    // one, which was sent before that sequence had an image.
    EXPECT_EQ((std::vector<const ReferencedImageSequence*>{own, own}), itemListener.imagesHeard);
    // The listener was declared after the sequence that holds the item and is destroyed first, so
    // it has to be taken off here while both exist.
    series->removeListener(itemListener);

    RelatedSeriesSequenceItem related;
    PathListener relatedListener;
    related.addListener(relatedListener, RWCString());
    related.setSeriesInstanceUIDElement("1.2.3");
    EXPECT_EQ(std::vector<std::string>{"RelatedSeriesSequenceItem.SeriesInstanceUIDElement"}, relatedListener.heard);
    EXPECT_EQ(std::vector<const ReferencedImageSequence*>{nullptr}, relatedListener.imagesHeard);
    related.removeListener(relatedListener);
}

TEST_F(EntityContainerTest, AChangeInACopyReachesOnlyTheCopysChain) {
    DICOMDataObject nothing;
    std::unique_ptr<StudyInformationEntity> original(StudyInformationEntity::create(nothing));
    auto* reference = new ReferencedStudySequenceItem;
    original->getGeneralStudyModule()->getReferencedStudySequenceElement().addItem(reference);
    // A copy has to duplicate the items and link the duplicates to its own modules. If a copied
    // item kept its link to the original, the change below would be heard by the wrong listener.
    StudyInformationEntity copy(*original);
    ReferencedStudySequenceItem* copied = copy.getGeneralStudyModule()->getReferencedStudySequenceElement().at(0);
    // Different addresses show that the item was duplicated and is not shared. The test stops here
    // if they are equal, because the checks that follow would then mean nothing.
    ASSERT_NE(reference, copied);

    PathListener toOriginal, toCopy;
    original->addListener(toOriginal, RWCString());
    copy.addListener(toCopy, RWCString());
    copied->setReferencedSOPClassUIDElement("1.2.840.10008.5.1.4.1.1.2");
    EXPECT_TRUE(toOriginal.heard.empty());
    EXPECT_EQ(std::vector<std::string>{"StudyInformationEntity.GeneralStudyModule.ReferencedStudySequenceElement."
                                       "ReferencedStudySequenceItem.ReferencedSOPClassUIDElement"},
              toCopy.heard);
    // The reverse direction: a change in the original reaches its own listener, leaves the copy's
    // count at 1 and does not alter the copied item, whose instance UID is still empty.
    reference->setReferencedSOPInstanceUIDElement("1.2.3");
    EXPECT_EQ(1u, toOriginal.heard.size());
    EXPECT_EQ(1u, toCopy.heard.size());
    EXPECT_EQ("", Str(copied->getReferencedSOPInstanceUIDElement()));

    // The same two levels down, in a copied module: the copied items embed their own copied sequences.
    GeneralSeriesModule module;
    auto* related = new RelatedSeriesSequenceItem;
    module.getRelatedSeriesSequenceElement().addItem(related);
    related->getPurposeOfReferenceCodeSequenceElement().addItem(new PurposeOfReferenceCodeSequenceItem);
    GeneralSeriesModule moduleCopy(module);
    PathListener toModule, toModuleCopy;
    module.addListener(toModule, RWCString());
    moduleCopy.addListener(toModuleCopy, RWCString());
    // Follows the copy through two nested sequences. A link left pointing at the original at
    // either level would raise the wrong listener's count or lose the report.
    moduleCopy.getRelatedSeriesSequenceElement().at(0)->getPurposeOfReferenceCodeSequenceElement().at(0)->setCodeMeaningElement("Source");
    EXPECT_TRUE(toModule.heard.empty());
    EXPECT_EQ(1u, toModuleCopy.heard.size());
    // The modules and entities were declared before their listeners and outlive them, so the
    // registrations are removed before the listeners are destroyed.
    module.removeListener(toModule);
    moduleCopy.removeListener(toModuleCopy);
    original->removeListener(toOriginal);
    copy.removeListener(toCopy);
}

TEST_F(EntityContainerTest, EntitiesHoldPrintAndSaveTheirModules) {
    // Each kind of entity is made in two ways: by its constructor, which gives it no modules, and
    // from a data set, which gives it all of them even if the data set is empty.
    struct Case {
        const char* name;
        std::function<InformationEntity*()> make;
        std::function<InformationEntity*(const DICOMDataObject&)> create;
        const char* absent;             // toString of a new entity
        std::vector<std::string> saved;  // what the entity made from an empty data set writes
    };
    const Case cases[] = {
        {"file", [] { return new FileInformationEntity; },
         [](const DICOMDataObject& d) { return FileInformationEntity::create(d); },
         "itsFileMetaInformationModule = <not present>", {}},
        {"equipment", [] { return new EquipmentInformationEntity; },
         [](const DICOMDataObject& d) { return EquipmentInformationEntity::create(d); },
         "itsGeneralEquipmentModule = <not present>", {"(0008,0070) 0"}},
        {"patient", [] { return new PatientInformationEntity; },
         [](const DICOMDataObject& d) { return PatientInformationEntity::create(d); },
         "itsPatientModule = <not present>\nitsClinicalTrialSubjectModule = <not present>",
         {"(0010,0010) 0", "(0010,0020) 0", "(0010,0030) 0", "(0010,0040) 0"}},
        {"study", [] { return new StudyInformationEntity; },
         [](const DICOMDataObject& d) { return StudyInformationEntity::create(d); },
         "itsGeneralStudyModule = <not present>\nitsPatientStudyModule = <not present>\n"
         "itsClinicalTrialStudyModule = <not present>",
         {"(0008,0020) 0", "(0008,0030) 0", "(0008,0050) 0", "(0008,0090) 0", "(0020,0010) 0"}},
        {"series", [] { return new SeriesInformationEntity; },
         [](const DICOMDataObject& d) { return SeriesInformationEntity::create(d); },
         "itsGeneralSeriesModule = <not present>\nitsClinicalTrialSeriesModule = <not present>\n"
         "itsPresentationSeriesModule = <not present>",
         {"(0020,0011) 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<InformationEntity> fresh(c.make());
        EXPECT_EQ(c.absent, Str(fresh->toString(0)));
        DICOMDataObject none;
        fresh->save(none);
        // Without modules an entity writes nothing, not even the elements its modules would write
        // when absent.
        EXPECT_TRUE(containers::Elements(none).empty());

        // Made from a data set lacking every attribute, it holds every module, each empty; the empty
        // clinical-trial modules write nothing (no group 0012 on a plain round trip).
        DICOMDataObject nothing;
        std::unique_ptr<InformationEntity> made(c.create(nothing));
        std::string empty = c.absent;
        // Derives the second expected text from the first by replacing each marker of 13
        // characters, so "itsPatientModule = <not present>" becomes "itsPatientModule = <empty>".
        // The loop ends because the replacement does not contain the text searched for.
        for (size_t at = empty.find("<not present>"); at != std::string::npos; at = empty.find("<not present>"))
            empty.replace(at, 13, "<empty>");
        EXPECT_EQ(empty, Str(made->toString(0)));
        DICOMDataObject target;
        made->save(target);
        EXPECT_EQ(c.saved, TagsAndLengths(target));
    }

    // A module given to a new entity prints "<empty>" and still writes what it writes when absent.
    PatientInformationEntity patient;
    PathListener listener;
    patient.addListener(listener, RWCString());
    auto* module = new PatientModule;
    patient.setPatientModule(module);
    // Setting the module makes the entity its handler. This is the link by which the module's
    // later changes reach a listener of the entity.
    EXPECT_EQ(&patient, module->getPSChangeHandler());
    EXPECT_EQ("itsPatientModule = <empty>\nitsClinicalTrialSubjectModule = <not present>", Str(patient.toString(0)));
    DICOMDataObject target;
    patient.save(target);
    // The four elements are name, ID, birth date and sex, the same ones an untouched patient
    // module writes on its own.
    EXPECT_EQ(4u, containers::Elements(target).size());

    // The module already held: nothing deleted (the module stays usable), nothing reported.
    patient.setPatientModule(module);
    module->setPatientIDElement("P-7");
    EXPECT_EQ((std::vector<std::string>{"PatientInformationEntity.PatientModule",
                                        "PatientInformationEntity.PatientModule.PatientIDElement"}),
              listener.heard);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the text begins this way. The module's lines are indented by two spaces inside
    // braces.
    EXPECT_EQ(0u, Str(patient.toString(0))
                      .rfind("itsPatientModule =\n{\n  itsPatientNameElement = <not present>\n"
                             "  itsPatientIDElement = \"P-7\"\n",
                             0));
    patient.removeListener(listener);

    // A clinical-trial module that holds something is saved by its entity, with its Type 2 elements; one
    // saved on its own writes them also when it holds nothing.
    DICOMDataObject trial;
    PutText(trial, 0x0012, 0x0051, "BASELINE");
    std::unique_ptr<StudyInformationEntity> study(StudyInformationEntity::create(trial));
    DICOMDataObject withTrial;
    study->save(withTrial);
    EXPECT_EQ("", ValueText(withTrial, 0x0012, 0x0050));
    // An empty value must be told apart from an element that was not written, so the element
    // itself is looked up as well.
    ASSERT_NE(nullptr, withTrial.GetVR(0x0012, 0x0050));
    EXPECT_EQ("BASELINE", ValueText(withTrial, 0x0012, 0x0051));
    DICOMDataObject alone;
    // Saved directly, the empty module writes its three elements. Leaving out empty clinical-trial
    // modules is therefore done by the entity, and code that saves a module itself does not get
    // that behaviour.
    ClinicalTrialSubjectModule().save(alone);
    EXPECT_EQ((std::vector<std::string>{"(0012,0021) 0", "(0012,0030) 0", "(0012,0031) 0"}), TagsAndLengths(alone));
}

TEST_F(EntityContainerTest, SeriesValuesNumbersAndPixelValuesWithTheirType) {
    DICOMDataObject source;
    // The text has a leading space and two values separated by a backslash. The number read is 12:
    // the space is ignored and the first value is taken.
    PutRaw(source, 0x0020, 0x0011, " 12\\56", "IS");
    // The bytes are in little-endian order, so 30 F8 is read as 0xF830. The getter returns these
    // 16 bits unsigned, as 63536, although the type is SS and the same bits mean -2000 as a signed
    // number. The type code is what tells a caller which reading applies.
    PutRaw(source, 0x0028, 0x0108, std::string("\x30\xF8", 2), "SS");
    PutRaw(source, 0x0028, 0x0109, std::string("\x00\x10", 2), "US");
    PutText(source, 0x0008, 0x0060, "CT");
    std::unique_ptr<GeneralSeriesModule> module(GeneralSeriesModule::create(source));
    EXPECT_EQ(12, module->getSeriesNumberElement());
    EXPECT_EQ(0xF830, module->getSmallestPixelValueInSeriesElement());
    EXPECT_EQ("SS", Str(module->getSmallestPixelValueInSeriesElementActualDataTypeCode()));
    EXPECT_EQ("US", Str(module->getLargestPixelValueInSeriesElementActualDataTypeCode()));

    // A signed value is written signed, with the same 16 bits; the type codes survive copies and set
    // no presence flag.
    GeneralSeriesModule copy(*module);
    copy.setSeriesNumberElement(-7);
    copy.setLargestPixelValueInSeriesElementPresent(0);
    // Set after the presence flag was cleared, to show that a type code alone does not bring the
    // attribute back. The save below leaves (0028,0109) out.
    copy.setLargestPixelValueInSeriesElementActualDataTypeCode("SS");
    EXPECT_EQ(0, copy.isLargestPixelValueInSeriesElementPresent());
    DICOMDataObject target;
    copy.save(target);
    EXPECT_EQ("SS", TypeOf(target, 0x0028, 0x0108));
    EXPECT_EQ(std::string("\x30\xF8", 2), ValueText(target, 0x0028, 0x0108));
    EXPECT_EQ(nullptr, target.GetVR(0x0028, 0x0109));
    EXPECT_EQ("-7", ValueText(target, 0x0020, 0x0011));
    const std::string printed = Str(copy.toString(0));
    EXPECT_NE(std::string::npos, printed.find("\nitsSeriesNumberElement = -7\n"));
    // The printout shows the unsigned reading, 63536, even though the type code is SS and the
    // element is saved as signed.
    EXPECT_NE(std::string::npos, printed.find("\nitsSmallestPixelValueInSeriesElement = 63536\n"));
    GeneralSeriesModule assigned;
    assigned = copy;
    // Assignment carries the type code along even for an attribute that is marked absent.
    EXPECT_EQ("SS", Str(assigned.getLargestPixelValueInSeriesElementActualDataTypeCode()));

    // Values that cannot be read are absent: a Series Number beyond 32 bits, a pixel value of 4 bytes.
    DICOMDataObject wrong;
    // The largest signed 32-bit number is 2147483647, so 3000000000 does not fit. It is treated as
    // absent, with 0 from the getter, and is not cut down to another number.
    PutRaw(wrong, 0x0020, 0x0011, "3000000000", "IS");
    // Four bytes do not fit a single 16-bit value. The first two are not taken as the value, in
    // contrast to the text number above, where the first of several values is used.
    PutRaw(wrong, 0x0028, 0x0108, std::string("\x01\x00\x02\x00", 4), "US");
    std::unique_ptr<GeneralSeriesModule> unread(GeneralSeriesModule::create(wrong));
    EXPECT_EQ(0, unread->isSeriesNumberElementPresent());
    EXPECT_EQ(0, unread->getSeriesNumberElement());
    EXPECT_EQ(0, unread->isSmallestPixelValueInSeriesElementPresent());
    EXPECT_EQ(1, unread->isEmpty());
    DICOMDataObject rewritten;
    unread->save(rewritten);
    // The unreadable number does not survive a round trip: Series Number is written without value
    // because it is written when absent, and the pixel value is dropped.
    EXPECT_EQ(std::vector<std::string>{"(0020,0011) 0"}, TagsAndLengths(rewritten));

    // Modality read by both series modules: the presentation series module's value is written last.
    std::unique_ptr<SeriesInformationEntity> entity(SeriesInformationEntity::create(source));
    EXPECT_EQ("CT", Str(entity->getGeneralSeriesModule()->getModalityElement()));
    EXPECT_EQ("CT", Str(entity->getPresentationSeriesModule()->getModalityElement()));
    // Both modules write (0008,0060) into the same data set, so the later one decides. Changing
    // Modality in the general series module alone would be overwritten by the "CT" the
    // presentation module still holds, and swapping the order of saving would change the result
    // here.
    entity->getPresentationSeriesModule()->setModalityElement("PR");
    DICOMDataObject saved;
    entity->save(saved);
    EXPECT_EQ("PR", ValueText(saved, 0x0008, 0x0060));
}

TEST_F(EntityContainerTest, PatientStudyDecimalsAndInstanceNumbers) {
    DICOMDataObject source;
    PutText(source, 0x0010, 0x1030, "80\\90");
    // Put in raw, so the value keeps its three bytes. An odd length is not valid in DICOM, and the
    // size counts as absent even though "1.5" could be read as a number.
    PutRaw(source, 0x0010, 0x1020, "1.5", "DS");
    PutText(source, 0x0010, 0x1010, "045Y");
    PutRaw(source, 0x0020, 0x0013, "12 ", "IS");
    std::unique_ptr<PatientStudyModule> study(PatientStudyModule::create(source));
    EXPECT_EQ(80.0, study->getPatientWeightElement());
    EXPECT_EQ(0, study->isPatientSizeElementPresent()) << "odd length";
    // Zero is a real value and makes the size present. It is saved as "0 ", with a space that
    // brings the single digit to an even length.
    study->setPatientSizeElement(0.0);
    study->setPatientWeightElement(70.5);
    DICOMDataObject target;
    study->save(target);
    EXPECT_EQ("70.5", ValueText(target, 0x0010, 0x1030));
    EXPECT_EQ("0 ", ValueText(target, 0x0010, 0x1020));
    EXPECT_NE(std::string::npos, Str(study->toString(0)).find("\nitsPatientWeightElement = 70.5\n"));

    // The same source serves a second module, which picks out the instance number. "12 " is three
    // bytes long and is refused like the size above, whereas the even-length Series Number with a
    // leading space was accepted.
    std::unique_ptr<SOPCommonModule> common(SOPCommonModule::create(source));
    EXPECT_EQ(0, common->isInstanceNumberElementPresent()) << "odd length";
    common->setInstanceNumberElement(-3);
    DICOMDataObject written;
    common->save(written);
    EXPECT_EQ("-3", ValueText(written, 0x0020, 0x0013));
    EXPECT_EQ("IS", TypeOf(written, 0x0020, 0x0013));
}

TEST_F(EntityContainerTest, WronglyTypedSequencesArePresentAndEmpty) {
    for (const char* type : {"OB", "UN"}) {
        SCOPED_TRACE(type);
        DICOMDataObject source;
        // The length is passed because the bytes contain nulls; without it the string would end
        // after the first two.
        PutRaw(source, 0x0010, 0x1002, std::string("\xFE\xFF\x00\xE0\x00\x00\x00\x00", 8), type);
        std::unique_ptr<PatientModule> module(PatientModule::create(source));
        // The element's being there makes the sequence present, although no items are read from a
        // value of another type. Presence therefore does not promise items, and the module counts
        // as not empty.
        EXPECT_EQ(1, module->isOtherPatientIDSequenceElementPresent());
        EXPECT_EQ(0u, module->getOtherPatientIDSequenceElement().length());
        EXPECT_EQ(0, module->isEmpty());
        DICOMDataObject target;
        module->save(target);
        // The source's type and bytes are not carried over: the element is written as a proper
        // sequence with no entries.
        EXPECT_EQ("SQ", TypeOf(target, 0x0010, 0x1002));
        EXPECT_EQ(0u, target.GetVR(0x0010, 0x1002)->GetAsSequenceVR()->Entries());
    }
}

}  // namespace
