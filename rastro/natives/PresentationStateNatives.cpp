// The natives of com.quorin.renderer.QuorinNativeRenderer that turn presentation states into DICOM objects
// and back, and build source image sequences.
#include <jni.h>

#include <memory>
#include <type_traits>

#include "com_quorin_renderer_QuorinNativeRenderer.h"
#include "modulon/presentation/ColorSoftcopyPresentationStateCompositeIOD.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "rastro/base/QNException.h"
#include "rastro/iod/QNPresentationStateIOD.h"
#include "rastro/iod/QNStudyGSPSContainer.h"
#include "rastro/java/JavaClassByName.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/java/QNUtil.h"
#include "rastro/natives/RastroNatives.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"

using RastroNatives::run;
using RastroNatives::runVoid;

namespace {

// Slash-separated names, the form JNI class lookup expects. They must match the Java packages
// exactly, since the natives below find these classes by name at run time.
const char* const kGrayscaleIOD = "com/quorin/renderer/presentation/GrayScalePresentationStateIOD";
const char* const kColorIOD = "com/quorin/renderer/presentation/ColorPresentationStateIOD";
const char* const kStudyContainer = "com/quorin/renderer/presentation/StudyGSPSContainer";
const char* const kStudyGSPS = "com/quorin/renderer/presentation/StudyGSPS";

// The null test on the object matters because JNI's IsInstanceOf answers true for a null reference
// whatever the class. A class that could not be found also gives false, so a false answer alone
// does not tell a wrong type from a failed lookup.
bool IsA(JNIEnv* env, jobject theObject, const JavaClassByName& theClass) {
    return theObject && theClass.get() && env->IsInstanceOf(theObject, theClass.get());
}

// The save natives read the displayed-area corners through the Java identifiers that initRenderer caches;
// without them every corner would silently read as (0, 0), so such a call fails instead.
void RequireJavaIDs(const char* method) {
    if (!QNUtil::javaIDs().point.javaClass)
        throw QNException("Java IDs are not set up: initRenderer has not been called", "Rastro", method);
}

} // namespace

extern "C" {

// Converts the Java presentation state to an IOD of its kind, grayscale tried first and colour
// second, and saves that into the data object behind the handle. A null object or one of neither
// class gives false rather than an exception, while a zero handle throws.
JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_savePresentationStateToMemory(
    JNIEnv* env, jclass, jobject iod, jlong dataObject) {
    return run(env, {"savePresentationStateToMemory", "saving presentation state to memory"}, jboolean{JNI_FALSE},
               [&]() -> jboolean {
        const char* const method = "QuorinNativeRenderer_savePresentationStateToMemory";
        if (!dataObject)
            throw QNException("Invalid Argument theDDO == NULL", "Rastro", method);
        RequireJavaIDs(method);
        // The reference below is reached through held, which therefore has to stay in scope until
        // the save has finished.
        const auto held = RastroNatives::getDataObject(dataObject, method);
        DICOMDataObject& target = *held;
        QNPresentationStateIOD converter;
        // The IOD of the object's kind saved into the data object; false when no IOD was made.
        const auto saved = [&](auto* made) -> jboolean {
            // The grayscale and colour converters return different types, so the owner's type is
            // deduced from the pointer. Ownership is taken at once, which frees the IOD even when
            // save throws. Within this lambda the name iod means the converted object, not the
            // Java argument.
            std::unique_ptr<std::remove_pointer_t<decltype(made)>> iod(made);
            if (!iod)
                return JNI_FALSE;
            iod->save(target);
            return JNI_TRUE;
        };
        JavaClassByName grey(env, kGrayscaleIOD);
        if (IsA(env, iod, grey))
            return saved(converter.convertToGSPSIOD(env, grey.get(), iod));
        // A false answer above may come from a failed class lookup that left a Java exception
        // pending. The colour lookup must not run in that state, as JNI allows very few calls
        // while an exception is pending.
        if (env->ExceptionCheck())
            return JNI_FALSE;
        JavaClassByName color(env, kColorIOD);
        if (!IsA(env, iod, color))
            return JNI_FALSE;
        return saved(converter.convertToCSPSIOD(env, color.get(), iod));
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_savePresentationStateIOD(
    JNIEnv* env, jclass, jobject iod, jstring fileName) {
    return run(env, {"savePresentationStateIOD", "saving presentation state IOD"}, jboolean{JNI_FALSE}, [&] {
        RastroNatives::requireArgument(fileName, "savePresentationStateIOD", "theFileName");
        // Checked before the conversion starts, so a call made too early fails before this native
        // hands over the file name.
        RequireJavaIDs("QuorinNativeRenderer_savePresentationStateIOD");
        return QNPresentationStateIOD::savePresentationStateIOD(env, iod, QNUtil::toRWCString(env, fileName))
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_savePresentationState(JNIEnv* env, jclass,
                                                                                             jobject container) {
    return run(env, {"savePresentationState", "saving presentation state"}, jboolean{JNI_FALSE}, [&]() -> jboolean {
        RequireJavaIDs("QuorinNativeRenderer_savePresentationState");
        JavaClassByName containerClass(env, kStudyContainer);
        // A null container or one of another class is answered with false, without an exception.
        // Past this test the class reference is known to be valid and can be handed on.
        if (!IsA(env, container, containerClass))
            return JNI_FALSE;
        QNStudyGSPSContainer study;
        return study.savePresentationStates(env, containerClass.get(), container) ? JNI_TRUE : JNI_FALSE;
    });
}

// Both Java objects are checked against their classes before any loading begins, so a wrong
// argument leaves them untouched. Unlike the save natives, this one does not require the
// identifiers cached by initRenderer.
JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_loadPresentationState(
    JNIEnv* env, jclass, jobject container, jobject studyGSPS) {
    return run(env, {"loadPresentationState", "loading presentation state"}, jboolean{JNI_FALSE}, [&]() -> jboolean {
        JavaClassByName containerClass(env, kStudyContainer);
        if (!IsA(env, container, containerClass))
            return JNI_FALSE;
        // Reached only when the first class was found and matched, so this lookup does not start
        // after a failed one.
        JavaClassByName gspsClass(env, kStudyGSPS);
        if (!IsA(env, studyGSPS, gspsClass))
            return JNI_FALSE;
        QNStudyGSPSContainer study;
        return study.loadPresentationStates(env, containerClass.get(), container, gspsClass.get(), studyGSPS)
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

// The image UID and path must be present, but they are passed on as Java strings, without the
// conversion that the file-name natives do here. The frame number is handed over as received, with
// no range check at this level.
JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_importPresentationStateIOD(
    JNIEnv* env, jclass, jobject iod, jstring imageUID, jint frame, jstring path) {
    return run(env, {"importPresentationStateIOD", "importing presentation state IOD"}, jboolean{JNI_FALSE}, [&] {
        RastroNatives::requireArgument(imageUID, "importPresentationStateIOD", "theImageUID");
        RastroNatives::requireArgument(path, "importPresentationStateIOD", "thePath");
        QNPresentationStateIOD converter;
        return converter.importGSPSIOD(env, iod, imageUID, frame, path) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_loadGSPSIOD(JNIEnv* env, jclass,
                                                                                   jobject iod, jlong dataObject) {
    return run(env, {"loadGSPSIOD", "loading GSPS IOD"}, jboolean{JNI_FALSE}, [&]() -> jboolean {
        const char* const method = "QuorinNativeRenderer_loadGSPSIOD";
        if (!dataObject)
            throw QNException("Invalid Argument theDDO == NULL", "Rastro", method);
        const auto object = RastroNatives::getDataObject(dataObject, method);
        // The class comes from the object itself, so no lookup by name is needed and a subclass is
        // accepted. GetObjectClass must not be given null, hence the test; a null object then ends
        // in the same exception as a missing class.
        jclass iodClass = iod ? env->GetObjectClass(iod) : nullptr;
        if (!iodClass)
            throw QNException("Unable to get the GSPS Class", "Rastro", method);
        QNPresentationStateIOD converter;
        const bool loaded = converter.loadGSPSIOD(env, iodClass, iod, object.get());
        // Releases the local reference early. If loading throws, this line is skipped and the JVM
        // drops the reference when the native method returns.
        env->DeleteLocalRef(iodClass);
        return loaded ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getPresentationStateIODInformation(
    JNIEnv* env, jclass, jobject information, jstring fileName) {
    return run(env, {"getPresentationStateIODInformation", "getting presentation state IOD Information"},
               jboolean{JNI_FALSE}, [&] {
        RastroNatives::requireArgument(information, "getPresentationStateIODInformation", "theInformation");
        RastroNatives::requireArgument(fileName, "getPresentationStateIODInformation", "theFileName");
        QNPresentationStateIOD converter;
        return converter.getPresentationStateIODInformation(env, information, QNUtil::toRWCString(env, fileName))
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

// Creates a sequence for the keyword, places it in the data object and returns a handle to the
// placed element. The data object owns the sequence from then on, so the caller gets a loan and
// not an object to delete.
JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getSequenceVR(JNIEnv* env, jclass,
                                                                                  jlong dataObject,
                                                                                  jstring keyword) {
    return run(env, {"getSequenceVR", "getting the sequence VR"}, jlong{0}, [&]() -> jlong {
        const auto target = RastroNatives::getDataObject(dataObject, "QuorinNativeRenderer_getSequenceVR");
        // Tested before the keyword: without a data object the answer is 0 even when the keyword
        // is missing too.
        if (!target)
            return 0;
        RastroNatives::requireArgument(keyword, "getSequenceVR", "theKeyword");
        MVRFactory<VR> factory(*target);
        std::unique_ptr<SequenceVR> sequence(factory.GetSequenceVR(QNUtil::toRWCString(env, keyword)));
        // Placed and lent under the object's lock: no other thread replaces it in between.
        VR* placed = nullptr;
        if (!target->LendVR(HandleRegistry::Sequence,
                            [&]() -> VR* {
                                // The address is saved first because release empties the
                                // unique_ptr. Push takes over the sequence, and only a successful
                                // push yields an address to lend; otherwise null is returned.
                                SequenceVR* pushed = sequence.get();
                                return target->Push(sequence.release()) ? pushed : nullptr;
                            },
                            placed))
            throw QNException("Invalid DICOMDataObject Instance.", "Rastro", "QuorinNativeRenderer_getSequenceVR");
        return toJavaHandle(placed);
    });
}

// Appends one item naming a source image by its class and instance UIDs, to a sequence given by
// handle, such as one from getSequenceVR. When no sequence is found it returns quietly, before
// either UID is checked.
JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_addSourceImageSequenceItem(
    JNIEnv* env, jclass, jlong sequence, jstring sopClassUID, jstring sopInstanceUID) {
    runVoid(env, {"addSourceImageSequenceItem", "adding the source image sequence item"}, [&] {
        const auto found = RastroNatives::getSequence(sequence, "QuorinNativeRenderer_addSourceImageSequenceItem");
        if (!found)
            return;
        RastroNatives::requireArgument(sopClassUID, "addSourceImageSequenceItem", "theSOPClassUID");
        RastroNatives::requireArgument(sopInstanceUID, "addSourceImageSequenceItem", "theSOPInstanceUID");
        SequenceVR& target = *found;
        // The item takes the byte order of the sequence that will contain it, so the two agree.
        auto item = std::make_unique<DICOMDataObject>(target.GetDataEndian());
        MVRFactory<VR> factory(*item);
        // Referenced SOP Class UID (0008,1150), followed by Referenced SOP Instance UID
        // (0008,1155), the pair by which DICOM refers to an image.
        item->Push(factory.GetVR(0x0008, 0x1150, QNUtil::toRWCString(env, sopClassUID), ' '));
        item->Push(factory.GetVR(0x0008, 0x1155, QNUtil::toRWCString(env, sopInstanceUID), ' '));
        // Ownership passes to the sequence only once it has accepted the item. A refused item
        // stays with the unique_ptr and is deleted on return; releasing it earlier would leak it.
        if (target.AddSequenceItem(item.get()))
            item.release();
    });
}

} // extern "C"
