#pragma once

#include <jni.h>

#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"
#include "rastro/iod/IODText.h"
#include "tagcore/foundation/CriticalSection.h"

class ColorPresentationInformationEntity;
class ColorSoftcopyPresentationStateCompositeIOD;
class DICOMDataObject;
class DisplayedAreaModule;
class EquipmentInformationEntity;
class GeneralEquipmentModule;
class GeneralSeriesModule;
class GeneralStudyModule;
class GraphicAnnotationModule;
class GraphicAnnotationSequenceItem;
class GraphicLayerModule;
class GraphicLayerSequenceItem;
class GraphicObjectSequence;
class GraphicObjectSequenceItem;
class GrayscaleSoftcopyPresentationStateCompositeIOD;
class PatientInformationEntity;
class PatientModule;
class PresentationInformationEntity;
class PresentationStateIdentificationModule;
class PresentationStateRelationshipModule;
class QUORINViewerStateModule;
class ReferencedImageSequence;
class ReferencedSeriesSequence;
class ReferencedSeriesSequenceItem;
class SOPCommonModule;
class SeriesInformationEntity;
class SharpenModule;
class SoftcopyPresentationLUTModule;
class SoftcopyVOILUTModule;
class SoftcopyVOILUTSequenceItem;
class SpatialTransformationModule;
class StudyInformationEntity;
class TextObjectSequence;
class TextObjectSequenceItem;
class DisplayedAreaSelectionSequenceItem;

// The conversion between the viewer's Java presentation-state IODs (GrayScalePresentationStateIOD,
// ColorPresentationStateIOD of com.quorin.renderer.presentation) and the grayscale and colour softcopy
// presentation-state IODs of the container library, in both directions, and the information query of a
// presentation-state file.
//
// Saving reads every value through a getter of the Java object (or of an object a getter returns) and adds
// only the fixed values of the IOD (Graphic Dimensions 2, Graphic Filled "N", flip "Y"/"N"); no UID, date or
// time is made here. Loading calls the Java object's setters and creates the Java objects it hands over.
// Every operation catches its failures, logs them under its own name ("<operation> : Caught exception %s."
// at error level for a QNException, "<operation> : Caught unhandled exception <phrase>." at fatal level for
// any other) and throws them on, except where its comment says otherwise. Java methods a class lacks are
// skipped with their error left pending for the Java caller.
//
// Each entry point is called on a converter made for that call; a converter holds no state between calls.
class QNPresentationStateIOD : public QNObject {
public:
    static constexpr const char* kGrayscaleSOPClass = "1.2.840.10008.5.1.4.1.1.11.1";
    static constexpr const char* kColorSOPClass = "1.2.840.10008.5.1.4.1.1.11.2";

    QNPresentationStateIOD();
    ~QNPresentationStateIOD() override;
    QNPresentationStateIOD(const QNPresentationStateIOD&) = delete;
    QNPresentationStateIOD& operator=(const QNPresentationStateIOD&) = delete;

    // ---- Java object to IOD ----

    // A new IOD (the caller owns it) from a Java GrayScalePresentationStateIOD, or ColorPresentationStateIOD;
    // javaClass is the class the object's getters are looked up in.
    GrayscaleSoftcopyPresentationStateCompositeIOD* convertToGSPSIOD(JNIEnv* env, jclass javaClass, jobject object);
    ColorSoftcopyPresentationStateCompositeIOD* convertToCSPSIOD(JNIEnv* env, jclass javaClass, jobject object);

    // Converts a Java presentation-state IOD (grayscale first, else colour) into a new data set and writes it to
    // the file as explicit VR little endian with the source AE title "Modulon". False, nothing written, for an
    // empty file name or an object of neither class; false with the error logged when the write fails. The
    // work of the native savePresentationStateIOD.
    static bool savePresentationStateIOD(JNIEnv* env, jobject object, const RWCString& fileName);

    // ---- DICOM to Java object ----

    // Fills the Java state from the data set: every item, no image selection. False for a null data set, one
    // without SOP Class UID (logged) or one of another SOP class (not logged).
    bool loadGSPSIOD(JNIEnv* env, jclass javaClass, jobject object, const DICOMDataObject* dataObject);
    // Fills a Java GrayScalePresentationStateIOD or ColorPresentationStateIOD from the file at path, handing
    // over what applies to the image (imageUID) and frame; false for an object of another class.
    bool importGSPSIOD(JNIEnv* env, jobject object, jstring imageUID, jint frame, jstring path);
    bool importToPresentationstate(JNIEnv* env, jclass javaClass, jobject object, const RWCString& path,
                                   const RWCString& imageUID, int frame);
    // Fills a Java information object (transfer syntax, SOP class and instance, instance number, label,
    // description, referenced series) from a presentation-state file. Never throws a QNException: false with
    // the error logged instead. A file that cannot be opened throws the toolkit's stream exception.
    bool getPresentationStateIODInformation(JNIEnv* env, jobject info, const RWCString& path);

    void setPresentationInformationEntity(PresentationInformationEntity* entity, JNIEnv* env, jclass javaClass,
                                          jobject object, const RWCString& imageUID, int frame);
    void setColorPresentationInformationEntity(ColorPresentationInformationEntity* entity, JNIEnv* env,
                                               jclass javaClass, jobject object, const RWCString& imageUID,
                                               int frame);

    void setPresentationStateIdentificationModule(PresentationStateIdentificationModule* module, JNIEnv* env,
                                                  jclass javaClass, jobject object);
    void setPresentationStateRelationshipModule(PresentationStateRelationshipModule* module, JNIEnv* env,
                                                jclass javaClass, jobject object);
    void setDisplayedAreaModule(DisplayedAreaModule* module, JNIEnv* env, jclass javaClass, jobject object,
                                const RWCString& imageUID, int frame);
    void setGraphicAnnotationModule(GraphicAnnotationModule* module, JNIEnv* env, jclass javaClass, jobject object,
                                    const RWCString& imageUID, int frame);
    void setQUORINViewerStateModule(QUORINViewerStateModule* module, JNIEnv* env, jclass javaClass, jobject object);
    void setSpatialTransformationModule(SpatialTransformationModule* module, JNIEnv* env, jclass javaClass,
                                        jobject object);
    void setGraphicLayerModule(GraphicLayerModule* module, JNIEnv* env, jclass javaClass, jobject object);
    void setSoftcopyVOILUTModule(SoftcopyVOILUTModule* module, JNIEnv* env, jclass javaClass, jobject object,
                                 const RWCString& imageUID, int frame);
    void setSoftcopyPresentationLUTModule(SoftcopyPresentationLUTModule* module, JNIEnv* env, jclass javaClass,
                                          jobject object);
    void setSharpenModule(SharpenModule* module, JNIEnv* env, jclass javaClass, jobject object);

    // A new Java ReferencedSeriesSequenceElement of the item's series and images (a local reference), or null
    // for a null item or one without Series Instance UID. Never throws a QNException.
    jobject getSeriesSeqenceElement(JNIEnv* env, const ReferencedSeriesSequenceItem* item);

private:
    // Runs work under the operation's failure logging (see the class comment) and passes its result on.
    template <class Work> auto guarded(const char* operation, const char* phrase, Work&& work) -> decltype(work());

    // The patient, study, series and equipment entities of either IOD.
    template <class IOD> void setCommonEntities(IOD& iod, JNIEnv* env, jclass javaClass, jobject object);
    // The modules of either presentation entity, built from Java or handed to Java.
    template <class Entity>
    void buildPresentationModules(Entity& entity, JNIEnv* env, jclass javaClass, jobject object);
    template <class Entity>
    void handPresentationModules(Entity& entity, JNIEnv* env, jclass javaClass, jobject object,
                                 const RWCString& imageUID, int frame);

    // Java object to IOD: each builder returns a new container (the caller owns it) or null.
    PatientInformationEntity* getPatientInformationEntity(JNIEnv* env, jclass javaClass, jobject object);
    StudyInformationEntity* getStudyInformationEntity(JNIEnv* env, jclass javaClass, jobject object);
    SeriesInformationEntity* getSeriesInformationEntity(JNIEnv* env, jclass javaClass, jobject object);
    EquipmentInformationEntity* getEquipmentInformationEntity(JNIEnv* env, jclass javaClass, jobject object);
    PresentationInformationEntity* getPresentationInformationEntity(JNIEnv* env, jclass javaClass, jobject object);
    ColorPresentationInformationEntity* getColorPresentationInformationEntity(JNIEnv* env, jclass javaClass,
                                                                              jobject object);
    PatientModule* getPatientModule(JNIEnv* env, jclass javaClass, jobject object);
    GeneralStudyModule* getGeneralStudyModule(JNIEnv* env, jclass javaClass, jobject object);
    GeneralSeriesModule* getGeneralSeriesModule(JNIEnv* env, jclass javaClass, jobject object);
    GeneralEquipmentModule* getGeneralEquipmentModule(JNIEnv* env, jclass javaClass, jobject object);
    PresentationStateIdentificationModule* getPresentationStateIdentificationModule(JNIEnv* env, jclass javaClass,
                                                                                    jobject object);
    PresentationStateRelationshipModule* getPresentationStateRelationshipModule(JNIEnv* env, jclass javaClass,
                                                                                jobject object);
    void addReferencedSeriesSequence(JNIEnv* env, jobject vector, ReferencedSeriesSequence* sequence);
    ReferencedSeriesSequenceItem* getReferencedSeriesSequenceItem(JNIEnv* env, jobject element);
    void addReferencedImageSequence(JNIEnv* env, jobject vector, ReferencedImageSequence* sequence);
    SOPCommonModule* getSOPCommonModule(JNIEnv* env, jclass javaClass, jobject object);
    DisplayedAreaModule* getDisplayedAreaModule(JNIEnv* env, jclass javaClass, jobject object);
    DisplayedAreaSelectionSequenceItem* getDisplayedAreaSelectionSequenceItem(JNIEnv* env, jobject element);
    SpatialTransformationModule* getSpatialTransformationModule(JNIEnv* env, jclass javaClass, jobject object);
    SoftcopyPresentationLUTModule* getSoftcopyPresentationLUTModule(JNIEnv* env, jclass javaClass, jobject object);
    SoftcopyVOILUTModule* getSoftcopyVOILUTModule(JNIEnv* env, jclass javaClass, jobject object);
    SoftcopyVOILUTSequenceItem* getSoftcopyVOILUTSequenceItem(JNIEnv* env, jobject element);
    GraphicAnnotationModule* getGraphicAnnotationModule(JNIEnv* env, jclass javaClass, jobject object);
    GraphicAnnotationSequenceItem* getGraphicAnnotationSequenceItem(JNIEnv* env, jobject element);
    void addTextObjectSequence(JNIEnv* env, jobject vector, TextObjectSequence* sequence);
    TextObjectSequenceItem* getTextObjectSequenceItem(JNIEnv* env, jobject element);
    void addGraphicObjectSequence(JNIEnv* env, jobject vector, GraphicObjectSequence* sequence);
    GraphicObjectSequenceItem* getGraphicObjectSequenceItem(JNIEnv* env, jobject element);
    QUORINViewerStateModule* getQUORINViewerStateModule(JNIEnv* env, jclass javaClass, jobject object);
    GraphicLayerModule* getGraphicLayerModule(JNIEnv* env, jclass javaClass, jobject object);
    GraphicLayerSequenceItem* getGraphicLayerSequenceItem(JNIEnv* env, jobject element);
    SharpenModule* getSharpenModule(JNIEnv* env, jclass javaClass, jobject object);

    // DICOM to Java object: the series and equipment attributes, and the parts of the modules.
    void setSeriesAttributes(SeriesInformationEntity* entity, JNIEnv* env, jclass javaClass, jobject object);
    void setEquipmentAttributes(EquipmentInformationEntity* entity, JNIEnv* env, jclass javaClass, jobject object);
    void setGraphicObjectSequence(const GraphicAnnotationSequenceItem& item, JNIEnv* env, jobject annotation);
    void setTextObjectSequence(const GraphicAnnotationSequenceItem& item, JNIEnv* env, jobject annotation);

    // The string a getter without arguments of the object returns, as standard UTF-8; empty when there is none.
    // A text outside ASCII is remembered for the Specific Character Set of the IOD.
    RWCString text(JNIEnv* env, jclass javaClass, jobject object, const char* getter);
    // Declares "ISO_IR 192" in the entity's SOP common module when a text outside ASCII was read from Java.
    template <class Entity> void declareCharacterSet(Entity* entity);
    // Loading: the texts of the data set are decoded by its Specific Character Set (a set that is not supported
    // is logged) and handed to the (String)V setter of the object.
    void useCharacterSet(const DICOMDataObject& dataSet);
    void handText(JNIEnv* env, jclass javaClass, jobject object, const char* setter, const RWCString& value);

    RWCString itsGrayscaleSOPClassUID;
    CriticalSection itsLock;
    bool itsNonAsciiText = false;
    IODText itsText;
};

#include "rastro/base/QNException.h"

template <class Work>
auto QNPresentationStateIOD::guarded(const char* operation, const char* phrase, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const QNException& failure) {
        logError("%s : Caught exception %s.", operation, failure.why());
        throw;
    } catch (...) {
        logFatal("%s : Caught unhandled exception %s.", operation, phrase);
        throw;
    }
}
