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

// One row as the catalog must report it. The position in a table is the member order, so rows must
// not be sorted by tag. The kind is compared as a string and also picks the test value in Fill, so
// a new kind needs a branch there.
struct Expected {
    const char* name;
    unsigned short group;
    unsigned short element;
    const char* kind;
    // Set for an attribute that is written empty when absent. The write-back test counts these
    // flags to know how many elements an empty object writes.
    bool always = false;
    const char* creator = nullptr;  // a private row: the element is the byte in the creator's block
};

// The ten attributes of a coded entry, copied into each class whose items are plain codes and
// extended for the two protocol code items. The order is that of the members: MappingResource
// (0008,0105) comes after ContextIdentifier (0008,010F).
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

// Shared by the items that identify a physician or an operator. The telephone numbers are of kind
// "texts", one element with several values, and the two sequences embed coded entries.
const std::vector<Expected> kPersonIdentification = {
    {"PersonIdentificationCodeSequence", 0x0040, 0x1101, "sequence"},
    {"PersonAddress", 0x0040, 0x1102, "text"},
    {"PersonTelephoneNumbers", 0x0040, 0x1103, "texts"},
    {"InstitutionName", 0x0008, 0x0080, "text"},
    {"InstitutionAddress", 0x0008, 0x0081, "text"},
    {"InstitutionCodeSequence", 0x0008, 0x0082, "sequence"},
};

// The base of two classes. The content item modifier uses it unchanged, and the protocol context
// item adds a sequence of such modifiers, so one more level of nesting is covered there.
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

// The rows that the general equipment module and the contributing equipment item have in common.
// Manufacturer stands apart from them because its flag differs: the module writes it when absent,
// the item does not.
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
    {"CommentsOnPerformedProcedureStep", "CommentsOnThePerformedProcedureStep"},
    {"OperatorName", "OperatorsName"},
    {"OtherPatientID", "OtherPatientIDs"},
    {"OtherPatientIDSequence", "OtherPatientIDsSequence"},
    {"OtherPatientName", "OtherPatientNames"},
    {"PhysicianOfRecord", "PhysiciansOfRecord"},
    {"PhysicianOfRecordIdentificationSequence", "PhysiciansOfRecordIdentificationSequence"},
    {"PhysicianReadingStudy", "NameOfPhysiciansReadingStudy"},
    {"PhysicianReadingStudyIdentificationSequence", "PhysiciansReadingStudyIdentificationSequence"},
    {"ReasonForRequestedProcedure", "ReasonForTheRequestedProcedure"},
    {"SOPAuthorizationDateAndTime", "SOPAuthorizationDateTime"},
    {"ContentCreatorsName", "ContentCreatorName"},
    {"VerticesOfPolygonalShutter", "VerticesOfThePolygonalShutter"},
    {"DisplayedAreaTLHC", "DisplayedAreaTopLeftHandCorner"},
    {"DisplayedAreaBRHC", "DisplayedAreaBottomRightHandCorner"},
    {"BoundingBoxTLHC", "BoundingBoxTopLeftHandCorner"},
    {"BoundingBoxBRHC", "BoundingBoxBottomRightHandCorner"},
    {"FileSetCharacterSet", "SpecificCharacterSetOfFileSetDescriptorFile"},
    {"RootDirectoryFirstRecord", "OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity"},
    {"RootDirectoryLastRecord", "OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity"},
    {"NextDirectoryRecordOffset", "OffsetOfTheNextDirectoryRecord"},
    {"LowerLevelDirectoryOffset", "OffsetOfReferencedLowerLevelDirectoryEntity"},
    {"HangingProtocolCreationDatetime", "HangingProtocolCreationDateTime"},
};

// The presentation state's identification, spatial transformation, relationship, graphic layers, shutters,
// overlays and masks.
void AddPresentationStateModules(std::map<std::string, std::vector<Expected>>& classes) {
    // Each assignment creates the entry for a class or replaces it as a whole. A class name used
    // twice would silently keep only the later table, so a name belongs in one place.
    classes["PresentationStateIdentificationModule"] = {
        {"InstanceNumber", 0x0020, 0x0013, "is"},
        {"ContentLabel", 0x0070, 0x0080, "text"},
        {"ContentDescription", 0x0070, 0x0081, "text", true},
        {"PresentationCreationDate", 0x0070, 0x0082, "text"},
        {"PresentationCreationTime", 0x0070, 0x0083, "text"},
        {"ContentCreatorsName", 0x0070, 0x0084, "text", true},
    };
    // The rotation comes before the flip although its tag is the higher one; the test compares
    // rows by position, so this order has to stay.
    classes["SpatialTransformationModule"] = {
        {"ImageRotation", 0x0070, 0x0042, "us"},
        {"ImageHorizontalFlip", 0x0070, 0x0041, "text"},
    };
    classes["PresentationStateRelationshipModule"] = {{"ReferencedSeriesSequence", 0x0008, 0x1115, "sequence"}};
    classes["GraphicLayerModule"] = {{"GraphicLayerSequence", 0x0070, 0x0060, "sequence"}};
    classes["GraphicLayerSequenceItem"] = {
        {"GraphicLayer", 0x0070, 0x0002, "text"},
        {"GraphicLayerOrder", 0x0070, 0x0062, "is"},
        {"GraphicLayerRecommendedDisplayGrayscaleValue", 0x0070, 0x0066, "us"},
        {"GraphicLayerRecommendedDisplayCIELabValue", 0x0070, 0x0401, "us_values"},
        {"GraphicLayerDescription", 0x0070, 0x0068, "text"},
    };
    // The presentation value and its color counterpart close both shutter modules below and are
    // the whole of the third, so the three classes take them from one list.
    const std::vector<Expected> presentation = {
        {"ShutterPresentationValue", 0x0018, 0x1622, "us"},
        {"ShutterPresentationColorCIELabValue", 0x0018, 0x1624, "us_values"},
    };
    // "is" is one integer string, while "integers" is a list of them in one element, as the center
    // and the vertices need. With the two shared rows appended below, the module has ten.
    classes["DisplayShutterModule"] = {
        {"ShutterShape", 0x0018, 0x1600, "texts"},
        {"ShutterLeftVerticalEdge", 0x0018, 0x1602, "is"},
        {"ShutterRightVerticalEdge", 0x0018, 0x1604, "is"},
        {"ShutterUpperHorizontalEdge", 0x0018, 0x1606, "is"},
        {"ShutterLowerHorizontalEdge", 0x0018, 0x1608, "is"},
        {"CenterOfCircularShutter", 0x0018, 0x1610, "integers"},
        {"RadiusOfCircularShutter", 0x0018, 0x1612, "is"},
        {"VerticesOfPolygonalShutter", 0x0018, 0x1620, "integers"},
    };
    classes["DisplayShutterModule"].insert(classes["DisplayShutterModule"].end(), presentation.begin(),
                                           presentation.end());
    classes["BitmapDisplayShutterModule"] = {
        {"ShutterShape", 0x0018, 0x1600, "texts"},
        {"ShutterOverlayGroup", 0x0018, 0x1623, "us"},
    };
    classes["BitmapDisplayShutterModule"].insert(classes["BitmapDisplayShutterModule"].end(), presentation.begin(),
                                                 presentation.end());
    classes["PresentationStateShutterModule"] = presentation;
    // The tags are written with group 0x6000. Again the order follows the members: the data stand
    // before the description, and the ROI numbers come last.
    classes["OverlayPlaneModule"] = {
        {"OverlayRows", 0x6000, 0x0010, "us"},
        {"OverlayColumns", 0x6000, 0x0011, "us"},
        {"OverlayType", 0x6000, 0x0040, "text"},
        {"OverlayOrigin", 0x6000, 0x0050, "ss_values"},
        {"OverlayBitsAllocated", 0x6000, 0x0100, "us"},
        {"OverlayBitPosition", 0x6000, 0x0102, "us"},
        {"OverlayData", 0x6000, 0x3000, "word_data"},
        {"OverlayDescription", 0x6000, 0x0022, "text"},
        {"OverlaySubtype", 0x6000, 0x0045, "text"},
        {"OverlayLabel", 0x6000, 0x1500, "text"},
        {"ROIArea", 0x6000, 0x1301, "is"},
        {"ROIMean", 0x6000, 0x1302, "decimal"},
        {"ROIStandardDeviation", 0x6000, 0x1303, "decimal"},
    };
    classes["OverlayActivationModule"] = {{"OverlayActivationLayer", 0x6000, 0x1001, "text"}};
    // This module and the next one have the same two attributes and differ in one flag. Without a
    // viewing mode, this one writes an empty (0028,1090) and the other writes nothing.
    classes["MaskModule"] = {
        {"MaskSubtractionSequence", 0x0028, 0x6100, "sequence"},
        {"RecommendedViewingMode", 0x0028, 0x1090, "text", true},
    };
    classes["PresentationStateMaskModule"] = {
        {"MaskSubtractionSequence", 0x0028, 0x6100, "sequence"},
        {"RecommendedViewingMode", 0x0028, 0x1090, "text"},
    };
    // Signed and unsigned 16-bit values have separate kinds here: the single offset is "ss" and
    // gets a negative test value, while the frame lists are "us_values".
    classes["MaskSubtractionSequenceItem"] = {
        {"MaskOperation", 0x0028, 0x6101, "text"},
        {"SubtractionItemID", 0x0028, 0x9416, "us"},
        {"ApplicableFrameRange", 0x0028, 0x6102, "us_values"},
        {"MaskFrameNumbers", 0x0028, 0x6110, "us_values"},
        {"ContrastFrameAveraging", 0x0028, 0x6112, "us"},
        {"MaskSubPixelShift", 0x0028, 0x6114, "floats"},
        {"TIDOffset", 0x0028, 0x6120, "ss"},
        {"MaskOperationExplanation", 0x0028, 0x6190, "text"},
        {"MaskSelectionMode", 0x0028, 0x9454, "text"},
    };
}

// The presentation states' displayed areas, graphic annotations and lookup tables.
void AddPresentationAreasAndLookupTables(std::map<std::string, std::vector<Expected>>& classes) {
    classes["DisplayedAreaModule"] = {{"DisplayedAreaSelectionSequence", 0x0070, 0x005A, "sequence"}};
    // The referenced images of this item, and of the annotation and VOI items below, come from a
    // framework class. It therefore has no table here, and Fill builds its items in a branch of
    // its own.
    classes["DisplayedAreaSelectionSequenceItem"] = {
        {"ReferencedImageSequence", 0x0008, 0x1140, "sequence"},
        {"DisplayedAreaTLHC", 0x0070, 0x0052, "signed_longs"},
        {"DisplayedAreaBRHC", 0x0070, 0x0053, "signed_longs"},
        {"PresentationSizeMode", 0x0070, 0x0100, "text"},
        {"PresentationPixelSpacing", 0x0070, 0x0101, "decimals"},
        {"PresentationPixelAspectRatio", 0x0070, 0x0102, "integers"},
        {"PresentationPixelMagnificationRatio", 0x0070, 0x0103, "float"},
    };
    // A sequence row embeds the class named like the row with "Item" added.
    // GraphicAnnotationSequence thus leads to the next table, and that one on to the text and
    // graphic objects.
    classes["GraphicAnnotationModule"] = {{"GraphicAnnotationSequence", 0x0070, 0x0001, "sequence"}};
    classes["GraphicAnnotationSequenceItem"] = {
        {"ReferencedImageSequence", 0x0008, 0x1140, "sequence"},
        {"GraphicLayer", 0x0070, 0x0002, "text"},
        {"TextObjectSequence", 0x0070, 0x0008, "sequence"},
        {"GraphicObjectSequence", 0x0070, 0x0009, "sequence"},
    };
    classes["TextObjectSequenceItem"] = {
        {"BoundingBoxAnnotationUnits", 0x0070, 0x0003, "text"},
        {"AnchorPointAnnotationUnits", 0x0070, 0x0004, "text"},
        {"UnformattedTextValue", 0x0070, 0x0006, "text"},
        {"BoundingBoxTLHC", 0x0070, 0x0010, "floats"},
        {"BoundingBoxBRHC", 0x0070, 0x0011, "floats"},
        {"BoundingBoxTextHorizontalJustification", 0x0070, 0x0012, "text"},
        {"AnchorPoint", 0x0070, 0x0014, "floats"},
        {"AnchorPointVisibility", 0x0070, 0x0015, "text"},
    };
    // GraphicData is a list of floats whose element is filled with just two values, apart from
    // what the number of points says. The test checks each attribute for itself and not whether
    // they agree.
    classes["GraphicObjectSequenceItem"] = {
        {"GraphicAnnotationUnits", 0x0070, 0x0005, "text"},
        {"GraphicDimensions", 0x0070, 0x0020, "us"},
        {"NumberOfGraphicPoints", 0x0070, 0x0021, "us"},
        {"GraphicData", 0x0070, 0x0022, "floats"},
        {"GraphicType", 0x0070, 0x0023, "text"},
        {"GraphicFilled", 0x0070, 0x0024, "text"},
    };
    classes["SoftcopyVOILUTModule"] = {{"SoftcopyVOILUTSequence", 0x0028, 0x3110, "sequence"}};
    classes["SoftcopyVOILUTSequenceItem"] = {
        {"ReferencedImageSequence", 0x0008, 0x1140, "sequence"},
        {"VOILUTSequence", 0x0028, 0x3010, "sequence"},
        {"WindowCenter", 0x0028, 0x1050, "decimals"},
        {"WindowWidth", 0x0028, 0x1051, "decimals"},
        {"WindowCenterWidthExplanation", 0x0028, 0x1055, "texts"},
        {"VOILUTFunction", 0x0028, 0x1056, "text"},
    };
    // Three lookup table items share these rows. They are kept as single rows rather than one list
    // because the modality item puts its type between the explanation and the data.
    const Expected descriptor = {"LUTDescriptor", 0x0028, 0x3002, "words_typed"};
    const Expected explanation = {"LUTExplanation", 0x0028, 0x3003, "text"};
    const Expected data = {"LUTData", 0x0028, 0x3006, "lut_data"};
    classes["VOILUTSequenceItem"] = {descriptor, explanation, data};
    classes["PresentationLUTSequenceItem"] = {descriptor, explanation, data};
    classes["ModalityLUTSequenceItem"] = {descriptor, explanation, {"ModalityLUTType", 0x0028, 0x3004, "text"}, data};
    // The sequence and the rescale values are alternatives in a real image, but the test fills
    // them all, since it is the reading and writing of each row that is checked.
    classes["ModalityLUTModule"] = {
        {"ModalityLUTSequence", 0x0028, 0x3000, "sequence"},
        {"RescaleIntercept", 0x0028, 0x1052, "decimal"},
        {"RescaleSlope", 0x0028, 0x1053, "decimal"},
        {"RescaleType", 0x0028, 0x1054, "text"},
    };
    classes["SoftcopyPresentationLUTModule"] = {
        {"PresentationLUTSequence", 0x2050, 0x0010, "sequence"},
        {"PresentationLUTShape", 0x2050, 0x0020, "text"},
    };
}

// Builds the whole expectation, one entry per class. The catalog is checked against it in both
// directions, so a new generated class needs an entry here even when it has no rows, and an entry
// without a class fails the test as well.
std::map<std::string, std::vector<Expected>> ExpectedClasses() {
    std::map<std::string, std::vector<Expected>> classes;
    // Only the beginning of each name is listed, so "ConceptCode" gives ConceptCodeSequenceItem.
    // Each class gets its own copy of the rows.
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
    // Three rows carry the flag, so an object made from an empty data set writes exactly three
    // elements, each without a value.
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
    // Appended to the class's own copy, so the shared list keeps its eleven rows and this class
    // has twelve.
    classes["ProtocolContextSequenceItem"].push_back({"ContentItemModifierSequence", 0x0040, 0x0441, "sequence"});
    // Ten coded entry rows and one sequence. These classes nest deepest: protocol code, protocol
    // context, content item modifier, then the coded entries within. Fill follows the embedding by
    // recursion and comes to an end because no table here contains itself, directly or through
    // others.
    for (const char* item : {"PerformedProtocolCodeSequenceItem", "ScheduledProtocolCodeSequenceItem"}) {
        classes[item] = kCodedEntry;
        classes[item].push_back({"ProtocolContextSequence", 0x0040, 0x0440, "sequence"});
    }
    classes["ContributingEquipmentSequenceItem"] = {{"PurposeOfReferenceCodeSequence", 0x0040, 0xA170, "sequence"},
                                                     {"Manufacturer", 0x0008, 0x0070, "text"}};
    // Copied row by row between Manufacturer in front and the two contribution rows behind, which
    // gives the member order of this item.
    for (const Expected& row : kEquipment)
        classes["ContributingEquipmentSequenceItem"].push_back(row);
    classes["ContributingEquipmentSequenceItem"].push_back({"ContributionDateTime", 0x0018, 0xA002, "text"});
    classes["ContributingEquipmentSequenceItem"].push_back({"ContributionDescription", 0x0018, 0xA003, "text"});
    classes["GeneralEquipmentModule"] = {{"Manufacturer", 0x0008, 0x0070, "text", true}};
    for (const Expected& row : kEquipment)
        classes["GeneralEquipmentModule"].push_back(row);
    // A kind of its own beside "us", although Fill gives both the same test number.
    classes["GeneralEquipmentModule"].push_back({"PixelPaddingValue", 0x0028, 0x0120, "us_typed"});
    // The signed elements are a list of tags, each stored as two 16-bit words, hence the kind
    // "words".
    classes["MACParametersSequenceItem"] = {
        {"MACIDNumber", 0x0400, 0x0005, "us"},
        {"MACCalculationTransferSyntaxUID", 0x0400, 0x0010, "text"},
        {"MACAlgorithm", 0x0400, 0x0015, "text"},
        {"DataElementsSigned", 0x0400, 0x0020, "words"},
    };
    // The certificate, the signature and the timestamp are plain bytes, so their test values
    // contain a NUL that handling as text could cut at.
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
    // The application entity title has its own kind, and so a branch of its own in Fill. An AE
    // value holds at most 16 characters, while the attribute's name, which makes up the usual test
    // text, is 28 long.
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
    // The first row is written when absent. The last one embeds a class that has an entry without
    // rows further down.
    classes["OriginalAttributesSequenceItem"] = {
        {"SourceOfPreviousValues", 0x0400, 0x0564, "text", true},
        {"AttributeModificationDatetime", 0x0400, 0x0562, "text"},
        {"ModifyingSystem", 0x0400, 0x0563, "text"},
        {"ReasonForTheAttributeModification", 0x0400, 0x0565, "text"},
        {"ModifiedAttributesSequence", 0x0400, 0x0550, "sequence"},
    };
    // Descriptors and data are two lists because the classes below join them differently: the icon
    // item has them side by side, the palette module puts a UID between them.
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
    // Thirteen rows here, then three descriptors, three tables and the ICC profile make twenty.
    // The pixel data stand in the middle of the list although their tag is the highest.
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
    // This UID goes between the descriptors and the data, so the appends must run in this order.
    // With the three segmented tables at the end the module has ten rows.
    classes["PaletteColorLookupTableModule"].push_back({"PaletteColorLookupTableUID", 0x0028, 0x1199, "text"});
    classes["PaletteColorLookupTableModule"].insert(classes["PaletteColorLookupTableModule"].end(),
                                                    paletteData.begin(), paletteData.end());
    classes["PaletteColorLookupTableModule"].push_back(
        {"SegmentedRedPaletteColorLookupTableData", 0x0028, 0x1221, "word_data"});
    classes["PaletteColorLookupTableModule"].push_back(
        {"SegmentedGreenPaletteColorLookupTableData", 0x0028, 0x1222, "word_data"});
    classes["PaletteColorLookupTableModule"].push_back(
        {"SegmentedBluePaletteColorLookupTableData", 0x0028, 0x1223, "word_data"});
    // No rows, but the entry has to be there: the test asks for each generated class by name and
    // stops if it is not listed.
    classes["ModifiedAttributesSequenceItem"] = {};
    const std::vector<Expected> sopReference = {{"ReferencedSOPClassUID", 0x0008, 0x1150, "text"},
                                                {"ReferencedSOPInstanceUID", 0x0008, 0x1155, "text"}};
    for (const char* item : {"ReferencedPatientSequenceItem", "ReferencedStudySequenceItem",
                             "ReferencedPerformedProcedureStepSequenceItem"})
        classes[item] = sopReference;
    // Four rows are written when absent: name, ID, birth date and sex. Some names are in the
    // singular, such as OtherPatientID, where the standard's keyword is a plural; the keyword map
    // above bridges these.
    classes["PatientModule"] = {
        {"PatientName", 0x0010, 0x0010, "text", true},
        {"PatientID", 0x0010, 0x0020, "text", true},
        {"IssuerOfPatientID", 0x0010, 0x0021, "text"},
        {"PatientBirthDate", 0x0010, 0x0030, "text", true},
        {"PatientSex", 0x0010, 0x0040, "text", true},
        {"ReferencedPatientSequence", 0x0008, 0x1120, "sequence"},
        {"PatientBirthTime", 0x0010, 0x0032, "text"},
        {"OtherPatientID", 0x0010, 0x1000, "texts"},
        {"OtherPatientIDSequence", 0x0010, 0x1002, "sequence"},
        {"OtherPatientName", 0x0010, 0x1001, "texts"},
        {"EthnicGroup", 0x0010, 0x2160, "text"},
        {"PatientComments", 0x0010, 0x4000, "text"},
        {"PatientSpeciesDescription", 0x0010, 0x2201, "text"},
        {"PatientSpeciesCodeSequence", 0x0010, 0x2202, "sequence"},
        {"PatientBreedDescription", 0x0010, 0x2292, "text"},
        {"PatientBreedCodeSequence", 0x0010, 0x2293, "sequence"},
        {"BreedRegistrationSequence", 0x0010, 0x2294, "sequence"},
        {"ResponsiblePerson", 0x0010, 0x2297, "text"},
        {"ResponsiblePersonRole", 0x0010, 0x2298, "text"},
        {"ResponsibleOrganization", 0x0010, 0x2299, "text"},
        {"PatientIdentityRemoved", 0x0012, 0x0062, "text"},
        {"DeidentificationMethod", 0x0012, 0x0063, "texts"},
        {"DeidentificationMethodCodeSequence", 0x0012, 0x0064, "sequence"},
    };
    // The patient ID appears again, here without the flag. The flag belongs to the row of a class
    // and not to the tag, so an empty item still writes nothing and can be left out of its
    // sequence.
    classes["OtherPatientIDSequenceItem"] = {
        {"PatientID", 0x0010, 0x0020, "text"},
        {"IssuerOfPatientID", 0x0010, 0x0021, "text"},
        {"TypeOfPatientID", 0x0010, 0x0022, "text"},
    };
    // Five rows are written when absent: date, time, referring physician, study ID and accession
    // number. The study UID is not among them, so an empty object writes none.
    classes["GeneralStudyModule"] = {
        {"StudyInstanceUID", 0x0020, 0x000D, "text"},
        {"StudyDate", 0x0008, 0x0020, "text", true},
        {"StudyTime", 0x0008, 0x0030, "text", true},
        {"ReferringPhysicianName", 0x0008, 0x0090, "text", true},
        {"ReferringPhysicianIdentificationSequence", 0x0008, 0x0096, "sequence"},
        {"StudyID", 0x0020, 0x0010, "text", true},
        {"AccessionNumber", 0x0008, 0x0050, "text", true},
        {"StudyDescription", 0x0008, 0x1030, "text"},
        {"PhysicianOfRecord", 0x0008, 0x1048, "texts"},
        {"PhysicianOfRecordIdentificationSequence", 0x0008, 0x1049, "sequence"},
        {"PhysicianReadingStudy", 0x0008, 0x1060, "texts"},
        {"PhysicianReadingStudyIdentificationSequence", 0x0008, 0x1062, "sequence"},
        {"ReferencedStudySequence", 0x0008, 0x1110, "sequence"},
        {"ProcedureCodeSequence", 0x0008, 0x1032, "sequence"},
    };
    classes["PatientStudyModule"] = {
        {"AdmittingDiagnosesDescription", 0x0008, 0x1080, "texts"},
        {"AdmittingDiagnosesCodeSequence", 0x0008, 0x1084, "sequence"},
        {"PatientAge", 0x0010, 0x1010, "text"},
        {"PatientSize", 0x0010, 0x1020, "decimal"},
        {"PatientWeight", 0x0010, 0x1030, "decimal"},
        {"Occupation", 0x0010, 0x2180, "text"},
        {"AdditionalPatientHistory", 0x0010, 0x21B0, "text"},
        {"AdmissionID", 0x0038, 0x0010, "text"},
        {"IssuerOfAdmissionID", 0x0038, 0x0011, "text"},
        {"PatientSexNeutered", 0x0010, 0x2203, "text"},
    };
    // The series number is an integer that is written when absent. In that case the element is
    // empty and does not hold a 0.
    classes["GeneralSeriesModule"] = {
        {"Modality", 0x0008, 0x0060, "text"},
        {"SeriesInstanceUID", 0x0020, 0x000E, "text"},
        {"SeriesNumber", 0x0020, 0x0011, "is", true},
        {"Laterality", 0x0020, 0x0060, "text"},
        {"SeriesDate", 0x0008, 0x0021, "text"},
        {"SeriesTime", 0x0008, 0x0031, "text"},
        {"PerformingPhysicianName", 0x0008, 0x1050, "texts"},
        {"PerformingPhysicianIdentificationSequence", 0x0008, 0x1052, "sequence"},
        {"ProtocolName", 0x0018, 0x1030, "text"},
        {"SeriesDescription", 0x0008, 0x103E, "text"},
        {"OperatorName", 0x0008, 0x1070, "texts"},
        {"OperatorIdentificationSequence", 0x0008, 0x1072, "sequence"},
        {"ReferencedPerformedProcedureStepSequence", 0x0008, 0x1111, "sequence"},
        {"RelatedSeriesSequence", 0x0008, 0x1250, "sequence"},
        {"BodyPartExamined", 0x0018, 0x0015, "text"},
        {"PatientPosition", 0x0018, 0x5100, "text"},
        {"SmallestPixelValueInSeries", 0x0028, 0x0108, "us_typed"},
        {"LargestPixelValueInSeries", 0x0028, 0x0109, "us_typed"},
        {"RequestAttributesSequence", 0x0040, 0x0275, "sequence"},
        {"PerformedProcedureStepID", 0x0040, 0x0253, "text"},
        {"PerformedProcedureStepStartDate", 0x0040, 0x0244, "text"},
        {"PerformedProcedureStepStartTime", 0x0040, 0x0245, "text"},
        {"PerformedProcedureStepDescription", 0x0040, 0x0254, "text"},
        {"PerformedProtocolCodeSequence", 0x0040, 0x0260, "sequence"},
        {"CommentsOnPerformedProcedureStep", 0x0040, 0x0280, "text"},
    };
    // The last row is a sequence with the flag, so an absent one is written as an element without
    // items. An item read from nothing still writes this element.
    classes["RelatedSeriesSequenceItem"] = {
        {"StudyInstanceUID", 0x0020, 0x000D, "text"},
        {"SeriesInstanceUID", 0x0020, 0x000E, "text"},
        {"PurposeOfReferenceCodeSequence", 0x0040, 0xA170, "sequence", true},
    };
    classes["RequestAttributesSequenceItem"] = {
        {"RequestedProcedureID", 0x0040, 0x1001, "text"},
        {"ReasonForRequestedProcedure", 0x0040, 0x1002, "text"},
        {"ReasonForRequestedProcedureCodeSequence", 0x0040, 0x100A, "sequence"},
        {"ScheduledProcedureStepID", 0x0040, 0x0009, "text"},
        {"ScheduledProcedureStepDescription", 0x0040, 0x0007, "text"},
        {"ScheduledProtocolCodeSequence", 0x0040, 0x0008, "sequence"},
    };
    // The modality is also a row of the general series module, and the series entity holds both.
    // Both rows have the same name and so get the same test text, which lets the entity be filled
    // and written module by module without a conflict.
    classes["PresentationSeriesModule"] = {{"Modality", 0x0008, 0x0060, "text"}};
    classes["ReferencedSeriesSequenceItem"] = {
        {"SeriesInstanceUID", 0x0020, 0x000E, "text"},
        {"ReferencedImageSequence", 0x0008, 0x1140, "sequence"},
    };
    // Starts with the two SOP UIDs and not with the character set, whose tag is lower. The
    // signature sequence in group FFFA stands before rows from group 0400.
    classes["SOPCommonModule"] = {
        {"SOPClassUID", 0x0008, 0x0016, "text"},
        {"SOPInstanceUID", 0x0008, 0x0018, "text"},
        {"SpecificCharacterSet", 0x0008, 0x0005, "texts"},
        {"InstanceCreationDate", 0x0008, 0x0012, "text"},
        {"InstanceCreationTime", 0x0008, 0x0013, "text"},
        {"InstanceCreatorUID", 0x0008, 0x0014, "text"},
        {"RelatedGeneralSOPClassUID", 0x0008, 0x001A, "texts"},
        {"OriginalSpecializedSOPClassUID", 0x0008, 0x001B, "text"},
        {"CodingSchemeIdentificationSequence", 0x0008, 0x0110, "sequence"},
        {"TimezoneOffsetFromUTC", 0x0008, 0x0201, "text"},
        {"ContributingEquipmentSequence", 0x0018, 0xA001, "sequence"},
        {"InstanceNumber", 0x0020, 0x0013, "is"},
        {"SOPInstanceStatus", 0x0100, 0x0410, "text"},
        {"SOPAuthorizationDateAndTime", 0x0100, 0x0420, "text"},
        {"SOPAuthorizationComment", 0x0100, 0x0424, "text"},
        {"AuthorizationEquipmentCertificationNumber", 0x0100, 0x0426, "text"},
        {"MACParametersSequence", 0x4FFE, 0x0001, "sequence"},
        {"DigitalSignaturesSequence", 0xFFFA, 0xFFFA, "sequence"},
        {"EncryptedAttributesSequence", 0x0400, 0x0500, "sequence"},
        {"OriginalAttributesSequence", 0x0400, 0x0561, "sequence"},
        {"HL7StructuredDocumentReferenceSequence", 0x0040, 0xA390, "sequence"},
    };
    // The two helpers only add entries under names of their own, so where they are called in this
    // function makes no difference.
    AddPresentationStateModules(classes);
    AddPresentationAreasAndLookupTables(classes);
    classes["BlendingSequenceItem"] = {
        {"StudyInstanceUID", 0x0020, 0x000D, "text"},
        {"ReferencedSeriesSequence", 0x0008, 0x1115, "sequence"},
    };
    classes["FileSetIdentificationModule"] = {
        {"FileSetID", 0x0004, 0x1130, "text", true},
        {"FileSetDescriptorFileID", 0x0004, 0x1141, "texts"},
        {"FileSetCharacterSet", 0x0004, 0x1142, "text"},
    };
    // The offsets are 32-bit numbers. The record sequence is written when absent, so a directory
    // without records still has its element, with no items.
    classes["DirectoryInformationModule"] = {
        {"RootDirectoryFirstRecord", 0x0004, 0x1200, "ul"},
        {"RootDirectoryLastRecord", 0x0004, 0x1202, "ul"},
        {"FileSetConsistencyFlag", 0x0004, 0x1212, "us"},
        {"DirectoryRecordSequence", 0x0004, 0x1220, "sequence", true},
    };
    // One class serves the records of all levels and kinds, so it joins the keys of patients,
    // studies, series and many sorts of instances. No row is written when absent: a record writes
    // only the keys it holds, and the patient name, flagged in the patient module, is not flagged
    // here.
    classes["DirectoryRecordSequenceItem"] = {
        {"NextDirectoryRecordOffset", 0x0004, 0x1400, "ul"},
        {"RecordInUseFlag", 0x0004, 0x1410, "us"},
        {"LowerLevelDirectoryOffset", 0x0004, 0x1420, "ul"},
        {"DirectoryRecordType", 0x0004, 0x1430, "text"},
        {"PrivateRecordUID", 0x0004, 0x1432, "text"},
        {"ReferencedFileID", 0x0004, 0x1500, "texts"},
        {"ReferencedSOPClassUIDInFile", 0x0004, 0x1510, "text"},
        {"ReferencedSOPInstanceUIDInFile", 0x0004, 0x1511, "text"},
        {"ReferencedTransferSyntaxUIDInFile", 0x0004, 0x1512, "text"},
        {"PatientName", 0x0010, 0x0010, "text"},
        {"PatientID", 0x0010, 0x0020, "text"},
        {"PatientBirthDate", 0x0010, 0x0030, "text"},
        {"PatientSex", 0x0010, 0x0040, "text"},
        {"StudyDate", 0x0008, 0x0020, "text"},
        {"StudyTime", 0x0008, 0x0030, "text"},
        {"StudyDescription", 0x0008, 0x1030, "text"},
        {"StudyInstanceUID", 0x0020, 0x000D, "text"},
        {"StudyID", 0x0020, 0x0010, "text"},
        {"AccessionNumber", 0x0008, 0x0050, "text"},
        {"ReferringPhysicianName", 0x0008, 0x0090, "text"},
        {"PatientAge", 0x0010, 0x1010, "text"},
        {"Modality", 0x0008, 0x0060, "text"},
        {"SeriesInstanceUID", 0x0020, 0x000E, "text"},
        {"SeriesNumber", 0x0020, 0x0011, "is"},
        {"SeriesDate", 0x0008, 0x0021, "text"},
        {"SeriesTime", 0x0008, 0x0031, "text"},
        {"Manufacturer", 0x0008, 0x0070, "text"},
        {"InstitutionName", 0x0008, 0x0080, "text"},
        {"InstitutionAddress", 0x0008, 0x0081, "text"},
        {"SeriesDescription", 0x0008, 0x103E, "text"},
        {"PerformingPhysicianName", 0x0008, 0x1050, "texts"},
        {"InstanceNumber", 0x0020, 0x0013, "is"},
        {"ContentDate", 0x0008, 0x0023, "text"},
        {"ContentTime", 0x0008, 0x0033, "text"},
        {"ImageType", 0x0008, 0x0008, "texts"},
        {"SOPInstanceUID", 0x0008, 0x0018, "text"},
        {"DoseSummationType", 0x3004, 0x000A, "text"},
        {"StructureSetLabel", 0x3006, 0x0002, "text"},
        {"StructureSetDate", 0x3006, 0x0008, "text"},
        {"StructureSetTime", 0x3006, 0x0009, "text"},
        {"RTPlanLabel", 0x300A, 0x0002, "text"},
        {"RTPlanDate", 0x300A, 0x0006, "text"},
        {"RTPlanTime", 0x300A, 0x0007, "text"},
        {"TreatmentDate", 0x3008, 0x0250, "text"},
        {"TreatmentTime", 0x3008, 0x0251, "text"},
        {"ContentLabel", 0x0070, 0x0080, "text"},
        {"ContentDescription", 0x0070, 0x0081, "text"},
        {"PresentationCreationDate", 0x0070, 0x0082, "text"},
        {"PresentationCreationTime", 0x0070, 0x0083, "text"},
        {"ContentCreatorsName", 0x0070, 0x0084, "text"},
        {"ReferencedSeriesSequence", 0x0008, 0x1115, "sequence"},
        {"BlendingSequence", 0x0070, 0x0402, "sequence"},
        {"CompletionFlag", 0x0040, 0xA491, "text"},
        {"VerificationFlag", 0x0040, 0xA493, "text"},
        {"VerificationDateTime", 0x0040, 0xA030, "text"},
        {"ConceptNameCodeSequence", 0x0040, 0xA043, "sequence"},
        {"ContentSequence", 0x0040, 0xA730, "sequence"},
        {"NumberOfFrames", 0x0028, 0x0008, "is"},
        {"Rows", 0x0028, 0x0010, "us"},
        {"Columns", 0x0028, 0x0011, "us"},
        {"DataPointRows", 0x0028, 0x9001, "ul"},
        {"DataPointColumns", 0x0028, 0x9002, "ul"},
        {"DocumentTitle", 0x0042, 0x0010, "text"},
        {"MIMETypeOfEncapsulatedDocument", 0x0042, 0x0012, "text"},
        {"HL7InstanceIdentifier", 0x0040, 0xE001, "text"},
        {"HL7DocumentEffectiveTime", 0x0040, 0xE004, "text"},
        {"HL7DocumentTypeCodeSequence", 0x0040, 0xE006, "sequence"},
        {"HangingProtocolName", 0x0072, 0x0002, "text"},
        {"HangingProtocolDescription", 0x0072, 0x0004, "text"},
        {"HangingProtocolLevel", 0x0072, 0x0006, "text"},
        {"HangingProtocolCreator", 0x0072, 0x0008, "text"},
        {"HangingProtocolCreationDatetime", 0x0072, 0x000A, "text"},
        {"HangingProtocolDefinitionSequence", 0x0072, 0x000C, "sequence"},
        {"NumberOfPriorsReferenced", 0x0072, 0x0014, "us"},
        {"HangingProtocolUserIdentificationCodeSequence", 0x0072, 0x000E, "sequence"},
        {"IconImageSequence", 0x0088, 0x0200, "sequence"},
        {"SpecificCharacterSet", 0x0008, 0x0005, "texts"},
    };
    // The content and hanging protocol definition items of a record hold no attribute.
    classes["ContentSequenceItem"] = {};
    classes["HangingProtocolDefinitionSequenceItem"] = {};
    // The element is only the low byte, since the block depends on what the creator reserved in
    // the data set: with block 0x10, the byte 0x51 is the element (0023,1051). The "false" is
    // spelled out because the creator comes after it in the row.
    classes["QUORINViewerStateModule"] = {
        {"QUORINViewerLayoutInfo", 0x0023, 0x0051, "text", false, "QUORIN0"},
        {"QUORINSpineLabelSet", 0x0023, 0x0044, "text", false, "QUORIN0"},
        {"QUORINStudyPresentationStepInfo", 0x0023, 0x0053, "text", false, "QUORIN0"},
    };
    // These rows use three kinds: a text, 16-bit numbers and floats. They are the three that
    // FillPrivate tells apart.
    classes["SharpenModule"] = {
        {"QUORINSharpenType", 0x0023, 0x0046, "text", false, "QUORIN0"},
        {"QUORINSharpenKernelRows", 0x0023, 0x0047, "us", false, "QUORIN0"},
        {"QUORINSharpenKernelCols", 0x0023, 0x0048, "us", false, "QUORIN0"},
        {"QUORINSharpenKernelData", 0x0023, 0x0049, "floats", false, "QUORIN0"},
    };
    classes["ICCProfileModule"] = {{"ICCProfile", 0x0028, 0x2000, "byte_data"}};
    // Entities and IODs have no attributes of their own, only modules or further entities. An
    // empty list is what the catalog must show for them, and what they hold is compared separately
    // in the first test.
    for (const char* owner : {"TrialInformationEntity", "FileInformationEntity", "EquipmentInformationEntity",
                              "PatientInformationEntity", "StudyInformationEntity", "SeriesInformationEntity",
                              "DirectoryInformationEntity", "BasicDirectoryCompositeIOD",
                              "PresentationInformationEntity", "ColorPresentationInformationEntity",
                              "PseudoColorPresentationInformationEntity",
                              "GrayscaleSoftcopyPresentationStateCompositeIOD",
                              "ColorSoftcopyPresentationStateCompositeIOD",
                              "PseudoColorSoftcopyPresentationStateCompositeIOD"})
        classes[owner] = {};
    return classes;
}

// Copies by length, so a NUL inside a printed text is kept and shows up in a comparison.
std::string Str(const RWCString& text) { return std::string(text.data(), text.length()); }

class ContainerTableTest : public ::testing::Test {
protected:
    // The private dictionary is needed next to the public one: FillPrivate creates elements from a
    // creator and a byte, and the first test looks up the names of the private rows in it.
    static void SetUpTestSuite() {
        LoadDataDictionary();
        LoadPrivateDictionary();
    }

    // Throws for an unknown name, so a misspelled module or item class ends the running test with
    // that name in the message.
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
        // The factory belongs to this data set. A nested item is filled by a call of its own and
        // so gets its own factory, while its byte order is taken from the data set around it.
        const MVRFactory<VR> factory(dataSet);
        // The catalog has no rows for a hand-written class, so the loop below adds nothing for it.
        // These two elements give such a class something to read and write back.
        if (cls.written) {
            dataSet.ReplaceVR(factory.GetVR(0x0010, 0x0010, RWCString((prefix + "OLD^NAME").c_str()), ' '));
            auto* item = new DICOMDataObject(dataSet.GetEndian());
            item->ReplaceVR(factory.GetVR(0x0008, 0x1150, RWCString("1.2.840.10008.5.1.4.1.1.7"), ' '));
            SequenceVR* sequence = factory.GetSequenceVR(0x0008, 0x1140);
            sequence->AddSequenceItem(item);
            dataSet.ReplaceVR(sequence);
        }
        // One branch for each kind. A kind named in none of them falls through to the last two,
        // which take the row for a sequence and read its item class.
        for (const CatalogRow& row : cls.rows) {
            const std::string value = ValueOf(row, prefix);
            // Taken out before the kinds are told apart, because the tag of a private row is not
            // complete without the block of its creator.
            if (row.creator) {
                FillPrivate(row, dataSet, value);
                continue;
            }
            if (std::string(row.kind) == "text") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString(value.c_str()), ' '));
            } else if (std::string(row.kind) == "aetitle") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("STATION"), ' '));
            } else if (std::string(row.kind) == "us" || std::string(row.kind) == "us_typed") {
                // 0xF830 has its top bit set: 63536 unsigned, but -2000 signed. A mix-up of the
                // two therefore changes the value. The cast selects the 16-bit overload.
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, static_cast<unsigned short>(0xF830),
                                                        nullptr));
            } else if (std::string(row.kind) == "ul") {
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, 200u, nullptr));
            } else if (std::string(row.kind) == "integers") {
                // Two integers in three bytes, so the blank given last is needed as a pad.
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("4\\3"), ' '));
            } else if (std::string(row.kind) == "words_typed" || std::string(row.kind) == "word_data" ||
                       std::string(row.kind) == "pixel_data") {
                // Signed descriptors, OW data of three words, OB pixel data: each keeps its representation.
                auto* made = new VR(row.group, row.element, dataSet.GetEndian());
                // Three 16-bit words. Read as little-endian they are 256, 0x8000 and 16, and the
                // middle one is -32768 when signed, so a descriptor that lost its signed type
                // would be noticed.
                const unsigned char bytes[] = {0x00, 0x01, 0x00, 0x80, 0x10, 0x00};
                made->SetData(bytes, sizeof bytes, '\0');
                const std::string kind = row.kind;
                // The type is set by hand, one for each of the three kinds, and not taken from the
                // dictionary. The value must come back with the same type it was read with.
                made->SetTypeCode(kind == "words_typed"  ? VR::MakeTypeCode('S', 'S')
                                  : kind == "word_data" ? VR::MakeTypeCode('O', 'W')
                                                        : VR::MakeTypeCode('O', 'B'));
                dataSet.ReplaceVR(made);
            } else if (std::string(row.kind) == "byte_data") {
                // Five bytes, an odd number, with a NUL and a byte outside ASCII among them. The
                // NUL passed to the factory is the pad.
                const unsigned char bytes[] = {'I', 'C', 'C', 0, 0xE9};
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, bytes, sizeof bytes, '\0', nullptr));
            } else if (std::string(row.kind) == "words") {
                // Two tags, so the element holds four words, group and element of each in turn.
                RWTValOrderedVector<MAttributeTag> tags;
                tags.append(MAttributeTag(0x0008, 0x0018));
                tags.append(MAttributeTag(0x0020, 0x000D));
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, tags, nullptr));
            } else if (std::string(row.kind) == "bytes") {
                // The NUL in second place would end a C string, so the bytes only survive when
                // handled by their count. Five of them also need a pad.
                const unsigned char bytes[] = {'A', 0, 0xE9, 'B', 1};
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, bytes, sizeof bytes, '\0', nullptr));
            } else if (std::string(row.kind) == "is") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("-12"), ' '));
            } else if (std::string(row.kind) == "decimal") {
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("-12.5"), ' '));
            } else if (std::string(row.kind) == "decimals") {
                // Three decimals with a sign, a fraction and a plain number. The text is 13 bytes
                // long and so gets a blank.
                dataSet.ReplaceVR(factory.GetVR(row.group, row.element, RWCString("12.5\\-300\\0.1"), ' '));
            } else if (std::string(row.kind) == "float") {
                // The suffix selects the float overload, and 1.5 is exact in binary, so no
                // rounding can blur the comparison.
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, 1.5f, nullptr));
            } else if (std::string(row.kind) == "floats" || std::string(row.kind) == "signed_longs") {
                // Two 4-byte values, typed by the dictionary (FL or SL).
                auto* made = new VR(row.group, row.element, dataSet.GetEndian());
                dataSet.GetDataDictionary().TypeVR(*made);
                // The same eight bytes serve both types. Read as little-endian, the first four are
                // the float 1.5; the last four are 0x800001FF, a negative number both as a float
                // and as a signed long, where it is -2147483137.
                const unsigned char bytes[] = {0x00, 0x00, 0xC0, 0x3F, 0xFF, 0x01, 0x00, 0x80};
                made->SetData(bytes, sizeof bytes, '\0');
                dataSet.ReplaceVR(made);
            } else if (std::string(row.kind) == "lut_data") {
                // OW data of three words keeps its representation.
                auto* made = new VR(row.group, row.element, dataSet.GetEndian());
                // The same three words as above. The type OW is set explicitly, so a class that
                // wrote the data back as plain 16-bit numbers would differ from the source.
                const unsigned char bytes[] = {0x00, 0x01, 0x00, 0x80, 0x10, 0x00};
                made->SetData(bytes, sizeof bytes, '\0');
                made->SetTypeCode(VR::MakeTypeCode('O', 'W'));
                dataSet.ReplaceVR(made);
            } else if (std::string(row.kind) == "texts") {
                // Both values have the same length, and one separator joins them, so the total is
                // odd and a pad is needed each time: "SoftwareVersion1\SoftwareVersion2" has 16 +
                // 1 + 16 = 33 bytes.
                RWTValOrderedVector<RWCString> values;
                values.append((value + "1").c_str());
                values.append((value + "2").c_str());
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, values, ' ', nullptr));
            } else if (std::string(row.kind) == "ss") {
                // The cast selects the signed 16-bit overload; a plain -12 would be an int.
                dataSet.ReplaceVR(factory.InternalGetVR(row.group, row.element, static_cast<short>(-12), nullptr));
            } else if (std::string(row.kind) == "us_values" || std::string(row.kind) == "ss_values") {
                // Three 16-bit values, one of them negative as SS, typed by the dictionary.
                auto* made = new VR(row.group, row.element, dataSet.GetEndian());
                // The middle word is 0x8000 when read as little-endian: 32768 for a US attribute
                // and -32768 for an SS one. The bytes are the same for both kinds, and the type
                // comes from the dictionary.
                const unsigned char bytes[] = {0x00, 0x01, 0x00, 0x80, 0x10, 0x00};
                made->SetData(bytes, sizeof bytes, '\0');
                dataSet.GetDataDictionary().TypeVR(*made);
                dataSet.ReplaceVR(made);
            } else if (std::string(row.item) == "ReferencedImageSequenceItem") {
                // The framework's referenced images: an image of two frames and an image as a whole.
                auto* frames = new DICOMDataObject(dataSet.GetEndian());
                // The first image names its class, its instance and the frames 1 and 3. The second
                // has only an instance UID, so the case without a class and without frames is
                // covered too. The prefix keeps the UIDs apart between nesting levels.
                frames->ReplaceVR(factory.GetVR(0x0008, 0x1150, RWCString("1.2.840.10008.5.1.4.1.1.7"), ' '));
                frames->ReplaceVR(factory.GetVR(0x0008, 0x1155, RWCString((prefix + "1.2.3").c_str()), ' '));
                frames->ReplaceVR(factory.GetVR(0x0008, 0x1160, RWCString("1\\3"), ' '));
                auto* whole = new DICOMDataObject(dataSet.GetEndian());
                whole->ReplaceVR(factory.GetVR(0x0008, 0x1155, RWCString((prefix + "1.2.4").c_str()), ' '));
                SequenceVR* sequence = factory.GetSequenceVR(row.group, row.element);
                sequence->AddSequenceItem(frames);
                sequence->AddSequenceItem(whole);
                dataSet.ReplaceVR(sequence);
            } else {
                // An item class without attributes writes none of its items: the sequence has none.
                const CatalogClass& itemClass = Find(row.item);
                SequenceVR* sequence = factory.GetSequenceVR(row.group, row.element);
                // Empty items are left out when a sequence is written. An item for a class that
                // holds nothing would thus be missing from the target and reported as a
                // difference.
                if (!itemClass.rows.empty() || itemClass.written) {
                    auto* item = new DICOMDataObject(dataSet.GetEndian());
                    // The prefix grows with each level: a code two sequences down in the patient
                    // module is filled as "i.i.CodeValue". A value that ended up at the wrong
                    // level is recognized by it.
                    Fill(itemClass, *item, prefix + "i.");
                    sequence->AddSequenceItem(item);
                }
                dataSet.ReplaceVR(sequence);
            }
        }
    }

    // A private attribute in the creator's block, as the private dictionary types it: a text, a number or two
    // floats.
    static void FillPrivate(const CatalogRow& row, DICOMDataObject& dataSet, const std::string& value) {
        // The group is not passed on anywhere: the creator and the byte are enough for the factory
        // to find the attribute in the private dictionary.
        const MVRFactory<VR> factory(dataSet);
        const RWCString creator(row.creator);
        const std::string kind = row.kind;
        VR* made = nullptr;
        if (kind == "text") {
            made = factory.GetPrivateVR(creator, row.element, value.data(), value.size(), ' ');
        } else if (kind == "us") {
            made = factory.GetPrivateVR(creator, row.element, static_cast<unsigned short>(0xF830));
        } else {
            // Takes whatever is neither text nor "us", which among the expected rows is only the
            // kernel data. The element comes without a value here, and the bytes are set below.
            made = factory.GetPrivateVR(creator, row.element);
            const float values[] = {1.5f, -0.25f};
            unsigned char bytes[sizeof values];
            // Copies the floats as the machine stores them, in its own byte order. Both 1.5 and
            // -0.25 are exact in binary.
            std::memcpy(bytes, values, sizeof values);
            made->SetData(bytes, sizeof bytes, '\0');
        }
        // The data set is given the creator as well, since it has to place the element in that
        // creator's block. A failed ASSERT leaves only this function, and the caller goes on to
        // the next row, so one failure may bring others after it.
        ASSERT_EQ(1, dataSet.ReplaceVR(creator, made)) << row.name;
    }

    // An information entity's modules, or an IOD's entities with theirs.
    static void FillOwner(const CatalogClass& cls, DICOMDataObject& dataSet) {
        // Goes down from an IOD to its entities and from there to the modules, where the recursion
        // ends. The modules of one owner share the data set and the empty prefix, so a later
        // module that has the same attribute puts in the same value again.
        for (const char* child : cls.modules) {
            const CatalogClass& found = Find(child);
            if (IsOwner(found))
                FillOwner(found, dataSet);
            else
                Fill(found, dataSet, "");
        }
    }

    static bool IsOwner(const CatalogClass& cls) {
        // These two layers hold other containers instead of attributes. The tests fill them
        // through their children and skip the checks on printed rows.
        return std::string(cls.layer) == "entity" || std::string(cls.layer) == "iod";
    }
};

TEST_F(ContainerTableTest, EveryClassHasItsAttributesInMemberOrder) {
    std::map<std::string, std::vector<Expected>> expected = ExpectedClasses();
    // Collects names so that the count at the end can show the other direction. Each generated
    // class must be found in the expectation, so equal sizes then mean that no expected class is
    // missing.
    std::set<std::string> generated;
    for (const CatalogClass& cls : ContainerCatalog()) {
        SCOPED_TRACE(cls.name);
        generated.insert(cls.name);
        // Stops the whole test, and must come before the lookup below: operator[] would add an
        // empty entry for an unknown name and so spoil the size compared at the end.
        ASSERT_EQ(1u, expected.count(cls.name)) << "a class nobody expects";
        const std::vector<Expected>& rows = expected[cls.name];
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(rows.size(), cls.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_EQ(std::string(rows[i].name), cls.rows[i].name) << "row " << i;
            EXPECT_EQ(rows[i].group, cls.rows[i].group);
            EXPECT_EQ(rows[i].element, cls.rows[i].element);
            EXPECT_EQ(std::string(rows[i].kind), cls.rows[i].kind);
            EXPECT_EQ(rows[i].always, cls.rows[i].always);
            if (std::string(rows[i].kind) == "sequence") {
                // For a sequence, the item class follows from the attribute:
                // BreedRegistrySequence-style names simply get "Item" at the end, so
                // ProcedureCodeSequence embeds ProcedureCodeSequenceItem.
                EXPECT_EQ(std::string(rows[i].name) + "Item", cls.rows[i].item);
            }
            // The names are the standard's keywords of the tags, or the private dictionary's of a private row.
            EXPECT_STREQ(rows[i].creator, cls.rows[i].creator);
            // A private row is looked up by creator and byte, any other by its tag. The creator
            // itself must be known to the private dictionary, because its result is used at once,
            // before the check below.
            const MDDEntry* entry =
                cls.rows[i].creator
                    ? PrivateDataDictionaryCatalog::GetDefaultPrivateDataDictionaryCatalog()
                          .Find(RWCString(cls.rows[i].creator))
                          ->Find(cls.rows[i].element)
                    : MDataDictionary::itsDefaultDataDictionary.Find(
                          MAttributeTag(cls.rows[i].group, cls.rows[i].element));
            ASSERT_NE(nullptr, entry);
            // A name without an entry in the map must equal the dictionary's name. With an entry,
            // the dictionary must have the mapped one: the row SoftwareVersion is checked against
            // SoftwareVersions.
            const auto spelled = kKeywords.find(cls.rows[i].name);
            EXPECT_EQ(spelled == kKeywords.end() ? std::string(cls.rows[i].name) : spelled->second, Str(entry->Name()));
        }
        if (std::string(cls.layer) == "item") {
            // Ties the names of the two generated classes together: the item is called like its
            // sequence, with "Item" added.
            EXPECT_EQ(std::string(cls.name), std::string(cls.sequence) + "Item");
        }
    }
    EXPECT_EQ(expected.size(), generated.size()) << "every class is generated";
    const CatalogClass& entity = Find("TrialInformationEntity");
    ASSERT_EQ(3u, entity.modules.size());
    EXPECT_EQ(std::string("ClinicalTrialSubjectModule"), entity.modules[0]);
    EXPECT_EQ(std::string("ClinicalTrialStudyModule"), entity.modules[1]);
    EXPECT_EQ(std::string("ClinicalTrialSeriesModule"), entity.modules[2]);
    // The lists are compared as vectors, so the order counts as well as the names. An IOD lists
    // entities here, not the modules inside them.
    const std::map<std::string, std::vector<std::string>> entities = {
        {"FileInformationEntity", {"FileMetaInformationModule"}},
        {"EquipmentInformationEntity", {"GeneralEquipmentModule"}},
        {"PatientInformationEntity", {"PatientModule", "ClinicalTrialSubjectModule"}},
        {"StudyInformationEntity", {"GeneralStudyModule", "PatientStudyModule", "ClinicalTrialStudyModule"}},
        {"SeriesInformationEntity", {"GeneralSeriesModule", "ClinicalTrialSeriesModule", "PresentationSeriesModule"}},
        {"DirectoryInformationEntity", {"FileSetIdentificationModule", "DirectoryInformationModule"}},
        {"BasicDirectoryCompositeIOD", {"FileInformationEntity", "DirectoryInformationEntity"}},
        {"ColorPresentationInformationEntity",
         {"PresentationStateIdentificationModule", "PresentationStateRelationshipModule",
          "PresentationStateShutterModule", "DisplayShutterModule", "BitmapDisplayShutterModule", "OverlayPlaneModule",
          "OverlayActivationModule", "DisplayedAreaModule", "GraphicAnnotationModule", "SpatialTransformationModule",
          "GraphicLayerModule", "ICCProfileModule", "SOPCommonModule", "SharpenModule", "QUORINViewerStateModule"}},
        {"GrayscaleSoftcopyPresentationStateCompositeIOD",
         {"FileInformationEntity", "PatientInformationEntity", "StudyInformationEntity", "SeriesInformationEntity",
          "EquipmentInformationEntity", "PresentationInformationEntity"}},
        {"ColorSoftcopyPresentationStateCompositeIOD",
         {"FileInformationEntity", "PatientInformationEntity", "StudyInformationEntity", "SeriesInformationEntity",
          "EquipmentInformationEntity", "ColorPresentationInformationEntity"}},
        {"PseudoColorSoftcopyPresentationStateCompositeIOD",
         {"FileInformationEntity", "PatientInformationEntity", "StudyInformationEntity", "SeriesInformationEntity",
          "EquipmentInformationEntity", "PseudoColorPresentationInformationEntity"}},
    };
    // The grayscale entity's nineteen modules; the pseudo-color entity has the same less the presentation
    // lookup table, with the palette and the ICC profile after the VOI lookup tables.
    const std::vector<std::string> grayscale = {
        "PresentationStateIdentificationModule", "PresentationStateRelationshipModule", "PresentationStateShutterModule",
        "PresentationStateMaskModule", "MaskModule", "DisplayShutterModule", "BitmapDisplayShutterModule",
        "OverlayPlaneModule", "OverlayActivationModule", "DisplayedAreaModule", "GraphicAnnotationModule",
        "SpatialTransformationModule", "GraphicLayerModule", "ModalityLUTModule", "SoftcopyVOILUTModule",
        "SoftcopyPresentationLUTModule", "SOPCommonModule", "SharpenModule", "QUORINViewerStateModule"};
    std::vector<std::string> pseudoColor = grayscale;
    // Index 15, counted from 0, is SoftcopyPresentationLUTModule. The two modules inserted next
    // take its place, so the list goes from 19 to 20 and the common modules after it keep their
    // order. A change to the list above has to adjust this index.
    pseudoColor.erase(pseudoColor.begin() + 15);
    pseudoColor.insert(pseudoColor.begin() + 15, {"PaletteColorLookupTableModule", "ICCProfileModule"});
    const CatalogClass& gray = Find("PresentationInformationEntity");
    EXPECT_EQ(grayscale, std::vector<std::string>(gray.modules.begin(), gray.modules.end()));
    const CatalogClass& pseudo = Find("PseudoColorPresentationInformationEntity");
    EXPECT_EQ(pseudoColor, std::vector<std::string>(pseudo.modules.begin(), pseudo.modules.end()));
    for (const auto& [name, modules] : entities)
        EXPECT_EQ(modules, std::vector<std::string>(Find(name).modules.begin(), Find(name).modules.end())) << name;
}

TEST_F(ContainerTableTest, EveryClassWritesBackWhatItReadAndPrintsEveryAttribute) {
    // Each class goes through the same steps: fill a source, create the object from it, save it to
    // a new target and compare. An empty string from the comparison means no difference, and a
    // failure prints what differs.
    for (const CatalogClass& cls : ContainerCatalog()) {
        SCOPED_TRACE(cls.name);
        DICOMDataObject source;
        if (IsOwner(cls))
            FillOwner(cls, source);
        else
            Fill(cls, source, "");

        std::unique_ptr<PSChangeHandler> made = cls.ops.create(source);
        ASSERT_NE(nullptr, made);
        DICOMDataObject target;
        cls.ops.save(*made, target);
        EXPECT_EQ("", Difference(source, target, true));
        // The function may be missing from a catalog entry, hence the check. Further down it is
        // called without one, after entities and IODs have left the loop, so each remaining class
        // has to provide it.
        if (cls.ops.isEmpty) {
            // A class without attributes holds nothing, whatever it read.
            EXPECT_EQ(cls.rows.empty() && !cls.written ? 1 : 0, cls.ops.isEmpty(*made));
        }

        // A copy writes and prints the same.
        std::unique_ptr<PSChangeHandler> copy = cls.ops.copy(*made);
        // The copy is compared with what the original wrote, not with the source. A fault in
        // reading is thus reported once above, and this check speaks only about copying.
        DICOMDataObject copied;
        cls.ops.save(*copy, copied);
        EXPECT_EQ("", Difference(target, copied, false));
        EXPECT_EQ(Str(made->toString(0)), Str(copy->toString(0)));

        // Owners print headings and nested modules, so the count of entries below would not fit
        // them.
        if (IsOwner(cls))
            continue;
        // One entry per attribute, in member order, each with its own value.
        std::istringstream lines(Str(made->toString(0)));
        std::vector<std::string> entries;
        // Only lines that begin with "its" in the first column count. Attributes of nested items
        // are printed further in, so they are not taken for attributes of this class.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("its", 0) == 0)
                entries.push_back(line);
        ASSERT_EQ(cls.rows.size(), entries.size());
        for (size_t i = 0; i < cls.rows.size(); ++i) {
            const CatalogRow& row = cls.rows[i];
            const std::string label = std::string("its") + row.name + "Element = ";
            // A search limited to position 0 is a test for the beginning of the line. The name,
            // and with it the order, is checked for all kinds; the full line only for texts, such
            // as itsPatientIDElement = "PatientID".
            EXPECT_EQ(0u, entries[i].rfind(label, 0)) << entries[i];
            if (std::string(row.kind) == "text") {
                EXPECT_EQ(label + "\"" + ValueOf(row, "") + "\"", entries[i]);
            }
        }

        // A new object from an empty data set holds nothing and writes only what it always writes.
        DICOMDataObject nothing;
        // The same creation as above, but from a data set without any element, so all flags must
        // stay clear.
        std::unique_ptr<PSChangeHandler> empty = cls.ops.create(nothing);
        EXPECT_EQ(1, cls.ops.isEmpty(*empty));
        DICOMDataObject emptyTarget;
        cls.ops.save(*empty, emptyTarget);
        // Adds one for each flagged row, for example four for the patient module. The saved data
        // set must have exactly that many elements, so an attribute written by mistake fails the
        // check just as a missing one does.
        size_t always = 0;
        for (const CatalogRow& row : cls.rows)
            always += row.always;
        EXPECT_EQ(always, containers::Elements(emptyTarget).size());
    }
}

TEST_F(ContainerTableTest, EverySequenceClassReadsWritesAndPrintsItsItems) {
    for (const CatalogClass& cls : ContainerCatalog()) {
        // Only classes that are items of a sequence have this function; modules, entities and IODs
        // are passed over.
        if (!cls.ops.sequenceRoundTrip)
            continue;
        SCOPED_TRACE(cls.sequence);
        auto* full = new DICOMDataObject;
        Fill(cls, *full, "");
        DICOMDataObject source;
        // The sequence class does not know its own tag but is given one, so a single tag serves
        // for all of them. The second item is empty on purpose. The filled item is used again
        // below, which is possible because the source is still alive then.
        PutSequence(source, 0x0009, 0x1001, {full, new DICOMDataObject});
        DICOMDataObject target;
        const std::string printed = Str(cls.ops.sequenceRoundTrip(source, target, 0x0009, 0x1001, 0));

        // The empty item is printed and numbered, but not written.
        const VR* written = target.GetVR(0x0009, 0x1001);
        ASSERT_NE(nullptr, written);
        // The class holds nothing that could be filled, so both items count as empty. The expected
        // text also shows the comma that stands between two items and is missing after the last.
        if (cls.rows.empty() && !cls.written) {
            // Items without attributes: both printed empty, neither written.
            EXPECT_EQ(0u, written->GetAsSequenceVR()->Entries());
            EXPECT_EQ("  Item 0:\n  {\n    \n  },\n  Item 1:\n  {\n    \n  }\n", printed);
            continue;
        }
        ASSERT_EQ(1u, written->GetAsSequenceVR()->Entries());
        // Compares the filled item with the one that was written. The empty one came second, so
        // index 0 is the filled item in both.
        EXPECT_EQ("", Difference(*full, *written->GetAsSequenceVR()->GetSequenceArray()->at(0), true));
        // The first printed characters tell the two sorts of class apart: generated ones begin
        // with a member name, while hand-written ones print something that opens with a
        // parenthesis.
        const std::string first = cls.written ? "(" : "its";
        EXPECT_EQ(0u, printed.find("  Item 0:\n  {\n    " + first)) << printed;
        EXPECT_NE(std::string::npos, printed.find("\n  },\n  Item 1:\n  {\n    ")) << printed;
        // The closing text is five characters long: a line end, two blanks, the brace and a line
        // end. Found last at size minus 5, it ends the print; a comma after the brace would break
        // the match.
        EXPECT_EQ(printed.size() - 5, printed.rfind("\n  }\n")) << "no comma after the last item";
    }
}

}  // namespace
