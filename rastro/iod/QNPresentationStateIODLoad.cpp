// QNPresentationStateIOD, the loading direction: a presentation-state data set or file handed to the viewer's
// Java objects through their setters, and the information query of a presentation-state file.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "modulon/patient/EquipmentInformationEntity.h"
#include "modulon/patient/GeneralEquipmentModule.h"
#include "modulon/patient/GeneralSeriesModule.h"
#include "modulon/patient/PresentationSeriesModule.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "modulon/patient/ReferencedSeriesSequenceItem.h"
#include "modulon/patient/SOPCommonModule.h"
#include "modulon/patient/SeriesInformationEntity.h"
#include "modulon/presentation/ColorPresentationInformationEntity.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/DisplayedAreaModule.h"
#include "modulon/presentation/DisplayedAreaSelectionSequence.h"
#include "modulon/presentation/DisplayedAreaSelectionSequenceItem.h"
#include "modulon/presentation/GraphicAnnotationModule.h"
#include "modulon/presentation/GraphicAnnotationSequence.h"
#include "modulon/presentation/GraphicAnnotationSequenceItem.h"
#include "modulon/presentation/GraphicLayerModule.h"
#include "modulon/presentation/GraphicLayerSequence.h"
#include "modulon/presentation/GraphicLayerSequenceItem.h"
#include "modulon/presentation/GraphicObjectSequence.h"
#include "modulon/presentation/GraphicObjectSequenceItem.h"
#include "modulon/presentation/ICCProfileModule.h"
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
#include "rastro/base/QNFormat.h"
#include "rastro/iod/JavaIODAccess.h"
#include "rastro/iod/QNPresentationStateIOD.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"
#include "tagcore/foundation/TCResult.h"

namespace {

using Local = JavaIODAccess::LocalRef;

// A new object of a class of the viewer's presentation package by its constructor; null when it cannot be made.
jobject NewViewerObject(JNIEnv* env, const JavaClassByName& javaClass, const char* signature = "()V",
                        const jvalue* arguments = nullptr) {
    // The signature and the arguments must agree: "()V" goes with no arguments, "(DD)V" with two
    // values stored in the d member. JNI reads the union member that the signature names, so a
    // mismatch would hand over garbage instead of failing. The result is a local reference, which
    // the callers put into a Local, return, or leave to the local frame around them.
    return QNUtil::newObject(env, javaClass.get(), signature, arguments);
}

// Hands every referenced image with both UIDs to the object's addReferencedImage, once for each of its frame
// numbers in their order (once with -1 without any), so that no frame is lost.
void HandReferencedImages(JNIEnv* env, jclass javaClass, jobject object, const ReferencedImageSequence& images) {
    // Null items and items lacking a UID are passed over without a log entry; the remaining images
    // are still handed over. The presence tests come before the getters, and the isNull tests
    // catch elements that are present but empty.
    for (unsigned i = 0; i < images.length(); ++i) {
        const ReferencedImageSequenceItem* image = images.at(i);
        if (!image || !image->isReferencedSOPClassUIDElementPresent() ||
            !image->isReferencedSOPInstanceUIDElementPresent())
            continue;
        const RWCString classUID = image->getReferencedSOPClassUIDElement();
        const RWCString instanceUID = image->getReferencedSOPInstanceUIDElement();
        if (classUID.isNull() || instanceUID.isNull())
            continue;
        // An absent element and one without values both count as zero frames. An image with the
        // frame numbers 2 and 5 gives two calls, with 2 and then 5; an image without frame numbers
        // gives one call with -1, which stands for the image as a whole.
        const unsigned count = image->isReferencedFrameNumberElementPresent() && image->getReferencedFrameNumberElement()
                                   ? image->getReferencedFrameNumberElementLength()
                                   : 0;
        if (count == 0)
            JavaIODAccess::addReferencedImage(env, javaClass, object, classUID, instanceUID, -1);
        // A Java exception raised by one call stays pending, and further JNI calls are not allowed
        // in that state, so the remaining frames of this image are dropped once there is one.
        for (unsigned k = 0; k < count && !env->ExceptionCheck(); ++k)
            JavaIODAccess::addReferencedImage(env, javaClass, object, classUID, instanceUID,
                                              image->getReferencedFrameNumberElement(k));
    }
}

// The items of an image-indexed sequence that apply to the image and frame: those getItems gives when an image
// is named and the frame is not negative, otherwise every item in sequence order.
template <class Item, class Sequence>
std::vector<const Item*> SelectByFrame(const Sequence& sequence, const RWCString& imageUID, int frame) {
    // The vector holds borrowed pointers to items owned by the sequence, so it must not outlive
    // the module it was filled from. Item cannot be deduced from the parameters, which is why
    // callers name it explicitly.
    std::vector<const Item*> selected;
    // loadGSPSIOD passes a null UID with frame 0 and so gets every item, while an import for a
    // named image with frame 3 gets what getItems finds for that pair. Frame 0 counts as a real
    // frame here; a named image with frame -1 falls into the other branch and is not filtered at
    // all.
    if (!imageUID.isNull() && frame >= 0) {
        RWTPtrOrderedVector<Item> found;
        sequence.getItems(found, imageUID, frame);
        for (size_t i = 0; i < found.entries(); ++i)
            selected.push_back(found[i]);
    } else {
        for (unsigned i = 0; i < sequence.length(); ++i)
            selected.push_back(sequence.at(i));
    }
    return selected;
}

// A new Java float[] of the values; null when it cannot be made (the Java error pending).
jfloatArray NewFloatArray(JNIEnv* env, const float* values, unsigned count) {
    // Creating an array is not allowed while a Java exception is pending. The size limit is there
    // because jsize is a signed 32-bit type: a count above 0x7FFFFFFF would turn negative in the
    // cast.
    if (env->ExceptionCheck() || count > 0x7FFFFFFFu)
        return nullptr;
    jfloatArray array = env->NewFloatArray(static_cast<jsize>(count));
    // A count of zero still yields a valid empty array, and values is not touched in that case, so
    // it may then be null.
    if (array && count > 0)
        env->SetFloatArrayRegion(array, 0, static_cast<jsize>(count), values);
    return array;
}

// Calls a void setter whose parameters are all floats. The number of values must match the number
// of F in the signature and may not exceed four, the size of the argument array; the callers here
// pass two for a point and four for a box.
void CallFloats(JNIEnv* env, jclass javaClass, jobject object, const char* method, const char* signature,
                std::initializer_list<jfloat> values) {
    jvalue arguments[4];
    int i = 0;
    for (jfloat value : values)
        arguments[i++].f = value;
    QNUtil::callVoidMethod(env, javaClass, object, method, signature, arguments);
}

}  // namespace

// Rebuilds itsText, the decoder that handText uses, from the data set's own character set. It has
// to run for a data set before its first text is handed over, otherwise the texts would be decoded
// with the character set of whichever data set came before.
void QNPresentationStateIOD::useCharacterSet(const DICOMDataObject& dataSet) {
    RWCString characterSet;
    // The result of GetString is not needed: without the element the string stays empty, and the
    // decoder is then built from that empty value.
    dataSet.GetString(0x0008, 0x0005, characterSet);
    itsText = IODText(characterSet);
    if (!itsText.supported())
        logWarning("useCharacterSet : Specific Character Set \"%s\" is not supported; its texts are read as UTF-8 "
                   "where they are, else as ISO 8859-1",
                   characterSet.data());
}

// Decodes a value with the current itsText and passes it to a one-String setter of the Java
// object. The setter is looked up by its name, so the spelling at each call must match the Java
// method exactly; the compiler cannot notice a difference.
void QNPresentationStateIOD::handText(JNIEnv* env, jclass javaClass, jobject object, const char* setter,
                                      const RWCString& value) {
    jvalue argument;
    // When no Java string can be made the setter is not called, and the object keeps whatever
    // value it had before.
    argument.l = itsText.newJavaString(env, value);
    if (!argument.l)
        return;
    QNUtil::callVoidMethod(env, javaClass, object, setter, "(Ljava/lang/String;)V", &argument);
    // One load makes many of these calls, some of them outside a local frame, so the string is
    // released at once rather than left to pile up in the local reference table. DeleteLocalRef is
    // among the JNI functions allowed while an exception is pending, so it may run even if the
    // setter threw.
    env->DeleteLocalRef(argument.l);
}

// Hands the modules of a presentation entity to Java in their order, each only when the entity has it; the
// lookup-table modules only from the grayscale entity.
template <class Entity>
void QNPresentationStateIOD::handPresentationModules(Entity& entity, JNIEnv* env, jclass javaClass, jobject object,
                                                     const RWCString& imageUID, int frame) {
    // The presence test comes before the getter, so a module missing from the data set is skipped
    // quietly and does not reach the setter's warning about a null module. Only the displayed
    // area, graphic annotation and VOI LUT modules refer to particular images, so only they
    // receive the image UID and frame.
    if (entity.isPresentationStateIdentificationModulePresent())
        setPresentationStateIdentificationModule(entity.getPresentationStateIdentificationModule(), env, javaClass,
                                                 object);
    if (entity.isPresentationStateRelationshipModulePresent())
        setPresentationStateRelationshipModule(entity.getPresentationStateRelationshipModule(), env, javaClass, object);
    if (entity.isDisplayedAreaModulePresent())
        setDisplayedAreaModule(entity.getDisplayedAreaModule(), env, javaClass, object, imageUID, frame);
    if (entity.isGraphicAnnotationModulePresent())
        setGraphicAnnotationModule(entity.getGraphicAnnotationModule(), env, javaClass, object, imageUID, frame);
    if (entity.isQUORINViewerStateModulePresent())
        setQUORINViewerStateModule(entity.getQUORINViewerStateModule(), env, javaClass, object);
    if (entity.isSpatialTransformationModulePresent())
        setSpatialTransformationModule(entity.getSpatialTransformationModule(), env, javaClass, object);
    if (entity.isGraphicLayerModulePresent())
        setGraphicLayerModule(entity.getGraphicLayerModule(), env, javaClass, object);
    // This has to be decided at compile time. With an ordinary if, the branch would be compiled
    // for the colour entity too, which would then need the same lookup-table getters. A further
    // entity type would also skip the branch unless it is added to the condition.
    if constexpr (std::is_same_v<Entity, PresentationInformationEntity>) {
        if (entity.isSoftcopyVOILUTModulePresent())
            setSoftcopyVOILUTModule(entity.getSoftcopyVOILUTModule(), env, javaClass, object, imageUID, frame);
        if (entity.isSoftcopyPresentationLUTModulePresent())
            setSoftcopyPresentationLUTModule(entity.getSoftcopyPresentationLUTModule(), env, javaClass, object);
    }
    if (entity.isSharpenModulePresent())
        setSharpenModule(entity.getSharpenModule(), env, javaClass, object);
}

// Loads a data set that is already in memory: series and equipment attributes as well as the
// presentation modules, with no restriction to one image. It returns false for a null data set, a
// missing SOP Class UID, a composite object that cannot be created, or a SOP class that is neither
// the grayscale nor the colour one.
bool QNPresentationStateIOD::loadGSPSIOD(JNIEnv* env, jclass javaClass, jobject object,
                                         const DICOMDataObject* dataObject) {
    return guarded("loadGSPSIOD", "while loading GSPS IOD", [&] {
        if (!dataObject) {
            logWarning("loadGSPSIOD : Invalid Argument theDDO == NULL");
            return false;
        }
        // The lock is held until the lambda returns, so it covers both the replacement of itsText
        // and all the setters below that decode their texts with it.
        CriticalSectionWhileInScope hold(itsLock);
        RWCString sopClass;
        if (!dataObject->GetString(0x0008, 0x0016, sopClass)) {
            logError("loadGSPSIOD : Failed to get the SOP Class UID.");
            return false;
        }
        // This must come before the first setter of either branch, since even the series and
        // equipment attributes go through handText.
        useCharacterSet(*dataObject);
        if (sopClass == itsGrayscaleSOPClassUID) {
            // The composite object owns the entities and modules passed on below as raw pointers.
            // It has to stay alive until the last setter has returned; what Java receives are
            // strings, arrays and objects built from it, not pointers into it.
            std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod(
                GrayscaleSoftcopyPresentationStateCompositeIOD::create(*dataObject));
            if (!iod) {
                logError("loadGSPSIOD : Unable to create the GSPSCompositeIOD");
                return false;
            }
            setSeriesAttributes(iod->getSeriesInformationEntity(), env, javaClass, object);
            setEquipmentAttributes(iod->getEquipmentInformationEntity(), env, javaClass, object);
            // A null UID together with frame 0 selects all items in both selection schemes:
            // SelectByFrame looks for the null UID, and the graphic annotations need the null UID
            // along with a frame other than -1. Passing -1 here would send the annotations into a
            // search for a null image UID.
            setPresentationInformationEntity(iod->getPresentationInformationEntity(), env, javaClass, object,
                                             RWCString(), 0);
            return true;
        }
        if (sopClass == RWCString(kColorSOPClass)) {
            std::unique_ptr<ColorSoftcopyPresentationStateCompositeIOD> iod(
                ColorSoftcopyPresentationStateCompositeIOD::create(*dataObject));
            if (!iod) {
                logError("loadGSPSIOD : Unable to create the CSPSCompositeIOD");
                return false;
            }
            setSeriesAttributes(iod->getSeriesInformationEntity(), env, javaClass, object);
            setColorPresentationInformationEntity(iod->getColorPresentationInformationEntity(), env, javaClass,
                                                  object, RWCString(), 0);
            setEquipmentAttributes(iod->getEquipmentInformationEntity(), env, javaClass, object);
            return true;
        }
        return false;
    });
}

// Hands over the series UID, date and time from the general series module and the modality from
// the presentation series module. A missing entity, module or element is not an error; the setter
// concerned is just not called.
void QNPresentationStateIOD::setSeriesAttributes(SeriesInformationEntity* entity, JNIEnv* env, jclass javaClass,
                                                 jobject object) {
    if (!entity)
        return;
    if (const GeneralSeriesModule* series = entity->getGeneralSeriesModule()) {
        if (series->isSeriesInstanceUIDElementPresent())
            handText(env, javaClass, object, "setSeriesInstanceUID",
                                     series->getSeriesInstanceUIDElement());
        if (series->isSeriesDateElementPresent())
            handText(env, javaClass, object, "setSeriesCreatedDate", series->getSeriesDateElement());
        if (series->isSeriesTimeElementPresent())
            handText(env, javaClass, object, "setSeriesCreatedTime", series->getSeriesTimeElement());
    }
    if (const PresentationSeriesModule* presentation = entity->getPresentationSeriesModule())
        if (presentation->isModalityElementPresent())
            handText(env, javaClass, object, "setModality", presentation->getModalityElement());
}

// Hands over manufacturer, software version and model name of the equipment that created the
// presentation state. A null entity and an entity without the equipment module are treated alike:
// nothing is handed over.
void QNPresentationStateIOD::setEquipmentAttributes(EquipmentInformationEntity* entity, JNIEnv* env,
                                                    jclass javaClass, jobject object) {
    const GeneralEquipmentModule* equipment = entity ? entity->getGeneralEquipmentModule() : nullptr;
    if (!equipment)
        return;
    if (equipment->isManufacturerElementPresent())
        handText(env, javaClass, object, "setCreatedGSPSManufacturer",
                                 equipment->getManufacturerElement());
    // The software version can have several values, while the Java setter takes one string, so the
    // first is used. The count is tested because the element can be present without a value, and
    // index 0 would then not exist.
    if (equipment->isSoftwareVersionElementPresent() && equipment->getSoftwareVersionElement().entries() > 0)
        handText(env, javaClass, object, "setCreatedGSPSSoftwareVersion",
                                 equipment->getSoftwareVersionElement()[0]);
    if (equipment->isManufacturerModelNameElementPresent())
        handText(env, javaClass, object, "setCreatedGSPSManufacturerModelName",
                                 equipment->getManufacturerModelNameElement());
}

// Entry point for filling a Java object from a file for one image and frame. It checks that the
// object is one of the two presentation-state classes of the viewer and then leaves the reading to
// importToPresentationstate.
bool QNPresentationStateIOD::importGSPSIOD(JNIEnv* env, jobject object, jstring imageUID, jint frame,
                                           jstring path) {
    return guarded("importGSPSIOD", "while importing GSPS IOD", [&] {
        const RWCString file = QNUtil::toRWCString(env, path);
        const RWCString image = QNUtil::toRWCString(env, imageUID);
        // A null object has to be turned away before the class tests, because IsInstanceOf reports
        // true for null with any class. A pending exception ends the import here too, since the
        // class lookups that follow could not be made with it.
        if (!env || !object || env->ExceptionCheck())
            return false;
        JavaClassByName grayscale(env, JavaIODAccess::fullName("GrayScalePresentationStateIOD").c_str());
        JavaClassByName color(env, JavaIODAccess::fullName("ColorPresentationStateIOD").c_str());
        // Each class is tested for null first, as IsInstanceOf needs a valid class reference.
        // Subclasses of the two viewer classes are accepted as well.
        const bool isGrayscale = grayscale.get() && env->IsInstanceOf(object, grayscale.get());
        const bool isColor = !isGrayscale && color.get() && env->IsInstanceOf(object, color.get());
        if (!isGrayscale && !isColor)
            return false;
        // The setters are looked up on the object's actual class, not on the class it was matched
        // with, so a subclass can be passed in. The reference lives until the import has returned.
        Local ownClass(env, env->GetObjectClass(object));
        return importToPresentationstate(env, static_cast<jclass>(ownClass.get()), object, file, image, frame);
    });
}

// Reads the file and hands over its presentation modules, limited to the given image and frame
// where a module supports that. In contrast to loadGSPSIOD it does not pass on series or equipment
// attributes, so those of the Java object stay as they were.
bool QNPresentationStateIOD::importToPresentationstate(JNIEnv* env, jclass javaClass, jobject object,
                                                       const RWCString& path, const RWCString& imageUID,
                                                       int frame) {
    return guarded("importToPresentationstate", "while importing presentation state", [&] {
        DICOMDataObject dataSet(TCEndian::LittleEndian);
        TCResultCode result = TCResultCode();
        int systemError = 0;
        if (!dataSet.LoadFromFile(path, result, systemError)) {
            // The fixed text takes 49 characters and two 32-bit numbers at most 11 each, so the
            // message needs no more than 72 bytes with its terminator. Anything of variable
            // length, such as the path, would call for a larger buffer.
            char message[128];
            QNFormat::print(message, sizeof message, "Error while loading PS: anRC = %d sys error code = %d",
                            static_cast<int>(result), systemError);
            throw QNException(message);
        }
        RWCString sopClass;
        dataSet.GetString(0x0008, 0x0016, sopClass);
        useCharacterSet(dataSet);
        // The SOP class read from the file, not the class of the Java object, decides which
        // composite object is created.
        if (sopClass == itsGrayscaleSOPClassUID) {
            std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod(
                GrayscaleSoftcopyPresentationStateCompositeIOD::create(dataSet));
            if (!iod)
                return false;
            // A composite object without a presentation entity still counts as a successful
            // import: nothing is handed over and the result is true. Testing here also avoids the
            // null-entity warning of the setter.
            if (PresentationInformationEntity* entity = iod->getPresentationInformationEntity())
                setPresentationInformationEntity(entity, env, javaClass, object, imageUID, frame);
            return true;
        }
        if (sopClass == RWCString(kColorSOPClass)) {
            std::unique_ptr<ColorSoftcopyPresentationStateCompositeIOD> iod(
                ColorSoftcopyPresentationStateCompositeIOD::create(dataSet));
            if (!iod)
                return false;
            if (ColorPresentationInformationEntity* entity = iod->getColorPresentationInformationEntity())
                setColorPresentationInformationEntity(entity, env, javaClass, object, imageUID, frame);
            return true;
        }
        return false;
    });
}

// Fills an information object with the identifying data of a presentation-state file, without
// building the composite object: the needed modules are created straight from the data set. It
// returns false for files of another SOP class and for load errors. Exceptions other than
// QNException are logged and passed on to the caller.
bool QNPresentationStateIOD::getPresentationStateIODInformation(JNIEnv* env, jobject info, const RWCString& path) {
    try {
        RWCString transferSyntax;
        {
            // The transfer syntax is taken from the Part 10 header through a stream of its own.
            // The inner block makes sure that this stream is closed and destroyed before
            // LoadFromFile opens the same path again.
            Part10FileInputStream stream(path, 1, 1);
            if (!stream.GetPart10Header())
                throw QNException("Unable to load the Part10 header");
            transferSyntax = stream.GetTransferSyntaxUID();
            stream.Close();
        }
        DICOMDataObject dataSet(TCEndian::LittleEndian);
        TCResultCode result = TCResultCode();
        int systemError = 0;
        if (!dataSet.LoadFromFile(path, result, systemError)) {
            // The buffer grows with the path, whose length is not bounded; the other 128 bytes
            // leave ample room for the fixed text and two numbers. The exception is given c_str(),
            // so the unused zero bytes at the end of the string do not matter.
            std::string message(path.length() + 128, '\0');
            QNFormat::print(message.data(), message.size(), "Error loading file  %s  RC = %d  System Error = %d ",
                            path.data(), static_cast<int>(result), systemError);
            throw QNException(message.c_str());
        }
        RWCString sopClass;
        dataSet.GetString(0x0008, 0x0016, sopClass);
        // The SOP class is checked before the first setter call, so an information object passed
        // with some other kind of file is left untouched.
        if ((sopClass != itsGrayscaleSOPClassUID && sopClass != RWCString(kColorSOPClass)) || !env || !info)
            return false;
        useCharacterSet(dataSet);
        Local infoClass(env, env->GetObjectClass(info));
        auto cls = static_cast<jclass>(infoClass.get());
        if (!cls)
            return false;
        // This value comes from the file header rather than the data set, so it was read
        // separately above. It is handed over first, before anything that depends on optional
        // elements.
        handText(env, cls, info, "setTransfersysntaxUID", transferSyntax);
        std::unique_ptr<SOPCommonModule> common(SOPCommonModule::create(dataSet));
        if (common->isSOPClassUIDElementPresent())
            handText(env, cls, info, "setSOPClassUID", common->getSOPClassUIDElement());
        if (common->isSOPInstanceUIDElementPresent())
            handText(env, cls, info, "setSOPInstanceUID", common->getSOPInstanceUIDElement());
        std::unique_ptr<PresentationStateIdentificationModule> identification(
            PresentationStateIdentificationModule::create(dataSet));
        if (identification->isInstanceNumberElementPresent())
            JavaIODAccess::callInt(env, cls, info, "setInstanceNumber", identification->getInstanceNumberElement());
        if (identification->isContentLabelElementPresent())
            handText(env, cls, info, "setContentLabel", identification->getContentLabelElement());
        // The information object takes the description through setDescription, whereas the
        // presentation-state object receives the same element through setContentDescription. The
        // two Java classes do not share all their setter names.
        if (identification->isContentDescriptionElementPresent())
            handText(env, cls, info, "setDescription",
                                     identification->getContentDescriptionElement());
        std::unique_ptr<PresentationStateRelationshipModule> relationship(
            PresentationStateRelationshipModule::create(dataSet));
        const ReferencedSeriesSequence& series = relationship->getReferencedSeriesSequenceElement();
        if (series.isPresent()) {
            for (unsigned i = 0; i < series.length(); ++i) {
                // The element returned below is a local reference that is not deleted by hand; it
                // is left to this frame, which is opened anew for each series. Without it a file
                // with many series would keep adding references until the native call returns to
                // Java.
                JavaAnnotationObject::LocalFrame frame(env, 16);
                jobject element = getSeriesSeqenceElement(env, series.at(i));
                if (element)
                    JavaIODAccess::handObject(env, cls, info, "addReferencedSequenceElement",
                                              "ReferencedSeriesSequenceElement", element);
            }
        }
        return true;
    } catch (const QNException& failure) {
        logError("getPresentationStateIODInformation : Caught exception %s.", failure.why());
        return false;
    } catch (...) {
        logFatal("getPresentationStateIODInformation : Caught unhandled exception while getting presentationstate "
                 "IOD information.");
        throw;
    }
}

// Checks the entity and passes it to handPresentationModules, which picks up the lookup-table
// modules for this grayscale type. A null entity is logged as a warning and leaves the Java object
// unchanged.
void QNPresentationStateIOD::setPresentationInformationEntity(PresentationInformationEntity* entity, JNIEnv* env,
                                                              jclass javaClass, jobject object,
                                                              const RWCString& imageUID, int frame) {
    guarded("setPresentationInformationEntity", "while ", [&] {
        if (!entity) {
            logWarning("setPresentationInformationEntity : Invalid Argument thePSIE == NULL");
            return;
        }
        handPresentationModules(*entity, env, javaClass, object, imageUID, frame);
    });
}

// Works like the grayscale counterpart for the shared modules and then adds the colour profile,
// which the shared template does not handle.
void QNPresentationStateIOD::setColorPresentationInformationEntity(ColorPresentationInformationEntity* entity,
                                                                   JNIEnv* env, jclass javaClass, jobject object,
                                                                   const RWCString& imageUID, int frame) {
    guarded("setColorPresentationInformationEntity", "while setting presentationstate information module", [&] {
        if (!entity) {
            logWarning("setColorPresentationInformationEntity : Invalid Argument thePSIE == NULL");
            return;
        }
        handPresentationModules(*entity, env, javaClass, object, imageUID, frame);
        // The profile of the colours, to setICCProfile([B)V.
        const ICCProfileModule* profile = entity->getICCProfileModule();
        // Java arrays are indexed by a signed 32-bit number, hence the upper limit before the cast
        // to jsize. The exception check is needed because the module setters above have just
        // called into Java and a new array may not be created while an exception is pending.
        if (profile && profile->isICCProfileElementPresent() && profile->getICCProfileElementLength() > 0 &&
            profile->getICCProfileElementLength() <= 0x7FFFFFFFu && !env->ExceptionCheck()) {
            const auto length = static_cast<jsize>(profile->getICCProfileElementLength());
            Local bytes(env, env->NewByteArray(length));
            if (bytes.get()) {
                // Copies the profile bytes into the Java array, so Java does not depend on the
                // module's memory afterwards. The cast only changes the signedness: a byte of 0xFF
                // arrives in Java as -1.
                env->SetByteArrayRegion(static_cast<jbyteArray>(bytes.get()), 0, length,
                                        reinterpret_cast<const jbyte*>(profile->getICCProfileElement()));
                jvalue argument;
                argument.l = bytes.get();
                QNUtil::callVoidMethod(env, javaClass, object, "setICCProfile", "([B)V", &argument);
            }
        }
    });
}

// Hands over number, label, description, creation date and time and the creator's name, each
// independently of the others. Without a class or an object it returns quietly, while a missing
// module is logged.
void QNPresentationStateIOD::setPresentationStateIdentificationModule(PresentationStateIdentificationModule* module,
                                                                      JNIEnv* env, jclass javaClass,
                                                                      jobject object) {
    guarded("setPresentationStateIdentificationModule", "while setting presentationstate identification module", [&] {
        if (!module) {
            logWarning("setPresentationStateIdentificationModule : Invalid Argument "
                       "thePresentationStateIdentificationModule == NULL");
            return;
        }
        if (!javaClass || !object)
            return;
        if (module->isInstanceNumberElementPresent())
            JavaIODAccess::callInt(env, javaClass, object, "setInstanceNumber", module->getInstanceNumberElement());
        if (module->isContentLabelElementPresent())
            handText(env, javaClass, object, "setContentLabel", module->getContentLabelElement());
        if (module->isContentDescriptionElementPresent())
            handText(env, javaClass, object, "setContentDescription",
                                     module->getContentDescriptionElement());
        if (module->isPresentationCreationDateElementPresent())
            handText(env, javaClass, object, "setPresentationCreatedDate", module->getPresentationCreationDateElement());
        if (module->isPresentationCreationTimeElementPresent())
            handText(env, javaClass, object, "setPresentationCreatedTime", module->getPresentationCreationTimeElement());
        // Unlike the label and the description, which are handed over even when empty, an empty
        // name is held back so that it does not replace the value in the Java object.
        if (module->isContentCreatorsNameElementPresent() && !module->getContentCreatorsNameElement().isNull())
            handText(env, javaClass, object, "setContentCreatorName", module->getContentCreatorsNameElement());
    });
}

// Turns each referenced series into a Java element and adds it to the presentation state in
// sequence order. A series for which no element can be made is skipped and the following ones are
// still tried.
void QNPresentationStateIOD::setPresentationStateRelationshipModule(PresentationStateRelationshipModule* module,
                                                                    JNIEnv* env, jclass javaClass, jobject object) {
    guarded("setPresentationStateRelationshipModule", "while setting presentationstate relationship module", [&] {
        if (!module) {
            logWarning("setPresentationStateRelationshipModule : Invalid Argument "
                       "thePresentationStateRelationshipModule == NULL");
            return;
        }
        const ReferencedSeriesSequence& series = module->getReferencedSeriesSequenceElement();
        if (!series.isPresent())
            return;
        for (unsigned i = 0; i < series.length(); ++i) {
            JavaAnnotationObject::LocalFrame frame(env, 16);
            jobject element = getSeriesSeqenceElement(env, series.at(i));
            if (element)
                JavaIODAccess::handObject(env, javaClass, object, "addReferencedSequenceElement",
                                          "ReferencedSeriesSequenceElement", element);
        }
    });
}

// Builds the Java element for one referenced series, including its images and their frames. It
// returns a local reference owned by the caller, or null when the item is missing, has no series
// UID or the object cannot be made. A QNException also ends in null, so one bad series does not
// stop the caller's loop; other exceptions are logged and rethrown.
jobject QNPresentationStateIOD::getSeriesSeqenceElement(JNIEnv* env, const ReferencedSeriesSequenceItem* item) {
    try {
        if (!item) {
            logWarning("getSeriesSeqenceElement : Invalid Argument theSeqItem == NULL");
            return nullptr;
        }
        if (!item->isSeriesInstanceUIDElementPresent() || !env || env->ExceptionCheck())
            return nullptr;
        JavaClassByName elementClass(env, JavaIODAccess::fullName("ReferencedSeriesSequenceElement").c_str());
        jvalue uid;
        // UIDs consist of digits and dots, so the plain conversion is enough here and itsText is
        // not involved.
        uid.l = QNUtil::newJavaString(env, item->getSeriesInstanceUIDElement());
        if (!uid.l)
            return nullptr;
        jobject element = NewViewerObject(env, elementClass, "(Ljava/lang/String;)V", &uid);
        // The constructor call is over and the Java object keeps its own reference if it needs the
        // string, so the native one can go, whether or not an element was made.
        env->DeleteLocalRef(uid.l);
        if (element && item->isReferencedImageSequenceElementPresent())
            HandReferencedImages(env, elementClass.get(), element, item->getReferencedImageSequenceElement());
        return element;
    } catch (const QNException& failure) {
        logError("getSeriesSeqenceElement : Caught exception %s.", failure.why());
        return nullptr;
    } catch (...) {
        logFatal("getSeriesSeqenceElement : Caught unhandled exception while creating series sequence object.");
        throw;
    }
}

// Creates one Java display area for each selected item, fills it completely and then adds it to
// the presentation state. The selection follows SelectByFrame, so a null image UID or a negative
// frame takes all items.
void QNPresentationStateIOD::setDisplayedAreaModule(DisplayedAreaModule* module, JNIEnv* env, jclass javaClass,
                                                    jobject object, const RWCString& imageUID, int frame) {
    guarded("setDisplayedAreaModule", "while setting display area LUT module", [&] {
        if (!module) {
            logWarning("setDisplayedAreaModule : Invalid Argument theDisplayedAreaModule == NULL");
            return;
        }
        const DisplayedAreaSelectionSequence& sequence = module->getDisplayedAreaSelectionSequenceElement();
        // This is the exact opposite of the filter condition in SelectByFrame, and the two have to
        // be changed together. It is true for loadGSPSIOD and for imports that do not name an
        // image and frame.
        const bool everyItem = imageUID.isNull() || frame < 0;
        // The class is looked up once, before the loop. Its handle therefore lies outside the
        // local frames opened for the items and stays usable from one item to the next.
        JavaClassByName areaClass(env, JavaIODAccess::fullName("DisplayArea").c_str());
        jclass cls = areaClass.get();
        for (const DisplayedAreaSelectionSequenceItem* item :
             SelectByFrame<DisplayedAreaSelectionSequenceItem>(sequence, imageUID, frame)) {
            JavaAnnotationObject::LocalFrame localFrame(env, 16);
            // Declared after the frame on purpose: locals are destroyed in reverse order, so this
            // reference is released while the frame it was created in still exists.
            Local area(env, NewViewerObject(env, areaClass));
            if (!area.get())
                continue;
            HandReferencedImages(env, cls, area.get(), item->getReferencedImageSequenceElement());
            if (item->isPresentationSizeModeElementPresent())
                handText(env, cls, area.get(), "setPresentationMode",
                                         item->getPresentationSizeModeElement());
            if (item->isPresentationPixelMagnificationRatioElementPresent()) {
                jvalue ratio;
                ratio.d = item->getPresentationPixelMagnificationRatioElement();
                QNUtil::callVoidMethod(env, cls, area.get(), "setPresentationPixelMagnificationRatio", "(D)V",
                                       &ratio);
            }
            // The spacing is handed over only when all areas are loaded; an import for one image
            // and frame leaves it out. Exactly two values are required, passed in the order in
            // which they are stored.
            if (everyItem && item->isPresentationPixelSpacingElementPresent() &&
                item->getPresentationPixelSpacingElementLength() == 2) {
                jvalue spacing[2];
                spacing[0].d = item->getPresentationPixelSpacingElement(0u);
                spacing[1].d = item->getPresentationPixelSpacingElement(1u);
                QNUtil::callVoidMethod(env, cls, area.get(), "setPixelSpacing", "(DD)V", spacing);
            }
            // setDisplayArea is called for each area, even if a corner is missing, and a missing
            // or incomplete corner becomes 0, 0. Corners of 1, 1 and 512, 512 arrive as (1, 1,
            // 512, 512); without the bottom right one the call is (1, 1, 0, 0).
            jvalue corners[4];
            const bool topLeft = item->isDisplayedAreaTLHCElementPresent() && item->getDisplayedAreaTLHCElementLength() >= 2;
            const bool bottomRight =
                item->isDisplayedAreaBRHCElementPresent() && item->getDisplayedAreaBRHCElementLength() >= 2;
            corners[0].i = topLeft ? item->getDisplayedAreaTLHCElement(0u) : 0;
            corners[1].i = topLeft ? item->getDisplayedAreaTLHCElement(1u) : 0;
            corners[2].i = bottomRight ? item->getDisplayedAreaBRHCElement(0u) : 0;
            corners[3].i = bottomRight ? item->getDisplayedAreaBRHCElement(1u) : 0;
            QNUtil::callVoidMethod(env, cls, area.get(), "setDisplayArea", "(IIII)V", corners);
            JavaIODAccess::handObject(env, javaClass, object, "addDisplayArea", "DisplayArea", area.get());
        }
    });
}

// Builds one Java annotation object for each selected item, with its images, layer name, graphics
// and texts. These are all set before the object is added, so the adding method already sees a
// complete annotation.
void QNPresentationStateIOD::setGraphicAnnotationModule(GraphicAnnotationModule* module, JNIEnv* env,
                                                        jclass javaClass, jobject object, const RWCString& imageUID,
                                                        int frame) {
    guarded("setGraphicAnnotationModule", "while setting graphic annotation module", [&] {
        if (!module) {
            logWarning("setGraphicAnnotationModule : Invalid Argument theGraphicAnnotationModule == NULL");
            return;
        }
        const GraphicAnnotationSequence& sequence = module->getGraphicAnnotationSequenceElement();
        std::vector<const GraphicAnnotationSequenceItem*> selected;
        // The selection differs from SelectByFrame in its handling of frame -1: here it means the
        // image as a whole, so the items are searched by image UID alone. With a named image and
        // frame 3 both values are used, and a null UID with frame 0, as passed by loadGSPSIOD,
        // takes all items.
        if (frame != -1 && imageUID.isNull()) {
            for (unsigned i = 0; i < sequence.length(); ++i)
                selected.push_back(sequence.at(i));
        } else {
            RWTPtrOrderedVector<GraphicAnnotationSequenceItem> found;
            if (frame == -1)
                sequence.getItems(found, imageUID);
            else
                sequence.getItems(found, imageUID, frame);
            for (size_t i = 0; i < found.entries(); ++i)
                selected.push_back(found[i]);
        }
        JavaClassByName annotationClass(env, JavaIODAccess::fullName("GraphicAnnotationObject").c_str());
        jclass cls = annotationClass.get();
        for (const GraphicAnnotationSequenceItem* item : selected) {
            JavaAnnotationObject::LocalFrame localFrame(env, 16);
            Local annotation(env, NewViewerObject(env, annotationClass));
            if (!annotation.get())
                continue;
            HandReferencedImages(env, cls, annotation.get(), item->getReferencedImageSequenceElement());
            if (item->isGraphicLayerElementPresent() && !item->getGraphicLayerElement().isNull())
                handText(env, cls, annotation.get(), "setGraphicLayerName",
                                         item->getGraphicLayerElement());
            setGraphicObjectSequence(*item, env, annotation.get());
            setTextObjectSequence(*item, env, annotation.get());
            JavaIODAccess::handObject(env, javaClass, object, "addGraphicAnnotationObject", "GraphicAnnotationObject",
                                      annotation.get());
        }
    });
}

// Adds the graphics of one annotation item through addGraphicObject, which receives the units, the
// points and the type and creates the Java object itself. No separate object is therefore
// constructed here, in contrast to the text objects.
void QNPresentationStateIOD::setGraphicObjectSequence(const GraphicAnnotationSequenceItem& item, JNIEnv* env,
                                                      jobject annotation) {
    guarded("setGraphicObjectSequence", "while setting graphic object sequence", [&] {
        if (!item.isGraphicObjectSequenceElementPresent())
            return;
        JavaClassByName annotationClass(env, JavaIODAccess::fullName("GraphicAnnotationObject").c_str());
        // The descriptor reads: String, float array, String, returning a GraphicObject. A class
        // name inside a descriptor must be written with slashes, so fullName has to deliver that
        // form.
        const std::string signature =
            "(Ljava/lang/String;[FLjava/lang/String;)L" + JavaIODAccess::fullName("GraphicObject") + ";";
        const GraphicObjectSequence& graphics = item.getGraphicObjectSequenceElement();
        for (unsigned i = 0; i < graphics.length(); ++i) {
            const GraphicObjectSequenceItem* graphic = graphics.at(i);
            // Type, units and at least one point, that is two values, are needed to draw anything.
            // A graphic lacking one of them is skipped, and the next one is looked at.
            if (!graphic || !graphic->isGraphicTypeElementPresent() || graphic->getGraphicTypeElement().isNull() ||
                !graphic->isGraphicAnnotationUnitsElementPresent() ||
                graphic->getGraphicAnnotationUnitsElement().isNull() || !graphic->isGraphicDataElementPresent() ||
                graphic->getGraphicDataElementLength() < 2)
                continue;
            JavaAnnotationObject::LocalFrame localFrame(env, 8);
            jvalue arguments[3];
            arguments[0].l = QNUtil::newJavaString(env, graphic->getGraphicAnnotationUnitsElement());
            // Points are pairs: an odd value left over belongs to no point and is not handed over.
            arguments[1].l =
                NewFloatArray(env, graphic->getGraphicDataElement(), graphic->getGraphicDataElementLength() & ~1u);
            arguments[2].l = QNUtil::newJavaString(env, graphic->getGraphicTypeElement());
            // A null here means that Java could not create a string or an array, as when memory
            // runs out. Further attempts would meet the same pending error, so the remaining
            // graphics of this item are given up rather than skipped one by one.
            if (!arguments[0].l || !arguments[1].l || !arguments[2].l)
                return;
            jmethodID add = QNUtil::isReadable(env, annotation, annotationClass.get())
                                ? env->GetMethodID(annotationClass.get(), "addGraphicObject", signature.c_str())
                                : nullptr;
            // The returned Java object is not used further; holding it in a Local releases the
            // reference within the current iteration.
            Local made(env, QNUtil::callObject(env, annotation, add, arguments));
        }
    });
}

// Creates a Java text object for each text item, sets whatever elements the item has and adds it
// to the annotation. Anchor point and bounding box are independent of each other, so a text may
// have either, both or neither.
void QNPresentationStateIOD::setTextObjectSequence(const GraphicAnnotationSequenceItem& item, JNIEnv* env,
                                                   jobject annotation) {
    guarded("setTextObjectSequence", "while setting text object sequence", [&] {
        if (!item.isTextObjectSequenceElementPresent())
            return;
        JavaClassByName annotationClass(env, JavaIODAccess::fullName("GraphicAnnotationObject").c_str());
        JavaClassByName textClass(env, JavaIODAccess::fullName("TextObject").c_str());
        jclass cls = textClass.get();
        const TextObjectSequence& texts = item.getTextObjectSequenceElement();
        for (unsigned i = 0; i < texts.length(); ++i) {
            const TextObjectSequenceItem* text = texts.at(i);
            JavaAnnotationObject::LocalFrame localFrame(env, 8);
            Local object(env, NewViewerObject(env, textClass));
            if (!text || !object.get())
                continue;
            jobject target = object.get();
            if (text->isAnchorPointAnnotationUnitsElementPresent() && !text->getAnchorPointAnnotationUnitsElement().isNull())
                handText(env, cls, target, "setAnchorPointAnnotationUnits",
                                         text->getAnchorPointAnnotationUnitsElement());
            if (text->isAnchorPointElementPresent() && text->getAnchorPointElementLength() >= 2)
                CallFloats(env, cls, target, "setAnchorPoint", "(FF)V",
                           {text->getAnchorPointElement(0u), text->getAnchorPointElement(1u)});
            // The setter is called only for "Y". With any other value, or without the element, the
            // Java object keeps the visibility it was constructed with.
            if (text->isAnchorPointVisibilityElementPresent() && text->getAnchorPointVisibilityElement() == RWCString("Y")) {
                jvalue visible;
                visible.z = JNI_TRUE;
                QNUtil::callVoidMethod(env, cls, target, "setAnchorPointVisibility", "(Z)V", &visible);
            }
            if (text->isBoundingBoxAnnotationUnitsElementPresent() && !text->getBoundingBoxAnnotationUnitsElement().isNull())
                handText(env, cls, target, "setBoundingBoxAnnotationUnits",
                                         text->getBoundingBoxAnnotationUnitsElement());
            if (text->isBoundingBoxTLHCElementPresent() && text->getBoundingBoxTLHCElementLength() >= 2 &&
                text->isBoundingBoxBRHCElementPresent() && text->getBoundingBoxBRHCElementLength() >= 2) {
                // The file stores two opposite corners, but the Java setter receives a corner with
                // width and height. A box from 10, 20 to 110, 50 is handed over as (10, 20, 100,
                // 30). If the second corner lies left of or above the first, the differences are
                // negative and are passed on as such.
                const float left = text->getBoundingBoxTLHCElement(0u);
                const float top = text->getBoundingBoxTLHCElement(1u);
                CallFloats(env, cls, target, "setBoundingBoxCoordinates", "(FFFF)V",
                           {left, top, text->getBoundingBoxBRHCElement(0u) - left,
                            text->getBoundingBoxBRHCElement(1u) - top});
            }
            if (text->isBoundingBoxTextHorizontalJustificationElementPresent() &&
                !text->getBoundingBoxTextHorizontalJustificationElement().isNull())
                handText(env, cls, target, "setBoundingBoxTextHorizontalJustification",
                                         text->getBoundingBoxTextHorizontalJustificationElement());
            if (text->isUnformattedTextValueElementPresent())
                handText(env, cls, target, "setUnformattedTextValue",
                                         text->getUnformattedTextValueElement());
            JavaIODAccess::handObject(env, annotationClass.get(), annotation, "addTextObject", "TextObject", target);
        }
    });
}

// Passes three private viewer texts to the Java object unparsed. Empty values are held back, so
// they do not overwrite what the object already has. Being texts, they go through handText and are
// decoded with the character set of the data set.
void QNPresentationStateIOD::setQUORINViewerStateModule(QUORINViewerStateModule* module, JNIEnv* env,
                                                        jclass javaClass, jobject object) {
    guarded("setQUORINViewerStateModule", "while setting quorin viewer state module", [&] {
        if (!module) {
            logWarning("setQUORINViewerStateModule : Invalid Argument theQUORINViewerStateModule == NULL");
            return;
        }
        if (module->isQUORINSpineLabelSetElementPresent() && !module->getQUORINSpineLabelSetElement().isNull())
            handText(env, javaClass, object, "setSpineLabelXMLBlob",
                                     module->getQUORINSpineLabelSetElement());
        if (module->isQUORINViewerLayoutInfoElementPresent() && !module->getQUORINViewerLayoutInfoElement().isNull())
            handText(env, javaClass, object, "setImageViewerLayoutBlob",
                                     module->getQUORINViewerLayoutInfoElement());
        if (module->isQUORINStudyPresentationStepInfoElementPresent() &&
            !module->getQUORINStudyPresentationStepInfoElement().isNull())
            handText(env, javaClass, object, "setStudyPresentationStepInfo",
                                     module->getQUORINStudyPresentationStepInfoElement());
    });
}

// Hands rotation and horizontal flip to Java in a single setImageOrientation call. An empty module
// makes no call at all, so the object then keeps its orientation.
void QNPresentationStateIOD::setSpatialTransformationModule(SpatialTransformationModule* module, JNIEnv* env,
                                                            jclass /*javaClass*/, jobject object) {
    guarded("setSpatialTransformationModule", "while setting spatial transformation module", [&] {
        if (!module) {
            logWarning("setSpatialTransformationModule : Invalid Argument theSpatialTransformationModule == NULL");
            return;
        }
        if (module->isEmpty() || !env || !object || env->ExceptionCheck())
            return;
        jvalue arguments[2];
        // Both parts are passed together, so a missing one needs a neutral value: rotation 0 and
        // no flip. A module with only a rotation of 90 gives (90, false), one with only a flip of
        // "Y" gives (0, true). For the flip, any present value other than "N" counts as true.
        arguments[0].s = module->isImageRotationElementPresent()
                             ? static_cast<jshort>(module->getImageRotationElement())
                             : static_cast<jshort>(0);
        arguments[1].z = module->isImageHorizontalFlipElementPresent() &&
                                 module->getImageHorizontalFlipElement() != RWCString("N")
                             ? JNI_TRUE
                             : JNI_FALSE;
        // The setter is looked up on the class of the object itself, which is why the class
        // parameter is left unnamed. It stays in the signature so that this method is called like
        // the other module setters.
        Local ownClass(env, env->GetObjectClass(object));
        QNUtil::callVoidMethod(env, static_cast<jclass>(ownClass.get()), object, "setImageOrientation", "(SZ)V",
                               arguments);
    });
}

// Adds a Java layer for each item in sequence order. Name, order and recommended gray value are
// each optional; where one is missing, the layer keeps the value from its constructor. The drawing
// order travels as a number, so Java does not have to rely on the order of the calls.
void QNPresentationStateIOD::setGraphicLayerModule(GraphicLayerModule* module, JNIEnv* env, jclass javaClass,
                                                   jobject object) {
    guarded("setGraphicLayerModule", "while setting graphic layer module", [&] {
        if (!module) {
            logWarning("setGraphicLayerModule : Invalid Argument theGraphicLayerModule == NULL");
            return;
        }
        const GraphicLayerSequence& layers = module->getGraphicLayerSequenceElement();
        if (!layers.isPresent())
            return;
        JavaClassByName layerClass(env, JavaIODAccess::fullName("GraphicLayer").c_str());
        jclass cls = layerClass.get();
        for (unsigned i = 0; i < layers.length(); ++i) {
            const GraphicLayerSequenceItem* item = layers.at(i);
            JavaAnnotationObject::LocalFrame localFrame(env, 8);
            Local layer(env, NewViewerObject(env, layerClass));
            if (!item || !layer.get())
                continue;
            if (item->isGraphicLayerElementPresent())
                handText(env, cls, layer.get(), "setGraphicLayerName", item->getGraphicLayerElement());
            if (item->isGraphicLayerOrderElementPresent())
                JavaIODAccess::callInt(env, cls, layer.get(), "setGraphicLayerOrder", item->getGraphicLayerOrderElement());
            if (item->isGraphicLayerRecommendedDisplayGrayscaleValueElementPresent())
                JavaIODAccess::callInt(env, cls, layer.get(), "setGraphicLayerDisplayGrayscaleValue",
                                       item->getGraphicLayerRecommendedDisplayGrayscaleValueElement());
            JavaIODAccess::handObject(env, javaClass, object, "addGraphicLayer", "GraphicLayer", layer.get());
        }
    });
}

// Creates an element for each selected item, holding the images it applies to and, where
// available, a window. An item without a complete window is still added, with its images but
// without a VOILUTSequence.
void QNPresentationStateIOD::setSoftcopyVOILUTModule(SoftcopyVOILUTModule* module, JNIEnv* env, jclass javaClass,
                                                     jobject object, const RWCString& imageUID, int frame) {
    guarded("setSoftcopyVOILUTModule", "while setting VOI LUT module", [&] {
        if (!module) {
            logWarning("setSoftcopyVOILUTModule : Invalid Argument theSoftcopyVOILUTModule == NULL");
            return;
        }
        JavaClassByName elementClass(env, JavaIODAccess::fullName("SoftcopyVOILUTSequenceElement").c_str());
        JavaClassByName windowClass(env, JavaIODAccess::fullName("VOILUTSequence").c_str());
        jclass cls = elementClass.get();
        for (const SoftcopyVOILUTSequenceItem* item : SelectByFrame<SoftcopyVOILUTSequenceItem>(
                 module->getSoftcopyVOILUTSequenceElement(), imageUID, frame)) {
            JavaAnnotationObject::LocalFrame localFrame(env, 16);
            Local element(env, NewViewerObject(env, elementClass));
            if (!element.get())
                continue;
            HandReferencedImages(env, cls, element.get(), item->getReferencedImageSequenceElement());
            // Both centre and width need at least one value, since one is of no use without the
            // other. When the item lists several windows, the first pair is taken and the others
            // are not handed over.
            if (item->isWindowCenterElementPresent() && item->getWindowCenterElementLength() >= 1 &&
                item->isWindowWidthElementPresent() && item->getWindowWidthElementLength() >= 1) {
                jvalue window[2];
                // The constructor takes the width first and then the centre, the reverse of the
                // order tested above. Both are doubles, so swapping them would compile and run,
                // yet give a wrong window: width 400 and centre 40 must arrive as (400, 40).
                window[0].d = item->getWindowWidthElement(0u);
                window[1].d = item->getWindowCenterElement(0u);
                Local sequence(env, NewViewerObject(env, windowClass, "(DD)V", window));
                if (sequence.get())
                    JavaIODAccess::handObject(env, cls, element.get(), "setVOILUTSequence", "VOILUTSequence",
                                              sequence.get());
            }
            JavaIODAccess::handObject(env, javaClass, object, "addSoftCopyVOILUTSequenceElement",
                                      "SoftcopyVOILUTSequenceElement", element.get());
        }
    });
}

// Wraps the presentation LUT shape in a Java object and sets it on the presentation state. Without
// a shape element nothing is set, whatever else the module contains.
void QNPresentationStateIOD::setSoftcopyPresentationLUTModule(SoftcopyPresentationLUTModule* module, JNIEnv* env,
                                                              jclass javaClass, jobject object) {
    guarded("setSoftcopyPresentationLUTModule", "while setting presentation LUT module", [&] {
        if (!module) {
            logWarning("setSoftcopyPresentationLUTModule : Invalid Argument theSoftcopyPresentationLUTModule == NULL");
            return;
        }
        if (!module->isPresentationLUTShapeElementPresent())
            return;
        RWCString shape = module->getPresentationLUTShapeElement();
        // An element that is present but empty is read as the identity shape, unlike a missing
        // one, which leaves the Java object alone.
        if (shape.isNull())
            shape = RWCString("IDENTITY");
        JavaClassByName lutClass(env, JavaIODAccess::fullName("SoftcopyPresentationLUT").c_str());
        jvalue argument;
        argument.l = QNUtil::newJavaString(env, shape);
        if (!argument.l)
            return;
        Local lut(env, NewViewerObject(env, lutClass, "(Ljava/lang/String;)V", &argument));
        env->DeleteLocalRef(argument.l);
        if (lut.get())
            JavaIODAccess::handObject(env, javaClass, object, "setPresentationLUT", "SoftcopyPresentationLUT",
                                      lut.get());
    });
}

// Hands over the private sharpening parameters. The type is the precondition for all the rest:
// without it neither the kernel size nor the kernel values are passed on, even if they are
// present.
void QNPresentationStateIOD::setSharpenModule(SharpenModule* module, JNIEnv* env, jclass javaClass, jobject object) {
    guarded("setSharpenModule", "while setting sharpen module", [&] {
        if (!module) {
            logWarning("setSharpenModule : Invalid Argument theSharpenModule == NULL");
            return;
        }
        if (module->isEmpty() || !module->isQUORINSharpenTypeElementPresent())
            return;
        handText(env, javaClass, object, "setSharpenType", module->getQUORINSharpenTypeElement());
        if (module->isQUORINSharpenKernelRowsElementPresent())
            JavaIODAccess::callInt(env, javaClass, object, "setKernelRows", module->getQUORINSharpenKernelRowsElement());
        if (module->isQUORINSharpenKernelColsElementPresent())
            JavaIODAccess::callInt(env, javaClass, object, "setKernelColumn",
                                   module->getQUORINSharpenKernelColsElement());
        // The kernel is passed as one flat array of all its values, with the dimensions set
        // separately above. An empty kernel is not handed over, and if the array cannot be made
        // the setter is skipped, while type, rows and columns remain set.
        if (module->isQUORINSharpenKernelDataElementPresent() && module->getQUORINSharpenKernelDataElementLength() >= 1) {
            Local kernel(env, NewFloatArray(env, module->getQUORINSharpenKernelDataElement(),
                                            module->getQUORINSharpenKernelDataElementLength()));
            if (kernel.get()) {
                jvalue argument;
                argument.l = kernel.get();
                QNUtil::callVoidMethod(env, javaClass, object, "setSharpenKernel", "([F)V", &argument);
            }
        }
    });
}
