// Every generated class against the attribute tables written down here from the DICOM definitions of
// each container (names, tags, order, kinds, attributes written when absent), and against the
// standard's keywords in the shipped dictionary. Then each class reads a data set that holds every
// one of its attributes and writes it back element by element, prints one entry per attribute in
// member order, copies itself, and its sequence class reads, writes and prints its items.
#include <gtest/gtest.h>

#include "modulon/tests/ContainerCatalog.h"
#include "modulon/tests/ContainerTestSupport.h"
#include "modulon/tests/DataSetSupport.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/MDataDictionary.h"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using containers::Difference;

namespace {

struct Expected {
    const char* name;
    unsigned short group;
    unsigned short element;
    const char* kind;
    bool always = false;
};

const std::vector<Expected> kCodedEntry = {
    {"CodeValue", 0x0008, 0x0100, "text"},
    {"CodingSchemeDesignator", 0x0008, 0x0102, "text"},
    {"CodingSchemeVersion", 0x0008, 0x0103, "text"},
    {"CodeMeaning", 0x0008, 0x0104, "text"},
    {"ContextIdentifier", 0x0008, 0x010F, "text"},
    {"MappingResource", 0x0008, 0x0105, "text"},
    {"ContextGroupVersion", 0x0008, 0x0106, "text"},
    {"ContextGroupExtensionFlag", 0x0008, 0x010B, "text"},
    {"ContextGroupLocalVersion", 0x0008, 0x0107, "text"},
    {"ContextGroupExtensionCreatorUID", 0x0008, 0x010D, "text"},
};

const std::vector<Expected> kPersonIdentification = {
    {"PersonIdentificationCodeSequence", 0x0040, 0x1101, "sequence"},
    {"PersonAddress", 0x0040, 0x1102, "text"},
    {"PersonTelephoneNumbers", 0x0040, 0x1103, "texts"},
    {"InstitutionName", 0x0008, 0x0080, "text"},
    {"InstitutionAddress", 0x0008, 0x0081, "text"},
    {"InstitutionCodeSequence", 0x0008, 0x0082, "sequence"},
};

const std::vector<Expected> kContentItem = {
    {"ValueType", 0x0040, 0xA040, "text"},
    {"ConceptNameCodeSequence", 0x0040, 0xA043, "sequence"},
    {"DateTime", 0x0040, 0xA120, "text"},
    {"Date", 0x0040, 0xA121, "text"},
    {"Time", 0x0040, 0xA122, "text"},
    {"PersonName", 0x0040, 0xA123, "text"},
    {"UID", 0x0040, 0xA124, "text"},
    {"TextValue", 0x0040, 0xA160, "text"},
    {"ConceptCodeSequence", 0x0040, 0xA168, "sequence"},
    {"NumericValue", 0x0040, 0xA30A, "decimals"},
    {"MeasurementUnitsCodeSequence", 0x0040, 0x08EA, "sequence"},
};

const std::vector<Expected> kEquipment = {
    {"InstitutionName", 0x0008, 0x0080, "text"},
    {"InstitutionAddress", 0x0008, 0x0081, "text"},
    {"StationName", 0x0008, 0x1010, "text"},
    {"InstitutionalDepartmentName", 0x0008, 0x1040, "text"},
    {"ManufacturerModelName", 0x0008, 0x1090, "text"},
    {"DeviceSerialNumber", 0x0018, 0x1000, "text"},
    {"SoftwareVersion", 0x0018, 0x1020, "texts"},
    {"SpatialResolution", 0x0018, 0x1050, "decimal"},
    {"DateOfLastCalibration", 0x0018, 0x1200, "texts"},
    {"TimeOfLastCalibration", 0x0018, 0x1201, "texts"},
};

// Names the classes spell apart from the standard's keyword of their tag.
const std::map<std::string, std::string> kKeywords = {
    {"SoftwareVersion", "SoftwareVersions"},
    {"AttributeModificationDatetime", "AttributeModificationDateTime"},
};

std::map<std::string, std::vector<Expected>> ExpectedClasses() {
    std::map<std::string, std::vector<Expected>> classes;
    for (const char* item : {"AdmittingDiagnosesCode", "BreedRegistryCode", "ConceptCode", "ConceptNameCode",
                             "DeidentificationMethodCode", "DigitalSignaturePurposeCode", "HL7DocumentTypeCode",
                             "HangingProtocolUserIdentificationCode", "InstitutionCode", "MeasurementUnitsCode",
                             "PatientBreedCode", "PatientSpeciesCode", "PersonIdentificationCode", "ProcedureCode",
                             "PurposeOfReferenceCode", "ReasonForRequestedProcedureCode"})
        classes[std::string(item) + "SequenceItem"] = kCodedEntry;
    for (const char* item : {"OperatorIdentification", "PerformingPhysicianIdentification",
                             "PhysicianOfRecordIdentification", "PhysicianReadingStudyIdentification",
                             "ReferringPhysicianIdentification"})
        classes[std::string(item) + "SequenceItem"] = kPersonIdentification;
    classes["CodingSchemeIdentificationSequenceItem"] = {
        {"CodingSchemeDesignator", 0x0008, 0x0102, "text"},
        {"CodingSchemeRegistry", 0x0008, 0x0112, "text"},
        {"CodingSchemeUID", 0x0008, 0x010C, "text"},
        {"CodingSchemeExternalID", 0x0008, 0x0114, "text"},
        {"CodingSchemeName", 0x0008, 0x0115, "text"},
        {"CodingSchemeVersion", 0x0008, 0x0103, "text"},
        {"CodingSchemeResponsibleOrganization", 0x0008, 0x0116, "text"},
    };
    classes["HL7StructuredDocumentReferenceSequenceItem"] = {
        {"ReferencedSOPClassUID", 0x0008, 0x1150, "text"},
        {"ReferencedSOPInstanceUID", 0x0008, 0x1155, "text"},
        {"HL7InstanceIdentifier", 0x0040, 0xE001, "text"},
        {"RetrieveURI", 0x0040, 0xE010, "text"},
    };
    classes["BreedRegistrationSequenceItem"] = {
        {"BreedRegistrationNumber", 0x0010, 0x2295, "text"},
        {"BreedRegistryCodeSequence", 0x0010, 0x2296, "sequence"},
    };
    classes["ClinicalTrialSubjectModule"] = {
        {"ClinicalTrialSponsorName", 0x0012, 0x0010, "text"},
        {"ClinicalTrialProtocolID", 0x0012, 0x0020, "text"},
        {"ClinicalTrialProtocolName", 0x0012, 0x0021, "text", true},
        {"ClinicalTrialSiteID", 0x0012, 0x0030, "text", true},
        {"ClinicalTrialSiteName", 0x0012, 0x0031, "text", true},
        {"ClinicalTrialSubjectID", 0x0012, 0x0040, "text"},
        {"ClinicalTrialSubjectReadingID", 0x0012, 0x0042, "text"},
    };
    classes["ClinicalTrialStudyModule"] = {
        {"ClinicalTrialTimePointID", 0x0012, 0x0050, "text", true},
        {"ClinicalTrialTimePointDescription", 0x0012, 0x0051, "text"},
    };
    classes["ClinicalTrialSeriesModule"] = {
        {"ClinicalTrialCoordinatingCenterName", 0x0012, 0x0060, "text", true},
    };
    classes["ContentItemModifierSequenceItem"] = kContentItem;
    classes["ProtocolContextSequenceItem"] = kContentItem;
    classes["ProtocolContextSequenceItem"].push_back({"ContentItemModifierSequence", 0x0040, 0x0441, "sequence"});
    for (const char* item : {"PerformedProtocolCodeSequenceItem", "ScheduledProtocolCodeSequenceItem"}) {
        classes[item] = kCodedEntry;
        classes[item].push_back({"ProtocolContextSequence", 0x0040, 0x0440, "sequence"});
    }
    classes["ContributingEquipmentSequenceItem"] = {{"PurposeOfReferenceCodeSequence", 0x0040, 0xA170, "sequence"},
                                                     {"Manufacturer", 0x0008, 0x0070, "text"}};
    for (const Expected& row : kEquipment)
        classes["ContributingEquipmentSequenceItem"].push_back(row);
    classes["ContributingEquipmentSequenceItem"].push_back({"ContributionDateTime", 0x0018, 0xA002, "text"});
    classes["ContributingEquipmentSequenceItem"].push_back({"ContributionDescription", 0x0018, 0xA003, "text"});
    classes["GeneralEquipmentModule"] = {{"Manufacturer", 0x0008, 0x0070, "text", true}};
    for (const Expected& row : kEquipment)
        classes["GeneralEquipmentModule"].push_back(row);
    classes["GeneralEquipmentModule"].push_back({"PixelPaddingValue", 0x0028, 0x0120, "us_typed"});
    classes["MACParametersSequenceItem"] = {
        {"MACIDNumber", 0x0400, 0x0005, "us"},
        {"MACCalculationTransferSyntaxUID", 0x0400, 0x0010, "text"},
        {"MACAlgorithm", 0x0400, 0x0015, "text"},
        {"DataElementsSigned", 0x0400, 0x0020, "words"},
    };
    classes["DigitalSignaturesSequenceItem"] = {
        {"MACIDNumber", 0x0400, 0x0005, "us"},
        {"DigitalSignatureUID", 0x0400, 0x0100, "text"},
        {"DigitalSignatureDateTime", 0x0400, 0x0105, "text"},
        {"CertificateType", 0x0400, 0x0110, "text"},
        {"CertificateOfSigner", 0x0400, 0x0115, "bytes"},
        {"Signature", 0x0400, 0x0120, "bytes"},
        {"CertifiedTimestampType", 0x0400, 0x0305, "text"},
        {"CertifiedTimestamp", 0x0400, 0x0310, "bytes"},
        {"DigitalSignaturePurposeCodeSequence", 0x0400, 0x0401, "sequence"},
    };
    classes["EncryptedAttributesSequenceItem"] = {
        {"EncryptedContentTransferSyntaxUID", 0x0400, 0x0510, "text"},
        {"EncryptedContent", 0x0400, 0x0520, "bytes"},
    };
    classes["FileMetaInformationModule"] = {
        {"FileMetaInformationGroupLength", 0x0002, 0x0000, "ul"},
        {"FileMetaInformationVersion", 0x0002, 0x0001, "bytes"},
        {"MediaStorageSOPClassUID", 0x0002, 0x0002, "text"},
        {"MediaStorageSOPInstanceUID", 0x0002, 0x0003, "text"},
        {"TransferSyntaxUID", 0x0002, 0x0010, "text"},
        {"ImplementationClassUID", 0x0002, 0x0012, "text"},
        {"ImplementationVersionName", 0x0002, 0x0013, "text"},
        {"SourceApplicationEntityTitle", 0x0002, 0x0016, "aetitle"},
        {"PrivateInformationCreatorUID", 0x0002, 0x0100, "text"},
        {"PrivateInformation", 0x0002, 0x0102, "bytes"},
    };
    classes["OriginalAttributesSequenceItem"] = {
        {"SourceOfPreviousValues", 0x0400, 0x0564, "text", true},
        {"AttributeModificationDatetime", 0x0400, 0x0562, "text"},
        {"ModifyingSystem", 0x0400, 0x0563, "text"},
        {"ReasonForTheAttributeModification", 0x0400, 0x0565, "text"},
        {"ModifiedAttributesSequence", 0x0400, 0x0550, "sequence"},
    };
    const std::vector<Expected> descriptors = {
        {"RedPaletteColorLookupTableDescriptor", 0x0028, 0x1101, "words_typed"},
        {"GreenPaletteColorLookupTableDescriptor", 0x0028, 0x1102, "words_typed"},
        {"BluePaletteColorLookupTableDescriptor", 0x0028, 0x1103, "words_typed"},
    };
    const std::vector<Expected> paletteData = {
        {"RedPaletteColorLookupTableData", 0x0028, 0x1201, "word_data"},
        {"GreenPaletteColorLookupTableData", 0x0028, 0x1202, "word_data"},
        {"BluePaletteColorLookupTableData", 0x0028, 0x1203, "word_data"},
    };
    classes["IconImageSequenceItem"] = {
        {"SamplesPerPixel", 0x0028, 0x0002, "us"},
        {"PhotometricInterpretation", 0x0028, 0x0004, "text"},
        {"Rows", 0x0028, 0x0010, "us"},
        {"Columns", 0x0028, 0x0011, "us"},
        {"BitsAllocated", 0x0028, 0x0100, "us"},
        {"BitsStored", 0x0028, 0x0101, "us"},
        {"HighBit", 0x0028, 0x0102, "us"},
        {"PixelRepresentation", 0x0028, 0x0103, "us"},
        {"PixelData", 0x7FE0, 0x0010, "pixel_data"},
        {"PlanarConfiguration", 0x0028, 0x0006, "us"},
        {"PixelAspectRatio", 0x0028, 0x0034, "integers"},
        {"SmallestImagePixelValue", 0x0028, 0x0106, "us_typed"},
        {"LargestImagePixelValue", 0x0028, 0x0107, "us_typed"},
    };
    classes["IconImageSequenceItem"].insert(classes["IconImageSequenceItem"].end(), descriptors.begin(),
                                            descriptors.end());
    classes["IconImageSequenceItem"].insert(classes["IconImageSequenceItem"].end(), paletteData.begin(),
                                            paletteData.end());
    classes["IconImageSequenceItem"].push_back({"ICCProfile", 0x0028, 0x2000, "byte_data"});
    classes["PaletteColorLookupTableModule"] = descriptors;
    classes["PaletteColorLookupTableModule"].push_back({"PaletteColorLookupTableUID", 0x0028, 0x1199, "text"});
    classes["PaletteColorLookupTableModule"].insert(classes["PaletteColorLookupTableModule"].end(),
                                                    paletteData.begin(), paletteData.end());
    classes["PaletteColorLookupTableModule"].push_back(
        {"SegmentedRedPaletteColorLookupTableData", 0x0028, 0x1221, "word_data"});
    classes["PaletteColorLookupTableModule"].push_back(
        {"SegmentedGreenPaletteColorLookupTableData", 0x0028, 0x1222, "word_data"});
    classes["PaletteColorLookupTableModule"].push_back(
        {"SegmentedBluePaletteColorLookupTableData", 0x0028, 0x1223, "word_data"});
    classes["ModifiedAttributesSequenceItem"] = {};
    classes["TrialInformationEntity"] = {};
    return classes;
}

std::string Str(const RWCString& text) { return std::string(text.data(), text.length()); }

class ContainerTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDataDictionary(); }

    static const CatalogClass& Find(const std::string& name) {
        for (const CatalogClass& cls : ContainerCatalog())
            if (name == cls.name)
                return cls;
        throw std::runtime_error("no class " + name);
    }

    // A value unique to the attribute and the nesting level.
    static std::string ValueOf(const CatalogRow& row, const std::string& prefix) { return prefix + row.name; }

    // Puts every attribute of the class into the data set, as the dictionary types it: a text, two
    // values, a number, or one item of the embedded item class holding every one of its own attributes.
    // A hand-written item gets a text and a sequence of its own.
    static void Fill(const CatalogClass& cls, DICOMDataObject& dataSet, const std::string& prefix) {
        const MVRFactory<VR> factory(dataSet);
        if (cls.written) {
            dataSet.ReplaceVR(factory.GetVR(0x0010, 0x0010, RWCString((prefix + "OLD^NAME").c_str()), ' '));
            auto* item = new DICOMDataObject(dataSet.GetEndian());
            item->ReplaceVR(factory.GetVR(0x0008, 0x1150, RWCString("1.2.840.10008.5.1.4.1.1.7"), ' '));
            SequenceVR* sequence = factory.GetSequenceVR(0x0008, 0x1140);
            sequence->AddSequenceItem(item);
            dataSet.ReplaceVR(sequence);
        }
        for (const CatalogRow& row : cls.rows) {
            const std::string value = ValueOf(row, prefix);
            if (std::string(row.kind) == "text") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString(value.c_str()), ' '));
            } else if (std::string(row.kind) == "aetitle") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("STATION"), ' '));
            } else if (std::string(row.kind) == "us" || std::string(row.kind) == "us_typed") {
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, static_cast<unsigned short>(0xF830),
                                                        nullptr));
            } else if (std::string(row.kind) == "ul") {
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, 200u, nullptr));
            } else if (std::string(row.kind) == "integers") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("4\\3"), ' '));
            } else if (std::string(row.kind) == "words_typed" || std::string(row.kind) == "word_data" ||
                       std::string(row.kind) == "pixel_data") {
                // Signed descriptors, OW data of three words, OB pixel data: each keeps its representation.
                auto* made = new VR(row.group, row.element, dataSet.GetEndian());
                const unsigned char bytes[] = {0x00, 0x01, 0x00, 0x80, 0x10, 0x00};
                made->SetData(bytes, sizeof bytes, '\0');
                const std::string kind = row.kind;
                made->SetTypeCode(kind == "words_typed"  ? VR::MakeTypeCode('S', 'S')
                                  : kind == "word_data" ? VR::MakeTypeCode('O', 'W')
                                                        : VR::MakeTypeCode('O', 'B'));
                dataSet.ReplaceVR(made);
            } else if (std::string(row.kind) == "byte_data") {
                const unsigned char bytes[] = {'I', 'C', 'C', 0, 0xE9};
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, bytes, sizeof bytes, '\0', nullptr));
            } else if (std::string(row.kind) == "words") {
                RWTValOrderedVector<MAttributeTag> tags;
                tags.append(MAttributeTag(0x0008, 0x0018));
                tags.append(MAttributeTag(0x0020, 0x000D));
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, tags, nullptr));
            } else if (std::string(row.kind) == "bytes") {
                const unsigned char bytes[] = {'A', 0, 0xE9, 'B', 1};
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, bytes, sizeof bytes, '\0', nullptr));
            } else if (std::string(row.kind) == "decimal") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("-12.5"), ' '));
            } else if (std::string(row.kind) == "decimals") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("12.5\\-300\\0.1"), ' '));
            } else if (std::string(row.kind) == "texts") {
                RWTValOrderedVector<RWCString> values;
                values.append((value + "1").c_str());
                values.append((value + "2").c_str());
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, values, ' ', nullptr));
            } else {
                auto* item = new DICOMDataObject(dataSet.GetEndian());
                Fill(Find(row.item), *item, prefix + "i.");
                SequenceVR* sequence = factory.GetSequenceVR(row.group, row.element);
                sequence->AddSequenceItem(item);
                dataSet.ReplaceVR(sequence);
            }
        }
    }

    static void FillEntity(const CatalogClass& cls, DICOMDataObject& dataSet) {
        for (const char* module : cls.modules)
            Fill(Find(module), dataSet, "");
    }
};

TEST_F(ContainerTableTest, EveryClassHasItsAttributesInMemberOrder) {
    std::map<std::string, std::vector<Expected>> expected = ExpectedClasses();
    std::set<std::string> generated;
    for (const CatalogClass& cls : ContainerCatalog()) {
        SCOPED_TRACE(cls.name);
        generated.insert(cls.name);
        ASSERT_EQ(1u, expected.count(cls.name)) << "a class nobody expects";
        const std::vector<Expected>& rows = expected[cls.name];
        ASSERT_EQ(rows.size(), cls.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_EQ(std::string(rows[i].name), cls.rows[i].name) << "row " << i;
            EXPECT_EQ(rows[i].group, cls.rows[i].group);
            EXPECT_EQ(rows[i].element, cls.rows[i].element);
            EXPECT_EQ(std::string(rows[i].kind), cls.rows[i].kind);
            EXPECT_EQ(rows[i].always, cls.rows[i].always);
            if (std::string(rows[i].kind) == "sequence") {
                EXPECT_EQ(std::string(rows[i].name) + "Item", cls.rows[i].item);
            }
            // The names are the standard's keywords of the tags.
            const MDDEntry* entry = MDataDictionary::itsDefaultDataDictionary.Find(
                MAttributeTag(cls.rows[i].group, cls.rows[i].element));
            ASSERT_NE(nullptr, entry);
            const auto spelled = kKeywords.find(cls.rows[i].name);
            EXPECT_EQ(spelled == kKeywords.end() ? std::string(cls.rows[i].name) : spelled->second, Str(entry->Name()));
        }
        if (std::string(cls.layer) == "item") {
            EXPECT_EQ(std::string(cls.name), std::string(cls.sequence) + "Item");
        }
    }
    EXPECT_EQ(expected.size(), generated.size()) << "every class is generated";
    const CatalogClass& entity = Find("TrialInformationEntity");
    ASSERT_EQ(3u, entity.modules.size());
    EXPECT_EQ(std::string("ClinicalTrialSubjectModule"), entity.modules[0]);
    EXPECT_EQ(std::string("ClinicalTrialStudyModule"), entity.modules[1]);
    EXPECT_EQ(std::string("ClinicalTrialSeriesModule"), entity.modules[2]);
}

TEST_F(ContainerTableTest, EveryClassWritesBackWhatItReadAndPrintsEveryAttribute) {
    for (const CatalogClass& cls : ContainerCatalog()) {
        SCOPED_TRACE(cls.name);
        DICOMDataObject source;
        if (std::string(cls.layer) == "entity")
            FillEntity(cls, source);
        else
            Fill(cls, source, "");

        std::unique_ptr<PSChangeHandler> made = cls.ops.create(source);
        ASSERT_NE(nullptr, made);
        DICOMDataObject target;
        cls.ops.save(*made, target);
        EXPECT_EQ("", Difference(source, target, true));
        if (cls.ops.isEmpty) {
            EXPECT_EQ(0, cls.ops.isEmpty(*made));
        }

        // A copy writes and prints the same.
        std::unique_ptr<PSChangeHandler> copy = cls.ops.copy(*made);
        DICOMDataObject copied;
        cls.ops.save(*copy, copied);
        EXPECT_EQ("", Difference(target, copied, false));
        EXPECT_EQ(Str(made->toString(0)), Str(copy->toString(0)));

        if (std::string(cls.layer) == "entity")
            continue;
        // One entry per attribute, in member order, each with its own value.
        std::istringstream lines(Str(made->toString(0)));
        std::vector<std::string> entries;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("its", 0) == 0)
                entries.push_back(line);
        ASSERT_EQ(cls.rows.size(), entries.size());
        for (size_t i = 0; i < cls.rows.size(); ++i) {
            const CatalogRow& row = cls.rows[i];
            const std::string label = std::string("its") + row.name + "Element = ";
            EXPECT_EQ(0u, entries[i].rfind(label, 0)) << entries[i];
            if (std::string(row.kind) == "text") {
                EXPECT_EQ(label + "\"" + ValueOf(row, "") + "\"", entries[i]);
            }
        }

        // A new object from an empty data set holds nothing and writes only what it always writes.
        DICOMDataObject nothing;
        std::unique_ptr<PSChangeHandler> empty = cls.ops.create(nothing);
        EXPECT_EQ(1, cls.ops.isEmpty(*empty));
        DICOMDataObject emptyTarget;
        cls.ops.save(*empty, emptyTarget);
        size_t always = 0;
        for (const CatalogRow& row : cls.rows)
            always += row.always;
        EXPECT_EQ(always, containers::Elements(emptyTarget).size());
    }
}

TEST_F(ContainerTableTest, EverySequenceClassReadsWritesAndPrintsItsItems) {
    for (const CatalogClass& cls : ContainerCatalog()) {
        if (!cls.ops.sequenceRoundTrip)
            continue;
        SCOPED_TRACE(cls.sequence);
        auto* full = new DICOMDataObject;
        Fill(cls, *full, "");
        DICOMDataObject source;
        PutSequence(source, 0x0009, 0x1001, {full, new DICOMDataObject});
        DICOMDataObject target;
        const std::string printed = Str(cls.ops.sequenceRoundTrip(source, target, 0x0009, 0x1001, 0));

        // The empty item is printed and numbered, but not written.
        const VR* written = target.GetVR(0x0009, 0x1001);
        ASSERT_NE(nullptr, written);
        ASSERT_EQ(1u, written->GetAsSequenceVR()->Entries());
        EXPECT_EQ("", Difference(*full, *written->GetAsSequenceVR()->GetSequenceArray()->at(0), true));
        const std::string first = cls.written ? "(" : "its";
        EXPECT_EQ(0u, printed.find("  Item 0:\n  {\n    " + first)) << printed;
        EXPECT_NE(std::string::npos, printed.find("\n  },\n  Item 1:\n  {\n    ")) << printed;
        EXPECT_EQ(printed.size() - 5, printed.rfind("\n  }\n")) << "no comma after the last item";
    }
}

}  // namespace
