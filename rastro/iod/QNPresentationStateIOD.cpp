/*
 * Builds a DICOM softcopy presentation state from the viewer's Java object and saves it to a file.
 * savePresentationStateIOD picks the grayscale or the colour conversion by the object's Java
 * class; the conversion fills the patient, study, series and equipment entities and then the
 * presentation entity, whose modules and sequence items are read getter by getter. Builders keep
 * what they make in a unique_ptr until it is complete and then release it to the container above.
 * All texts pass through text(), which notes non-ASCII ones, so the character set can be declared
 * only after everything has been read.
 */
#include "rastro/iod/QNPresentationStateIOD.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "modulon/patient/EquipmentInformationEntity.h"
#include "modulon/patient/GeneralEquipmentModule.h"
#include "modulon/patient/GeneralSeriesModule.h"
#include "modulon/patient/GeneralStudyModule.h"
#include "modulon/patient/PatientInformationEntity.h"
#include "modulon/patient/PatientModule.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/patient/ReferencedSeriesSequenceItem.h"
#include "modulon/patient/SOPCommonModule.h"
#include "modulon/patient/SeriesInformationEntity.h"
#include "modulon/patient/StudyInformationEntity.h"
#include "modulon/presentation/ColorPresentationInformationEntity.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/DisplayedAreaSelectionSequenceItem.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/ICCProfileModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicAnnotationSequenceItem.h"
#include "modulon/presentation/GraphicLayerModule.h"
#include "modulon/presentation/GraphicLayerSequence.h"
#include "modulon/presentation/GraphicLayerSequenceItem.h"
#include "modulon/presentation/GraphicObjectSequence.h"
#include "modulon/presentation/GraphicObjectSequenceItem.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/PresentationInformationEntity.h"
#include "modulon/presentation/PresentationStateIdentificationModule.h"
#include "modulon/presentation/PresentationStateRelationshipModule.h"
#include "modulon/presentation/QUORINViewerStateModule.h"
#include "modulon/presentation/SharpenModule.h"
#include "modulon/presentation/SoftcopyPresentationLUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTModule.h"
#include "modulon/presentation/SoftcopyVOILUTSequence.h"
#include "modulon/presentation/SoftcopyVOILUTSequenceItem.h"
#include "modulon/presentation/SpatialTransformationModule.h"
#include "modulon/presentation/TextObjectSequence.h"
#include "modulon/presentation/TextObjectSequenceItem.h"
#include "rastro/iod/IODText.h"
#include "rastro/iod/JavaIODAccess.h"
#include "rastro/iod/SRGBProfile.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCResult.h"

namespace {

// Number of Graphic Points is one 16-bit value: a graphic object of more points cannot be written truthfully.
constexpr int kMostGraphicPoints = 0xFFFF;

// Stores a text through the container's setter, which marks it present, only when it is not empty.
template <class Container>
void PutText(Container& container, void (Container::*setter)(const RWCString&), const RWCString& value) {
    // isNull() is true for a text of length zero. An empty value from Java therefore leaves the
    // attribute unset, and callers need no test of their own.
    if (!value.isNull())
        (container.*setter)(value);
}

// A new[] block of the values, for the adopting setters of the containers.
template <class T> T* Values(std::initializer_list<T> values) {
    // The caller states the count to the setter separately, so it must agree with the number of
    // values given here, as in Values<int>({x, y}) with the count 2.
    T* block = new T[values.size()];
    std::copy(values.begin(), values.end(), block);
    return block;
}

// The object a getter returns through the signature "()L<package><shortName>;", as a local reference.
jobject ViewerObject(JNIEnv* env, jclass javaClass, jobject object, const char* getter, const char* shortName) {
    // For "SoftcopyPresentationLUT" this gives
    // "()Lcom/quorin/renderer/presentation/SoftcopyPresentationLUT;". JNI matches the return type
    // exactly, so shortName must be the class the Java getter declares, not a base class or an
    // interface of it.
    const std::string signature = "()L" + JavaIODAccess::fullName(shortName) + ";";
    return QNUtil::callObjectMethod(env, javaClass, object, getter, signature.c_str());
}

using LocalRef = JavaIODAccess::LocalRef;

// A new ICC profile module that owns a copy of the profile's bytes (read, as from a file, from a data set of the
// one element).
ICCProfileModule* ProfileModule(const unsigned char* bytes, unsigned length) {
    // The holder lives only for this call: it takes over the one element, the ICC Profile
    // (0028,2000) with the type OB, and the module is then read from it. The caller may free the
    // profile's bytes once the function has returned.
    DICOMDataObject holder(TCEndian::LittleEndian);
    auto element = std::make_unique<VR>(0x0028, 0x2000, TCEndian::LittleEndian);
    element->SetData(bytes, length, '\0');
    element->SetTypeCode(VR::MakeTypeCode('O', 'B'));
    holder.Push(element.release());
    return ICCProfileModule::create(holder);
}

}  // namespace

QNPresentationStateIOD::QNPresentationStateIOD() : itsGrayscaleSOPClassUID(kGrayscaleSOPClass), itsLock(2000) {
    setClassName("QNPresentationStateIOD");
}

QNPresentationStateIOD::~QNPresentationStateIOD() = default;

// Reads one text for the data set. Java's modified UTF-8 is made standard first, and the test for
// non-ASCII runs on that result, since it is what gets written. The flag is only ever raised here,
// so a single such text among all those of the state is enough for declareCharacterSet to act. A
// text read past this method would be written without being counted.
RWCString QNPresentationStateIOD::text(JNIEnv* env, jclass javaClass, jobject object, const char* getter) {
    const RWCString value = IODText::standardUtf8(QNUtil::callStringMethod(env, javaClass, object, getter));
    if (IODText::isNonAscii(value))
        itsNonAsciiText = true;
    return value;
}

// Declares UTF-8 in the entity's SOP Common module when a non-ASCII text has been met. It must run
// after all texts of the state are read, those of the patient and the study included, because the
// flag tells only about texts already seen. Without such a text nothing is declared, as the
// default repertoire covers plain ASCII. A null entity, or one without a SOP Common module, is
// left as it is.
template <class Entity> void QNPresentationStateIOD::declareCharacterSet(Entity* entity) {
    SOPCommonModule* common = entity ? entity->getSOPCommonModule() : nullptr;
    if (!itsNonAsciiText || !common)
        return;
    // Specific Character Set can hold several values, so even the single term goes in as a list.
    RWTValOrderedVector<RWCString> terms;
    terms.append(RWCString(IODText::kUtf8Term));
    common->setSpecificCharacterSetElement(terms);
}

// Fills the four entities that grayscale and colour states have in common; being a template, it
// needs no common base class of the two. An entity whose builder returns null is left out and the
// others are still tried. The patient's name is read here, so this has to come before
// declareCharacterSet.
template <class IOD>
void QNPresentationStateIOD::setCommonEntities(IOD& iod, JNIEnv* env, jclass javaClass, jobject object) {
    if (PatientInformationEntity* entity = getPatientInformationEntity(env, javaClass, object))
        iod.setPatientInformationEntity(entity);
    if (StudyInformationEntity* entity = getStudyInformationEntity(env, javaClass, object))
        iod.setStudyInformationEntity(entity);
    if (SeriesInformationEntity* entity = getSeriesInformationEntity(env, javaClass, object))
        iod.setSeriesInformationEntity(entity);
    if (EquipmentInformationEntity* entity = getEquipmentInformationEntity(env, javaClass, object))
        iod.setEquipmentInformationEntity(entity);
}

// Builds the modules of a presentation entity in their order; the lookup-table modules only for the grayscale
// entity (no modality LUT module is ever built: the state keeps the image's own).
template <class Entity>
void QNPresentationStateIOD::buildPresentationModules(Entity& entity, JNIEnv* env, jclass javaClass, jobject object) {
    // Each builder may return null, and its module is then left out of the entity. For the VOI LUT
    // and the sharpen module this is a normal outcome, not a failure: they return null when Java
    // has nothing to put in them.
    if (auto* module = getPresentationStateIdentificationModule(env, javaClass, object))
        entity.setPresentationStateIdentificationModule(module);
    if (auto* module = getPresentationStateRelationshipModule(env, javaClass, object))
        entity.setPresentationStateRelationshipModule(module);
    if (auto* module = getSOPCommonModule(env, javaClass, object))
        entity.setSOPCommonModule(module);
    if (auto* module = getDisplayedAreaModule(env, javaClass, object))
        entity.setDisplayedAreaModule(module);
    if (auto* module = getSpatialTransformationModule(env, javaClass, object))
        entity.setSpatialTransformationModule(module);
    // The test is made at compile time: with an ordinary if, the two setters would have to compile
    // for the colour entity as well.
    if constexpr (std::is_same_v<Entity, PresentationInformationEntity>) {
        if (auto* module = getSoftcopyPresentationLUTModule(env, javaClass, object))
            entity.setSoftcopyPresentationLUTModule(module);
        if (auto* module = getSoftcopyVOILUTModule(env, javaClass, object))
            entity.setSoftcopyVOILUTModule(module);
    }
    if (auto* module = getGraphicAnnotationModule(env, javaClass, object))
        entity.setGraphicAnnotationModule(module);
    if (auto* module = getQUORINViewerStateModule(env, javaClass, object))
        entity.setQUORINViewerStateModule(module);
    if (auto* module = getGraphicLayerModule(env, javaClass, object))
        entity.setGraphicLayerModule(module);
    if (auto* module = getSharpenModule(env, javaClass, object))
        entity.setSharpenModule(module);
}

// Converts the Java object into a grayscale state that the caller then owns. Until the release at
// the end the unique_ptr holds the state, so an exception on the way frees it together with what
// it has taken over.
GrayscaleSoftcopyPresentationStateCompositeIOD* QNPresentationStateIOD::convertToGSPSIOD(JNIEnv* env,
                                                                                        jclass javaClass,
                                                                                        jobject object) {
    return guarded("convertToGSPSIOD", "while converting to GSPS IOD", [&] {
        auto iod = std::make_unique<GrayscaleSoftcopyPresentationStateCompositeIOD>();
        setCommonEntities(*iod, env, javaClass, object);
        // The character set comes last, since texts from setCommonEntities and from the entity's
        // own modules both decide whether it is needed. Without a presentation entity there is no
        // SOP Common module to carry it, and the state keeps only its common entities.
        if (PresentationInformationEntity* entity = getPresentationInformationEntity(env, javaClass, object)) {
            iod->setPresentationInformationEntity(entity);
            declareCharacterSet(entity);
        }
        return iod.release();
    });
}

// Converts the Java object into a colour state that the caller then owns. The steps are those of
// convertToGSPSIOD, with the ICC profile added at the end; the profile is binary data and has no
// bearing on the character set declared before it.
ColorSoftcopyPresentationStateCompositeIOD* QNPresentationStateIOD::convertToCSPSIOD(JNIEnv* env, jclass javaClass,
                                                                                    jobject object) {
    return guarded("convertToCSPSIOD", "while converting to CSPS IOD", [&] {
        auto iod = std::make_unique<ColorSoftcopyPresentationStateCompositeIOD>();
        setCommonEntities(*iod, env, javaClass, object);
        if (ColorPresentationInformationEntity* entity =
                getColorPresentationInformationEntity(env, javaClass, object)) {
            iod->setColorPresentationInformationEntity(entity);
            declareCharacterSet(entity);
            // A colour state declares its profile: the one the viewer's state holds, else the standard sRGB one.
            int count = 0;
            // The length comes back in count. Only an array with at least one byte counts as the
            // viewer's profile; a null or an empty one leads to the sRGB profile. The array stays
            // in own until the module has its copy.
            std::unique_ptr<jbyte[]> own = QNUtil::getByteArray(env, javaClass, object, count, "getICCProfile");
            const std::vector<unsigned char>& sRGB = SRGBProfile();
            const bool given = own && count > 0;
            entity->setICCProfileModule(ProfileModule(given ? reinterpret_cast<const unsigned char*>(own.get()) : sRGB.data(),
                                                      given ? static_cast<unsigned>(count) : static_cast<unsigned>(sRGB.size())));
        }
        return iod.release();
    });
}

// Converts the Java state and writes it as a DICOM file; true only when the file was saved. An
// empty file name, and an object that is neither a grayscale nor a colour state, give false before
// anything is written.
bool QNPresentationStateIOD::savePresentationStateIOD(JNIEnv* env, jobject object, const RWCString& fileName) {
    if (fileName.isNull())
        return false;
    // A converter for this one save, so that non-ASCII text met in one state cannot make the next
    // one declare UTF-8.
    QNPresentationStateIOD converter;
    DICOMDataObject dataSet(TCEndian::LittleEndian);
    JavaClassByName grayscale(env, JavaIODAccess::fullName("GrayScalePresentationStateIOD").c_str());
    const char* kind = nullptr;
    // The test for a null object is needed beside IsInstanceOf, which answers true for null with
    // every class.
    if (grayscale.get() && object && env->IsInstanceOf(object, grayscale.get())) {
        std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod(
            converter.convertToGSPSIOD(env, grayscale.get(), object));
        iod->save(dataSet);
        kind = "GrayscaleSoftcopyPresentationState";
    } else {
        // A failed class lookup can leave a Java exception pending, and the lookup and the type
        // test below must not run with one. Clearing it lets the colour class be tried even when
        // the grayscale class was not found.
        if (env->ExceptionCheck())
            env->ExceptionClear();
        JavaClassByName color(env, JavaIODAccess::fullName("ColorPresentationStateIOD").c_str());
        if (!color.get() || !object || !env->IsInstanceOf(object, color.get()))
            return false;
        // As in the grayscale branch, the state exists only within this block: its content is put
        // into dataSet by save, and the file is written from dataSet further down.
        std::unique_ptr<ColorSoftcopyPresentationStateCompositeIOD> iod(
            converter.convertToCSPSIOD(env, color.get(), object));
        iod->save(dataSet);
        kind = "ColorSoftcopyPresentationState";
    }
    TCResultCode result = TCResultCode();
    int systemError = 0;
    // The transfer syntax is explicit VR little endian, in line with the byte order dataSet was
    // created with. On failure the result code and the system error are both logged, and the
    // caller learns only false.
    if (!dataSet.SaveToFile(fileName.data(), DICOMFileExplicitLittleEndian, RWCString("Modulon"), result,
                            systemError, 0, nullptr)) {
        converter.logError("savePresentationStateIOD : Error while saving PS: anRC = %d sys error code = %d",
                           static_cast<int>(result), systemError);
        return false;
    }
    converter.log(4, "savePresentationStateIOD : %s saved successfully ", kind);
    return true;
}

// ---- Patient, study, series, equipment ----

PatientInformationEntity* QNPresentationStateIOD::getPatientInformationEntity(JNIEnv* env, jclass javaClass,
                                                                              jobject object) {
    // The entity is returned even when its module could not be made, so the state keeps an entity
    // without that module. The study, series and equipment entities below are built in the same
    // way.
    return guarded("getPatientInformationEntity", "while creating PatientInformationEntity", [&] {
        auto entity = std::make_unique<PatientInformationEntity>();
        if (PatientModule* module = getPatientModule(env, javaClass, object))
            entity->setPatientModule(module);
        return entity.release();
    });
}

// Copies the patient's attributes text by text. The birth date goes in exactly as Java gives it,
// so the viewer has to supply it in the DICOM form YYYYMMDD; nothing here converts or checks it.
PatientModule* QNPresentationStateIOD::getPatientModule(JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getPatientModule", "while getting patient module", [&] {
        auto module = std::make_unique<PatientModule>();
        PutText(*module, &PatientModule::setPatientNameElement, text(env, javaClass, object, "getPatientName"));
        PutText(*module, &PatientModule::setPatientIDElement, text(env, javaClass, object, "getPatientID"));
        PutText(*module, &PatientModule::setPatientBirthDateElement,
                text(env, javaClass, object, "getPatientBirthDate"));
        PutText(*module, &PatientModule::setPatientSexElement, text(env, javaClass, object, "getPatientSex"));
        return module.release();
    });
}

StudyInformationEntity* QNPresentationStateIOD::getStudyInformationEntity(JNIEnv* env, jclass javaClass,
                                                                          jobject object) {
    return guarded("getStudyInformationEntity", "while creating StudyInformationEntity module", [&] {
        auto entity = std::make_unique<StudyInformationEntity>();
        if (GeneralStudyModule* module = getGeneralStudyModule(env, javaClass, object))
            entity->setGeneralStudyModule(module);
        return entity.release();
    });
}

// Copies the attributes that tie the state to its study. The Study Instance UID has to be the one
// of the images shown, as it is what places the state in their study. Date and time are passed on
// unchanged and must already have the DICOM forms YYYYMMDD and HHMMSS.
GeneralStudyModule* QNPresentationStateIOD::getGeneralStudyModule(JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getGeneralStudyModule", "while creating GeneralStudyModule", [&] {
        auto module = std::make_unique<GeneralStudyModule>();
        PutText(*module, &GeneralStudyModule::setStudyInstanceUIDElement,
                text(env, javaClass, object, "getStudyInstanceUID"));
        PutText(*module, &GeneralStudyModule::setStudyDateElement, text(env, javaClass, object, "getStudyDate"));
        PutText(*module, &GeneralStudyModule::setStudyTimeElement, text(env, javaClass, object, "getStudyTime"));
        PutText(*module, &GeneralStudyModule::setStudyIDElement, text(env, javaClass, object, "getStudyID"));
        PutText(*module, &GeneralStudyModule::setReferringPhysicianNameElement,
                text(env, javaClass, object, "getReferringPhysicianName"));
        PutText(*module, &GeneralStudyModule::setAccessionNumberElement,
                text(env, javaClass, object, "getAccessionNumber"));
        return module.release();
    });
}

SeriesInformationEntity* QNPresentationStateIOD::getSeriesInformationEntity(JNIEnv* env, jclass javaClass,
                                                                            jobject object) {
    return guarded("getSeriesInformationEntity", "while creating SeriesInformationEntity", [&] {
        auto entity = std::make_unique<SeriesInformationEntity>();
        if (GeneralSeriesModule* module = getGeneralSeriesModule(env, javaClass, object))
            entity->setGeneralSeriesModule(module);
        return entity.release();
    });
}

GeneralSeriesModule* QNPresentationStateIOD::getGeneralSeriesModule(JNIEnv* env, jclass javaClass,
                                                                    jobject object) {
    return guarded("getGeneralSeriesModule", "while creating GeneralSeriesModule", [&] {
        auto module = std::make_unique<GeneralSeriesModule>();
        PutText(*module, &GeneralSeriesModule::setModalityElement, text(env, javaClass, object, "getModality"));
        PutText(*module, &GeneralSeriesModule::setSeriesInstanceUIDElement,
                text(env, javaClass, object, "getSeriesInstanceUID"));
        // An int has no empty value, so the number is set without a test and a 0 is written like
        // any other number, whereas the texts around it are left out when empty.
        module->setSeriesNumberElement(QNUtil::callIntMethod(env, javaClass, object, "getSeriesNumber"));
        PutText(*module, &GeneralSeriesModule::setSeriesDescriptionElement,
                text(env, javaClass, object, "getSeriesDescription"));
        // The series' time and date are what the viewer calls its creation time and date. The two
        // are independent, and either can be left out without the other.
        PutText(*module, &GeneralSeriesModule::setSeriesTimeElement,
                text(env, javaClass, object, "getSeriesCreatedTime"));
        PutText(*module, &GeneralSeriesModule::setSeriesDateElement,
                text(env, javaClass, object, "getSeriesCreatedDate"));
        return module.release();
    });
}

EquipmentInformationEntity* QNPresentationStateIOD::getEquipmentInformationEntity(JNIEnv* env, jclass javaClass,
                                                                                  jobject object) {
    return guarded("getEquipmentInformationEntity", "while creating EquipmentInformationEntity", [&] {
        auto entity = std::make_unique<EquipmentInformationEntity>();
        if (GeneralEquipmentModule* module = getGeneralEquipmentModule(env, javaClass, object))
            entity->setGeneralEquipmentModule(module);
        return entity.release();
    });
}

GeneralEquipmentModule* QNPresentationStateIOD::getGeneralEquipmentModule(JNIEnv* env, jclass javaClass,
                                                                          jobject object) {
    return guarded("getGeneralEquipmentModule", "while creating GeneralEquipmentModule", [&] {
        auto module = std::make_unique<GeneralEquipmentModule>();
        PutText(*module, &GeneralEquipmentModule::setManufacturerElement,
                text(env, javaClass, object, "getManufacturer"));
        const RWCString version = text(env, javaClass, object, "getCurrentSoftwareVersion");
        // Software Versions can hold several values and its setter takes a list, which PutText
        // cannot pass. The test for an empty text is therefore made by hand; without it an empty
        // version would be written as a list of one empty value.
        if (!version.isNull()) {
            RWTValOrderedVector<RWCString> versions;
            versions.append(version);
            module->setSoftwareVersionElement(versions);
        }
        PutText(*module, &GeneralEquipmentModule::setManufacturerModelNameElement,
                text(env, javaClass, object, "getCurrentManufacturerModelName"));
        return module.release();
    });
}

// ---- Presentation information entities ----

PresentationInformationEntity* QNPresentationStateIOD::getPresentationInformationEntity(JNIEnv* env,
                                                                                        jclass javaClass,
                                                                                        jobject object) {
    // The entity's type decides what is built: buildPresentationModules adds the presentation LUT
    // and VOI LUT modules just for this class. If the entity were created as another type, both
    // would silently drop out.
    return guarded("getPresentationInformationEntity", "while creating PresentationInformationEntity", [&] {
        auto entity = std::make_unique<PresentationInformationEntity>();
        buildPresentationModules(*entity, env, javaClass, object);
        return entity.release();
    });
}

ColorPresentationInformationEntity* QNPresentationStateIOD::getColorPresentationInformationEntity(
    JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getColorPresentationInformationEntity", "while creating ColorPresentationInformationEntity",
                   [&] {
        // For this type buildPresentationModules leaves out the lookup-table modules. The ICC
        // profile is not among the modules built here either; convertToCSPSIOD adds it once the
        // entity is part of the state.
        auto entity = std::make_unique<ColorPresentationInformationEntity>();
        buildPresentationModules(*entity, env, javaClass, object);
        return entity.release();
    });
}

PresentationStateIdentificationModule* QNPresentationStateIOD::getPresentationStateIdentificationModule(
    JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getPresentationStateIdentificationModule",
                   "while creating PresentationStateIdentificationModule", [&] {
        using M = PresentationStateIdentificationModule;
        auto module = std::make_unique<M>();
        PutText(*module, &M::setContentLabelElement, text(env, javaClass, object, "getContentLabel"));
        PutText(*module, &M::setContentDescriptionElement, text(env, javaClass, object, "getContentDescription"));
        // Creation date and time are required: a state that Java gives none is dated now.
        const RWCString date = text(env, javaClass, object, "getPresentationCreatedDate");
        const RWCString time = text(env, javaClass, object, "getPresentationCreatedTime");
        // The clock is read once for both stamps. With two readings a state made just before
        // midnight could get the old day with a time just after midnight, almost a full day off.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r fills the caller's own struct, unlike localtime, whose shared buffer another
        // thread could overwrite. The stamps are in the machine's local time.
        localtime_r(&now, &local);
        // YYYYMMDD takes nine bytes with its NUL and HHMMSS seven, so both fit. The buffer is used
        // twice, which works because the date has been copied into an RWCString before the time is
        // written over it.
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%Y%m%d", &local);
        module->setPresentationCreationDateElement(date.isNull() ? RWCString(stamp) : date);
        std::strftime(stamp, sizeof stamp, "%H%M%S", &local);
        module->setPresentationCreationTimeElement(time.isNull() ? RWCString(stamp) : time);
        PutText(*module, &M::setContentCreatorsNameElement, text(env, javaClass, object, "getContentCreatorName"));
        // The instance number is set without a test, so a 0 from Java is written as well.
        module->setInstanceNumberElement(QNUtil::callIntMethod(env, javaClass, object, "getSOPInstanceNumber"));
        return module.release();
    });
}

// Lists the images the state applies to, grouped by series. The sequence is a reference into the
// module, so filling it changes the module in place. It is marked present before the list is read,
// and therefore stays present when Java gives no series at all, unlike the displayed areas and
// layers, which are marked only when the vector has elements.
PresentationStateRelationshipModule* QNPresentationStateIOD::getPresentationStateRelationshipModule(
    JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getPresentationStateRelationshipModule", "while creating PresentationStateRelationshipModule",
                   [&] {
        auto module = std::make_unique<PresentationStateRelationshipModule>();
        ReferencedSeriesSequence& sequence = module->getReferencedSeriesSequenceElement();
        sequence.setPresent(1);
        LocalRef list(env, QNUtil::callVectorMethod(env, javaClass, object, "getReferencedSeriesSequence"));
        addReferencedSeriesSequence(env, list.get(), &sequence);
        return module.release();
    });
}

// Adds one item for each series element of the vector, in the vector's order, and passes over null
// elements. A null vector adds nothing and, unlike in addReferencedImageSequence, is not logged.
void QNPresentationStateIOD::addReferencedSeriesSequence(JNIEnv* env, jobject vector,
                                                         ReferencedSeriesSequence* sequence) {
    guarded("addReferencedSeriesSequence", "while adding referenced series sequence", [&] {
        if (!env || !vector || !sequence)
            return;
        // Each element is visited in a local frame of its own, so the references made while
        // reading a series are released before the next one. The native item must therefore keep
        // no jobject.
        JavaIODAccess::forEachElement(env, vector, [&](jobject element) {
            if (element)
                sequence->addItem(getReferencedSeriesSequenceItem(env, element));
        });
    });
}

// Builds the item of one series: its UID and the images it contributes. The image sequence is
// marked present whether or not images follow, while the other users of addReferencedImageSequence
// mark theirs only when it has items.
ReferencedSeriesSequenceItem* QNPresentationStateIOD::getReferencedSeriesSequenceItem(JNIEnv* env,
                                                                                      jobject element) {
    return guarded("getReferencedSeriesSequenceItem", "while creating referenced series sequence item", [&] {
        JavaClassByName elementClass(env, JavaIODAccess::fullName("ReferencedSeriesSequenceElement").c_str());
        auto item = std::make_unique<ReferencedSeriesSequenceItem>();
        PutText(*item, &ReferencedSeriesSequenceItem::setSeriesInstanceUIDElement,
                text(env, elementClass.get(), element, "getSeriesInstanceUID"));
        ReferencedImageSequence& images = item->getReferencedImageSequenceElement();
        images.setPresent(1);
        LocalRef list(env, QNUtil::callVectorMethod(env, elementClass.get(), element, "getReferencedImages"));
        addReferencedImageSequence(env, list.get(), &images);
        return item.release();
    });
}

// Turns a vector of image references into sequence items for series, displayed areas, VOI LUT
// items and annotations. It collects first and writes afterwards, because the references to one
// image may lie apart in the vector. For example A frame 1, B frame 0, A frame 3, A frame 1 gives
// two items: A with the frames 1 and 3, and B without frame numbers. Marking the sequence present
// is left to the caller.
void QNPresentationStateIOD::addReferencedImageSequence(JNIEnv* env, jobject vector,
                                                        ReferencedImageSequence* sequence) {
    guarded("addReferencedImageSequence", "adding referenced image sequence item", [&] {
        if (!env || !vector || !sequence) {
            logWarning("addReferencedImageSequence : Invalid Argument theEnv == NULL || theVectorObject == 0 || "
                       "theReferencedImageSequence == NULL");
            return;
        }
        // One item per image, in the order the images first appear, with every frame Java names for it; an
        // image that Java names without a frame (below 1) is referenced whole, without Referenced Frame Number.
        struct Image {
            RWCString classUID;
            RWCString instanceUID;
            std::vector<int> frames;
            bool whole = false;
        };
        std::vector<Image> images;
        JavaClassByName imageClass(env, JavaIODAccess::fullName("ReferencedImage").c_str());
        JavaIODAccess::forEachElement(env, vector, [&](jobject element) {
            if (!element)
                return;
            const RWCString classUID = text(env, imageClass.get(), element, "getSOPClassUID");
            const RWCString instanceUID = text(env, imageClass.get(), element, "getSOPInstanceUID");
            const int frame = QNUtil::callIntMethod(env, imageClass.get(), element, "getFrameNumber");
            // An image is the same only when class UID and instance UID both match. The search is
            // linear, which also keeps the images in order of first appearance.
            auto same = std::find_if(images.begin(), images.end(), [&](const Image& image) {
                return image.classUID == classUID && image.instanceUID == instanceUID;
            });
            // insert can move the vector's storage and so invalidate older iterators; the one it
            // returns points at the new entry and is used from here on.
            if (same == images.end())
                same = images.insert(images.end(), Image{classUID, instanceUID, {}, false});
            // One reference without a frame is enough to make the image whole, wherever it stands:
            // frames 2 and 0 for the same image give an item without frame numbers. A repeated
            // frame is kept once, in its first position.
            if (frame < 1)
                same->whole = true;
            else if (std::find(same->frames.begin(), same->frames.end(), frame) == same->frames.end())
                same->frames.push_back(frame);
        });
        for (const Image& image : images) {
            auto item = std::make_unique<ReferencedImageSequenceItem>();
            PutText(*item, &ReferencedImageSequenceItem::setReferencedSOPClassUIDElement, image.classUID);
            PutText(*item, &ReferencedImageSequenceItem::setReferencedSOPInstanceUIDElement, image.instanceUID);
            if (!image.whole && !image.frames.empty()) {
                // The setter adopts a new[] block, so the frames are copied out of the vector,
                // whose own storage cannot be given away.
                int* frames = new int[image.frames.size()];
                std::copy(image.frames.begin(), image.frames.end(), frames);
                item->setReferencedFrameNumberElement(frames, static_cast<unsigned>(image.frames.size()));
            }
            sequence->addItem(item.release());
        }
    });
}

// Sets the class and instance UIDs that identify the state. The character set is not set here:
// this module is built before the annotations, layers and other texts are read, so it is not yet
// known whether UTF-8 is needed. declareCharacterSet adds it to this same module later.
SOPCommonModule* QNPresentationStateIOD::getSOPCommonModule(JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getSOPCommonModule", "while creating SOP common module", [&] {
        auto module = std::make_unique<SOPCommonModule>();
        PutText(*module, &SOPCommonModule::setSOPClassUIDElement, text(env, javaClass, object, "getSOPClassUID"));
        PutText(*module, &SOPCommonModule::setSOPInstanceUIDElement,
                text(env, javaClass, object, "getSOPInstanceUID"));
        return module.release();
    });
}

DisplayedAreaModule* QNPresentationStateIOD::getDisplayedAreaModule(JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getDisplayedAreaModule", "while creating display area module", [&] {
        auto module = std::make_unique<DisplayedAreaModule>();
        LocalRef list(env, QNUtil::callVectorMethod(env, javaClass, object, "getDisplayAreaObjects"));
        DisplayedAreaSelectionSequence& sequence = module->getDisplayedAreaSelectionSequenceElement();
        // size() gives 0 for a null vector too, so both a missing and an empty list leave the
        // sequence unmarked.
        if (JavaIODAccess::size(env, list.get()) > 0)
            sequence.setPresent(1);
        JavaIODAccess::forEachElement(env, list.get(), [&](jobject element) {
            if (element)
                sequence.addItem(getDisplayedAreaSelectionSequenceItem(env, element));
        });
        return module.release();
    });
}

// Builds one displayed area: its two corners, the size mode, the images it applies to, and the
// shape of a pixel. The spacing and the aspect ratio exclude each other, and exactly one of them
// is set.
DisplayedAreaSelectionSequenceItem* QNPresentationStateIOD::getDisplayedAreaSelectionSequenceItem(JNIEnv* env,
                                                                                                jobject element) {
    return guarded("getDisplayedAreaSelectionSequenceItem", "while creating display area selection sequence item",
                   [&] {
        using I = DisplayedAreaSelectionSequenceItem;
        JavaClassByName areaClass(env, JavaIODAccess::fullName("DisplayArea").c_str());
        jclass cls = areaClass.get();
        auto item = std::make_unique<I>();
        // The loop's body serves both corners, the top left first. A null point leaves just that
        // corner unset. x is written first and y second, with no offset added, so a Java point (1,
        // 1) becomes 1\1; the viewer must count from 1 as DICOM does.
        for (int corner = 0; corner < 2; ++corner) {
            LocalRef point(env, QNUtil::callObjectMethod(env, cls, element,
                                                         corner == 0 ? "getTopLeftHandCorner"
                                                                     : "getBottomRightHandCorner",
                                                         "()Ljava/awt/Point;"));
            if (!point.get())
                continue;
            int x = 0;
            int y = 0;
            QNUtil::getPoint(env, point.get(), x, y);
            if (corner == 0)
                item->setDisplayedAreaTLHCElement(Values<int>({x, y}), 2);
            else
                item->setDisplayedAreaBRHCElement(Values<int>({x, y}), 2);
        }
        const RWCString mode = text(env, cls, element, "getPresentationMode");
        PutText(*item, &I::setPresentationSizeModeElement, mode);
        // The ratio has a meaning only in this mode, so Java is not asked for it in the others.
        // The comparison is exact, upper case included. Java's double is narrowed because the
        // setter receives a float.
        if (mode == RWCString("MAGNIFY"))
            item->setPresentationPixelMagnificationRatioElement(static_cast<float>(
                QNUtil::callDoubleMethod(env, cls, element, "getPresentationPixelMagnificationRatio")));
        LocalRef images(env, QNUtil::callVectorMethod(env, cls, element, "getReferencedImageSequence"));
        ReferencedImageSequence& sequence = item->getReferencedImageSequenceElement();
        addReferencedImageSequence(env, images.get(), &sequence);
        // The length is known only after filling, so the mark comes last. Without images the
        // sequence stays absent, and the area then applies to all images of the state.
        sequence.setPresent(sequence.length() > 0);
        int count = 0;
        std::unique_ptr<jdouble[]> spacing =
            QNUtil::getDoubleArray(env, cls, element, count, "getPresentationPixelSpacing");
        // At least two values are needed, and only the first two are used, in Java's order. An
        // array {0.5, 0.5} gives that spacing; an array with one value counts as none and leads to
        // the aspect ratio 1\1.
        if (spacing && count >= 2)
            item->setPresentationPixelSpacingElement(Values<double>({spacing[0], spacing[1]}), 2);
        else  // one of the two is required: without a spacing from Java, square pixels
            item->setPresentationPixelAspectRatioElement(Values<int>({1, 1}), 2);
        return item.release();
    });
}

// Both attributes are written for every state. The rotation is in degrees: 270 stays 270, while
// -90 is stored as 65446, which gives -90 again when read as a short.
SpatialTransformationModule* QNPresentationStateIOD::getSpatialTransformationModule(JNIEnv* env, jclass javaClass,
                                                                                    jobject object) {
    return guarded("getSpatialTransformationModule", "while creating spatial transformation module", [&] {
        auto module = std::make_unique<SpatialTransformationModule>();
        // The rotation keeps its 16 bits: a negative Java value is read back as the same short.
        module->setImageRotationElement(
            static_cast<unsigned short>(QNUtil::callShortMethod(env, javaClass, object, "getImageRotation")));
        module->setImageHorizontalFlipElement(
            RWCString(QNUtil::callBooleanMethod(env, javaClass, object, "isFlip") ? "Y" : "N"));
        return module.release();
    });
}

SoftcopyPresentationLUTModule* QNPresentationStateIOD::getSoftcopyPresentationLUTModule(JNIEnv* env,
                                                                                        jclass javaClass,
                                                                                        jobject object) {
    return guarded("getSoftcopyPresentationLUTModule", "while creating softcopy presentationstate LUT module", [&] {
        auto module = std::make_unique<SoftcopyPresentationLUTModule>();
        LocalRef lut(env, ViewerObject(env, javaClass, object, "getPresentationLUT", "SoftcopyPresentationLUT"));
        JavaClassByName lutClass(env, JavaIODAccess::fullName("SoftcopyPresentationLUT").c_str());
        // The shape Java gives, else IDENTITY: a grayscale state needs a shape or a table, and the entries of
        // Java's table are not read, so no table item (which would need its descriptor and data) is written.
        RWCString shape;
        // Both the object and its class are needed for the call. If either is missing the shape
        // stays empty and IDENTITY is written below; a shape such as INVERSE passes through
        // unchanged.
        if (lut.get() && lutClass.get())
            shape = text(env, lutClass.get(), lut.get(), "getPresentationLUTShape");
        module->setPresentationLUTShapeElement(shape.isNull() ? RWCString("IDENTITY") : shape);
        return module.release();
    });
}

SoftcopyVOILUTModule* QNPresentationStateIOD::getSoftcopyVOILUTModule(JNIEnv* env, jclass javaClass,
                                                                      jobject object) {
    return guarded("getSoftcopyVOILUTModule", "while creating VOI LUT module", [&] {
        // Only items with a window are written, and the sequence only with items: an item needs a window or a
        // table, and the sequence at least one item.
        auto module = std::make_unique<SoftcopyVOILUTModule>();
        SoftcopyVOILUTSequence& sequence = module->getSoftcopyVOILUTSequenceElement();
        LocalRef list(env, QNUtil::callVectorMethod(env, javaClass, object, "getSoftCopyVOILUTSequence"));
        JavaIODAccess::forEachElement(env, list.get(), [&](jobject element) {
            if (!element)
                return;
            // The unique_ptr frees an item that has no window, and release hands over one that is
            // kept. The width alone is tested, because getSoftcopyVOILUTSequenceItem sets width
            // and center together or neither.
            std::unique_ptr<SoftcopyVOILUTSequenceItem> item(getSoftcopyVOILUTSequenceItem(env, element));
            if (item && item->isWindowWidthElementPresent())
                sequence.addItem(item.release());
        });
        // With no item kept, the module is freed and null returned, so buildPresentationModules
        // leaves it out. The cast gives both returns of the lambda the same type, which its
        // deduced return type requires.
        if (sequence.length() == 0)
            return static_cast<SoftcopyVOILUTModule*>(nullptr);
        sequence.setPresent(1);
        return module.release();
    });
}

// Builds one VOI item from the images it applies to and a window. The image sequence is marked
// present only when it has items, so a window without images holds for all images of the state.
SoftcopyVOILUTSequenceItem* QNPresentationStateIOD::getSoftcopyVOILUTSequenceItem(JNIEnv* env, jobject element) {
    return guarded("getSoftcopyVOILUTSequenceItem", "while creating VOI LUT Sequence item", [&] {
        JavaClassByName elementClass(env, JavaIODAccess::fullName("SoftcopyVOILUTSequenceElement").c_str());
        auto item = std::make_unique<SoftcopyVOILUTSequenceItem>();
        LocalRef images(env, QNUtil::callVectorMethod(env, elementClass.get(), element, "getReferencedImages"));
        ReferencedImageSequence& sequence = item->getReferencedImageSequenceElement();
        addReferencedImageSequence(env, images.get(), &sequence);
        sequence.setPresent(sequence.length() > 0);
        // Despite the getter's name Java returns a single object here, not a vector, so it is read
        // like any object of the viewer's classes.
        LocalRef window(env, ViewerObject(env, elementClass.get(), element, "getVOILUTSequence", "VOILUTSequence"));
        // Without a window object the item comes back with neither width nor center, and
        // getSoftcopyVOILUTModule drops it.
        if (window.get()) {
            JavaClassByName windowClass(env, JavaIODAccess::fullName("VOILUTSequence").c_str());
            const double width = QNUtil::callDoubleMethod(env, windowClass.get(), window.get(), "getWindowWidth");
            const double center = QNUtil::callDoubleMethod(env, windowClass.get(), window.get(), "getWindowCenter");
            // Window Width and Window Center can hold several pairs of values, hence arrays; Java
            // supplies one pair, so each gets a count of 1.
            item->setWindowWidthElement(Values<double>({width}), 1);
            item->setWindowCenterElement(Values<double>({center}), 1);
        }
        return item.release();
    });
}

// Collects the viewer's annotations, one item for each non-null element. The sequence is marked
// present from the vector's size before the walk, and the items then follow in the vector's order,
// since the sequence lives inside the module.
GraphicAnnotationModule* QNPresentationStateIOD::getGraphicAnnotationModule(JNIEnv* env, jclass javaClass,
                                                                            jobject object) {
    return guarded("getGraphicAnnotationModule", "while creating graphic annotation module", [&] {
        auto module = std::make_unique<GraphicAnnotationModule>();
        LocalRef list(env, QNUtil::callVectorMethod(env, javaClass, object, "getAnnotationObjects"));
        GraphicAnnotationSequence& sequence = module->getGraphicAnnotationSequenceElement();
        if (JavaIODAccess::size(env, list.get()) > 0)
            sequence.setPresent(1);
        JavaIODAccess::forEachElement(env, list.get(), [&](jobject element) {
            if (element)
                sequence.addItem(getGraphicAnnotationSequenceItem(env, element));
        });
        return module.release();
    });
}

GraphicAnnotationSequenceItem* QNPresentationStateIOD::getGraphicAnnotationSequenceItem(JNIEnv* env,
                                                                                      jobject element) {
    return guarded("getGraphicAnnotationSequenceItem", "while creating graphic annotation sequence item", [&] {
        JavaClassByName annotationClass(env, JavaIODAccess::fullName("GraphicAnnotationObject").c_str());
        jclass cls = annotationClass.get();
        auto item = std::make_unique<GraphicAnnotationSequenceItem>();
        // The three sequences are written only when they hold items: empty, they would be conditional
        // attributes without a value, which peers reject; a reader takes absent and empty alike (an annotation
        // without images applies to every image).
        LocalRef images(env, QNUtil::callVectorMethod(env, cls, element, "getReferencedImages"));
        addReferencedImageSequence(env, images.get(), &item->getReferencedImageSequenceElement());
        // Presence is decided from the filled sequence and not from Java's vector, because the
        // vector may hold elements that give no item, such as nulls.
        item->setReferencedImageSequenceElementPresent(item->getReferencedImageSequenceElement().length() > 0);
        LocalRef texts(env, QNUtil::callVectorMethod(env, cls, element, "getTextObjects"));
        // The null test keeps addTextObjectSequence from logging a warning for an annotation that
        // simply has no texts; the same holds for the graphics below.
        if (texts.get()) {
            addTextObjectSequence(env, texts.get(), &item->getTextObjectSequenceElement());
            item->setTextObjectSequenceElementPresent(item->getTextObjectSequenceElement().length() > 0);
        }
        LocalRef graphics(env, QNUtil::callVectorMethod(env, cls, element, "getGraphicObjects"));
        if (graphics.get()) {
            addGraphicObjectSequence(env, graphics.get(), &item->getGraphicObjectSequenceElement());
            item->setGraphicObjectSequenceElementPresent(item->getGraphicObjectSequenceElement().length() > 0);
        }
        // The name ties the annotation to a layer: it has to equal the one
        // getGraphicLayerSequenceItem writes for that layer, which comes from a getter of the same
        // name on the layer object.
        PutText(*item, &GraphicAnnotationSequenceItem::setGraphicLayerElement,
                text(env, cls, element, "getGraphicLayerName"));
        return item.release();
    });
}

// Adds the text objects of one annotation in the vector's order. It only fills the sequence; the
// caller marks it present afterwards from its length.
void QNPresentationStateIOD::addTextObjectSequence(JNIEnv* env, jobject vector, TextObjectSequence* sequence) {
    guarded("addTextObjectSequence", "while adding TextObject sequence item", [&] {
        if (!env || !vector || !sequence) {
            logWarning("addTextObjectSequence : Invalid Argument theEnv == NULL || theTextObjectVector == 0 || "
                       "theTextObjectSequence == NULL");
            return;
        }
        JavaIODAccess::forEachElement(env, vector,
                                      [&](jobject element) { sequence->addItem(getTextObjectSequenceItem(env, element)); });
    });
}

// Builds one text object from the text and its placement, which may be an anchor point, a bounding
// box or both. Each placement is written as a group with its units, so a group without coordinates
// leaves no stray attribute behind.
TextObjectSequenceItem* QNPresentationStateIOD::getTextObjectSequenceItem(JNIEnv* env, jobject element) {
    return guarded("getTextObjectSequenceItem", "while creating TextObject sequence item", [&] {
        using I = TextObjectSequenceItem;
        JavaClassByName textClass(env, JavaIODAccess::fullName("TextObject").c_str());
        jclass cls = textClass.get();
        auto item = std::make_unique<I>();
        if (!element)
            return item.release();
        // The units are read here but stored further down only together with their coordinates;
        // units without a point or box would have nothing to refer to.
        const RWCString boxUnits = text(env, cls, element, "getBoundingBoxAnnotationUnitsInString");
        const RWCString anchorUnits = text(env, cls, element, "getAnchorPointAnnotationUnitsInString");
        const RWCString unformatted = text(env, cls, element, "getUnformattedTextValue");
        const RWCString justification = text(env, cls, element, "getBoundingBoxTextHorizontalJustificationInString");
        PutText(*item, &I::setUnformattedTextValueElement, unformatted);
        // A null array means the text has no anchor point, and then neither visibility nor units
        // are written. With an anchor the visibility is always set, to "N" as well as to "Y".
        if (std::unique_ptr<jfloat[]> anchor = QNUtil::getPoint2D(env, cls, element, "getAnchorPoint")) {
            item->setAnchorPointElement(Values<float>({anchor[0], anchor[1]}), 2);
            const bool visible = QNUtil::callBooleanMethod(env, cls, element, "getAnchorPointVisibility");
            item->setAnchorPointVisibilityElement(RWCString(visible ? "Y" : "N"));
            PutText(*item, &I::setAnchorPointAnnotationUnitsElement, anchorUnits);
        }
        if (std::unique_ptr<jfloat[]> box = QNUtil::getRectangle2D(env, cls, element, "getBoundingBoxCoordinates")) {
            // The four values are taken as two corners, not as a corner with width and height:
            // {10, 20, 110, 60} gives the top left 10\20 and the bottom right 110\60.
            item->setBoundingBoxTLHCElement(Values<float>({box[0], box[1]}), 2);
            item->setBoundingBoxBRHCElement(Values<float>({box[2], box[3]}), 2);
            PutText(*item, &I::setBoundingBoxTextHorizontalJustificationElement, justification);
            PutText(*item, &I::setBoundingBoxAnnotationUnitsElement, boxUnits);
        }
        return item.release();
    });
}

// Adds the graphic objects of one annotation in the vector's order. An object with too many points
// makes its item builder throw, so it is not shortened to fit. The caller marks the sequence
// present.
void QNPresentationStateIOD::addGraphicObjectSequence(JNIEnv* env, jobject vector, GraphicObjectSequence* sequence) {
    guarded("addGraphicObjectSequence", "while adding GraphicObject sequence item", [&] {
        if (!env || !vector || !sequence) {
            logWarning("addGraphicObjectSequence : Invalid Argument theEnv == NULL || theGraphicObjectVector == 0 || "
                       "theGraphicObjectSequence == NULL");
            return;
        }
        JavaIODAccess::forEachElement(
            env, vector, [&](jobject element) { sequence->addItem(getGraphicObjectSequenceItem(env, element)); });
    });
}

GraphicObjectSequenceItem* QNPresentationStateIOD::getGraphicObjectSequenceItem(JNIEnv* env, jobject element) {
    return guarded("getGraphicObjectSequenceItem", "while creating GraphicObject sequence item", [&] {
        using I = GraphicObjectSequenceItem;
        JavaClassByName graphicClass(env, JavaIODAccess::fullName("GraphicObject").c_str());
        jclass cls = graphicClass.get();
        auto item = std::make_unique<I>();
        PutText(*item, &I::setGraphicAnnotationUnitsElement, text(env, cls, element, "getGraphicAnnotationUnitsInString"));
        // Two values for each point, x and y. The pairing of the data and the point count below
        // both rest on this number.
        item->setGraphicDimensionsElement(2);
        PutText(*item, &I::setGraphicTypeElement, text(env, cls, element, "getGraphicType"));
        item->setGraphicFilledElement(RWCString("N"));
        int count = 0;
        std::unique_ptr<jfloat[]> data = QNUtil::getFloatArray(env, cls, element, count, "getGraphicData");
        // Points are pairs: an odd value left over belongs to no point and is dropped.
        count &= ~1;
        // Seven values, for example, have become six here and give three points. Without a full
        // pair neither the data nor the point count is set.
        if (data && count > 0) {
            // The check has to come before the cast below: 65535 points still fit, but 65536 would
            // turn into 0 in 16 bits and contradict the data. On the throw, item and data free
            // what they hold.
            if (count / 2 > kMostGraphicPoints)
                throw QNException(("Graphic Data of " + std::to_string(count / 2) +
                                   " points is more than Number of Graphic Points can hold")
                                      .c_str());
            // The array Java's values were read into is handed over without a copy. A dropped odd
            // value is still in the block but lies beyond the count that is passed.
            item->setGraphicDataElement(data.release(), static_cast<unsigned>(count));
            item->setNumberOfGraphicPointsElement(static_cast<unsigned short>(count / 2));
        }
        return item.release();
    });
}

// Stores three texts that belong to the viewer itself. They are neither parsed nor checked, but
// they pass through text() like the others: NUL characters are dropped, and a non-ASCII character
// in a spine label makes the whole state declare UTF-8. The module is returned even when all three
// are empty.
QUORINViewerStateModule* QNPresentationStateIOD::getQUORINViewerStateModule(JNIEnv* env, jclass javaClass,
                                                                            jobject object) {
    return guarded("getQUORINViewerStateModule", "while creating Quorin viewer state module", [&] {
        using M = QUORINViewerStateModule;
        auto module = std::make_unique<M>();
        PutText(*module, &M::setQUORINSpineLabelSetElement, text(env, javaClass, object, "getSpineLabelXMLBlob"));
        PutText(*module, &M::setQUORINViewerLayoutInfoElement,
                text(env, javaClass, object, "getImageViewrLayoutInfo"));
        PutText(*module, &M::setQUORINStudyPresentationStepInfoElement,
                text(env, javaClass, object, "getStudyPresentationStepInfo"));
        return module.release();
    });
}

// Lists the layers that the annotations refer to by name. As with the annotations, the sequence is
// marked present when the vector has elements, and null elements give no item.
GraphicLayerModule* QNPresentationStateIOD::getGraphicLayerModule(JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getGraphicLayerModule", "while creating graphic layer module", [&] {
        auto module = std::make_unique<GraphicLayerModule>();
        LocalRef list(env, QNUtil::callVectorMethod(env, javaClass, object, "getGraphicLayers"));
        GraphicLayerSequence& sequence = module->getGraphicLayerSequenceElement();
        if (JavaIODAccess::size(env, list.get()) > 0)
            sequence.setPresent(1);
        JavaIODAccess::forEachElement(env, list.get(), [&](jobject element) {
            if (element)
                sequence.addItem(getGraphicLayerSequenceItem(env, element));
        });
        return module.release();
    });
}

GraphicLayerSequenceItem* QNPresentationStateIOD::getGraphicLayerSequenceItem(JNIEnv* env, jobject element) {
    return guarded("getGraphicLayerSequenceItem", "while creating graphic layer sequence item", [&] {
        using I = GraphicLayerSequenceItem;
        JavaClassByName layerClass(env, JavaIODAccess::fullName("GraphicLayer").c_str());
        jclass cls = layerClass.get();
        auto item = std::make_unique<I>();
        PutText(*item, &I::setGraphicLayerElement, text(env, cls, element, "getGraphicLayerName"));
        // The order is the number Java assigns to the layer, not its position in the vector, so
        // the items need not be sorted here.
        item->setGraphicLayerOrderElement(QNUtil::callIntMethod(env, cls, element, "getGraphicLayerOrder"));
        // The cast keeps only the low 16 bits, so Java's gray value has to lie between 0 and 65535
        // to arrive unchanged.
        item->setGraphicLayerRecommendedDisplayGrayscaleValueElement(static_cast<unsigned short>(
            QNUtil::callIntMethod(env, cls, element, "getGraphicLayerDisplayGrayscaleValue")));
        return item.release();
    });
}

// Writes the viewer's sharpening type and its kernel. The lambda names its return type because it
// returns both nullptr and a module pointer, which could not be deduced as one type.
SharpenModule* QNPresentationStateIOD::getSharpenModule(JNIEnv* env, jclass javaClass, jobject object) {
    return guarded("getSharpenModule", "while creating SharpenModule", [&]() -> SharpenModule* {
        auto module = std::make_unique<SharpenModule>();
        const RWCString type = text(env, javaClass, object, "getSharpenType");
        const int rows = QNUtil::callIntMethod(env, javaClass, object, "getKernelRows");
        const int columns = QNUtil::callIntMethod(env, javaClass, object, "getKernelColumn");
        // Without a positive column count there is no kernel: rows, columns and data are all left
        // out, and only the type can still fill the module.
        if (columns > 0) {
            module->setQUORINSharpenKernelRowsElement(static_cast<unsigned short>(rows));
            module->setQUORINSharpenKernelColsElement(static_cast<unsigned short>(columns));
            int count = 0;
            // The kernel's values are handed over in the array they were read into; release passes
            // the ownership to the module. A null or empty array leaves just the two dimensions.
            std::unique_ptr<jfloat[]> kernel = QNUtil::getFloatArray(env, javaClass, object, count, "getSharpenKernel");
            if (kernel && count > 0)
                module->setQUORINSharpenKernelDataElement(kernel.release(), static_cast<unsigned>(count));
        }
        PutText(*module, &SharpenModule::setQUORINSharpenTypeElement, type);
        // Tested once everything has been set. A state without sharpening gives null here, and
        // buildPresentationModules then adds no sharpen module to the entity.
        if (module->isEmpty())
            return nullptr;
        return module.release();
    });
}
