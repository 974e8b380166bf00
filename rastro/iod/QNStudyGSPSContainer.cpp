/*
 * Moves a study's presentation states between a Java container object and DICOM files through JNI.
 * Saving fetches two study-wide byte blobs and a vector of states, then converts each state and
 * writes it as a numbered file in a folder named after the series UID. The blobs are kept in
 * members, and a pending flag shared by the two save methods puts them into the first file that is
 * saved successfully. Loading walks a list of files, takes the blobs from the first entry only and
 * appends a new Java state per file to the container's vector.
 */
#include "rastro/iod/QNStudyGSPSContainer.h"

#include <filesystem>
#include <system_error>

#include "modulon/framework/ContainerIO.h"
#include "modulon/presentation/GrayscaleSoftcopyPresentationStateCompositeIOD.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/base/QNLog.h"
#include "rastro/iod/JavaIODAccess.h"
#include "rastro/iod/QNPresentationStateIOD.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/TCResult.h"

namespace {

constexpr const char* kCreator = "QUORIN0";
constexpr unsigned short kGroup = 0x0023;
// Low byte of a private element number; the high byte is the block the creator has reserved in the
// group. If the creator holds block 0x10, this element is (0023,1051). Saving and loading must use
// the same values.
constexpr unsigned short kWindowStateByte = 0x51;
constexpr unsigned short kPresentationStateByte = 0x52;
// The room the paths are formed in, terminating NUL included.
constexpr std::size_t kPathRoom = 2048;
// DICOM limits a UID to 64 characters.
constexpr std::size_t kLongestUID = 64;

// Writes a blob as the creator's private element (a UT value of the raw bytes, padded with a blank to even
// length), replacing what the data set holds there.
void WriteBlob(DICOMDataObject& dataSet, unsigned short elementByte, const jbyte* blob, int length) {
    // A missing or empty blob leaves the data set as it is, so an element already there is not
    // cleared.
    if (!blob || length <= 0)
        return;
    // The length is passed explicitly because the bytes are arbitrary and may include zeros.
    ContainerIO::writeText(dataSet, MVRFactory<VR>(dataSet), ContainerIO::PrivateTag{kCreator, kGroup, elementByte},
                           RWCString(reinterpret_cast<const char*>(blob), static_cast<std::size_t>(length)), true,
                           false);
}

}  // namespace

// With no blobs pending, a state saved before savePresentationStates has fetched any gets no
// private elements.
QNStudyGSPSContainer::QNStudyGSPSContainer()
    : itsWindowStateBlobLength(0), itsPresentationStateBlobLength(0), itsBlobsPending(false) {
    setClassName("QNStudyGSPSContainer");
}

QNStudyGSPSContainer::~QNStudyGSPSContainer() = default;

// Accepts 1 to 64 digits and dots, with no dot at either end and no two in a row. The text becomes
// a directory name, so these rules also keep out path separators and "..". For example, "1.2.840"
// passes, while "1.2..3" fails at index 4 because index 3 is a dot too.
bool QNStudyGSPSContainer::isSeriesUID(const RWCString& text) {
    const std::size_t length = text.length();
    if (length == 0 || length > kLongestUID)
        return false;
    const char* chars = text.data();
    for (std::size_t i = 0; i < length; ++i) {
        const char c = chars[i];
        if (c == '.') {
            if (i == 0 || i + 1 == length || chars[i - 1] == '.')
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Returns true only if at least one non-null state existed and every one of them was written. A
// state that fails with false does not stop the ones after it, so files may exist even when the
// result is false.
bool QNStudyGSPSContainer::savePresentationStates(JNIEnv* env, jclass containerClass, jobject container) {
    int count = 0;
    itsWindowStateBlob = QNUtil::getByteArray(env, containerClass, container, count, "getStudyWindowStateBlob");
    // The length is forced to 0 without an array, so pointer and length always agree.
    itsWindowStateBlobLength = itsWindowStateBlob ? count : 0;
    count = 0;
    itsPresentationStateBlob =
        QNUtil::getByteArray(env, containerClass, container, count, "getStudyPresentationStateBlob");
    itsPresentationStateBlobLength = itsPresentationStateBlob ? count : 0;
    // One non-empty blob is enough to set the flag; WriteBlob skips the other.
    itsBlobsPending = itsWindowStateBlobLength > 0 || itsPresentationStateBlobLength > 0;

    const RWCString folder = QNUtil::callStringMethod(env, containerClass, container, "getFolder");
    const RWCString seriesUID = QNUtil::callStringMethod(env, containerClass, container, "getSeriesInstanceUID");
    if (!isSeriesUID(seriesUID)) {
        logError("savePresentationStates : Invalid series instance UID \"%s\", nothing saved.", seriesUID.data());
        return false;
    }
    jobject states = QNUtil::callVectorMethod(env, containerClass, container, "getPresentationStateIODs");
    JavaClassByName vectorClass(env, "java/util/Vector");
    const jint total = JavaIODAccess::size(env, states);
    if (!states || !vectorClass.get() || total == 0) {
        if (states)
            env->DeleteLocalRef(states);
        return false;
    }
    JavaClassByName stateClass(env, JavaIODAccess::fullName("PresentationStateIOD").c_str());
    bool allWritten = true;
    bool anyState = false;
    int position = 0;
    try {
        JavaIODAccess::forEachElement(env, states, [&](jobject state) {
            // Null entries are counted too, so file numbers follow vector positions: a state, a
            // null and a state give 1.dcm and 3.dcm.
            ++position;
            if (!state)
                return;
            anyState = true;
            if (!SavePresentationStateIOD(env, stateClass.get(), state, seriesUID, folder, position))
                allWritten = false;
        });
    } catch (...) {
        // The conversion can throw through the iteration, so the local reference is released here
        // before the exception goes on.
        env->DeleteLocalRef(states);
        throw;
    }
    env->DeleteLocalRef(states);
    return anyState && allWritten;
}

bool QNStudyGSPSContainer::SavePresentationStateIOD(JNIEnv* env, jclass stateClass, jobject state,
                                                    const RWCString& seriesUID, const RWCString& folder, int n) {
    DICOMDataObject dataSet(TCEndian::LittleEndian);
    QNPresentationStateIOD converter;
    JavaClassByName grayscale(env, JavaIODAccess::fullName("GrayScalePresentationStateIOD").c_str());
    if (!grayscale.get() || !env->IsInstanceOf(state, grayscale.get()))
        return false;
    // Set before the conversion, so that the converter is handed an object already carrying the
    // series UID.
    QNUtil::callStringSetter(env, stateClass, state, "setSeriesInstanceUID", seriesUID);
    std::unique_ptr<GrayscaleSoftcopyPresentationStateCompositeIOD> iod;
    try {
        // The converter gets the object's runtime class rather than stateClass. The reference is
        // dropped on both paths, since local references otherwise pile up over the loop until the
        // native call returns.
        jclass ownClass = env->GetObjectClass(state);
        try {
            iod.reset(converter.convertToGSPSIOD(env, ownClass, state));
        } catch (...) {
            env->DeleteLocalRef(ownClass);
            throw;
        }
        env->DeleteLocalRef(ownClass);
    } catch (const QNException& failure) {
        // A QNException costs only this state; any other exception is rethrown and ends the whole
        // save.
        logError("SavePresentationStateIOD : Caught exception %s.", failure.why());
        return false;
    } catch (...) {
        logFatal("SavePresentationStateIOD : Caught unhandled exception while creating "
                 "GrayscaleSoftcopyPresentationStateCompositeIOD object.");
        throw;
    }
    try {
        iod->save(dataSet);
        if (itsBlobsPending) {
            WriteBlob(dataSet, kWindowStateByte, itsWindowStateBlob.get(), itsWindowStateBlobLength);
            WriteBlob(dataSet, kPresentationStateByte, itsPresentationStateBlob.get(), itsPresentationStateBlobLength);
        }
    } catch (...) {
        logFatal("SavePresentationStateIOD : Caught unhandled exception while creating dicom object from "
                 "GrayscaleSoftcopyPresentationStateCompositeIOD object.");
        throw;
    }

    const std::string seriesFolder = std::string(folder.data()) + "/" + seriesUID.data();
    const std::string path = seriesFolder + "/" + std::to_string(n) + ".dcm";
    // One character is kept for the NUL, so 2047 characters pass and 2048 are refused. Folder
    // "/ps", UID "1.2.3" and n = 2 give "/ps/1.2.3/2.dcm".
    if (path.size() >= kPathRoom) {
        logError("SavePresentationStateIOD : Path of %zu characters is too long.", path.size());
        return false;
    }
    std::error_code ignored;
    // Creates only the last level, so the parent folder must exist. An existing directory is no
    // error, and the outcome that counts is that of SaveToFile below.
    std::filesystem::create_directory(seriesFolder, ignored);
    TCResultCode result = TCResultCode();
    int systemError = 0;
    if (!dataSet.SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian, RWCString("Modulon"), result, systemError, 0,
                            nullptr)) {
        logError("SavePresentationStateIOD : Error while saving PS: anRC = %d sys error code = %d",
                 static_cast<int>(result), systemError);
        return false;
    }
    // Cleared only after a successful write: if 1.dcm fails, the blobs go into the next state's
    // file instead.
    itsBlobsPending = false;
    QNLog::writeLine(0, "GrayscaleSoftcopyPresentationState saved successfully ", env);
    return true;
}

// Returns true once a blob has been handed over or a state appended; an empty file list gives
// false.
bool QNStudyGSPSContainer::loadPresentationStates(JNIEnv* env, jclass containerClass, jobject container,
                                                  jclass gspsClass, jobject studyGSPS) {
    jobject files = QNUtil::callVectorMethod(env, gspsClass, studyGSPS, "getGSPSFiles");
    jobject states = QNUtil::callVectorMethod(env, containerClass, container, "getPresentationStateIODs");
    JavaClassByName vectorClass(env, "java/util/Vector");
    JavaClassByName grayscale(env, JavaIODAccess::fullName("GrayScalePresentationStateIOD").c_str());
    struct Locals {
        JNIEnv* env;
        jobject files;
        jobject states;
        // Releases both references on every way out, including the exception thrown for an
        // unreadable file.
        ~Locals() {
            if (files)
                env->DeleteLocalRef(files);
            if (states)
                env->DeleteLocalRef(states);
        }
    } locals{env, files, states};
    if (!files || !states || !vectorClass.get() || !grayscale.get())
        return false;
    // The signature selects the Vector.add overload that appends and returns a boolean, hence
    // callBoolean below.
    jmethodID add = env->GetMethodID(vectorClass.get(), "add", "(Ljava/lang/Object;)Z");
    bool result = false;
    int position = -1;
    JavaIODAccess::forEachElement(env, files, [&](jobject file) {
        // Starts from -1, so the first entry is 0. Null entries count, so a null first entry means
        // no blobs are loaded.
        ++position;
        if (!file)
            return;
        const RWCString path = QNUtil::toRWCString(env, file);
        jobject state = QNUtil::newObject(env, grayscale.get(), "()V");
        if (!state)
            return;
        DICOMDataObject dataSet(TCEndian::LittleEndian);
        TCResultCode code = TCResultCode();
        int systemError = 0;
        if (!dataSet.LoadFromFile(path, code, systemError)) {
            char message[128];
            QNFormat::print(message, sizeof message, "Error while loading PS: anRC = %d sys error code = %d",
                            static_cast<int>(code), systemError);
            // Ends the loading; states appended from earlier files stay in the container's vector.
            throw QNException(message);
        }
        if (position == 0) {
            const struct {
                unsigned short elementByte;
                const char* setter;
            } blobs[] = {{kWindowStateByte, "setStudyWindowStateBlob"},
                         {kPresentationStateByte, "setStudyPresentationStateBlob"}};
            for (const auto& blob : blobs) {
                const VR* element = dataSet.GetVR(RWCString(kCreator), blob.elementByte, kGroup);
                // A file without this element leaves the container's blob untouched.
                if (!element)
                    continue;
                const unsigned length = element->GetLength();
                std::unique_ptr<unsigned char[]> bytes(new unsigned char[length > 0 ? length : 1]);
                // A Java array length is a signed 32-bit value, so larger lengths cannot be passed
                // on.
                if (length > 0x7FFFFFFFu ||
                    !dataSet.GetBytes(RWCString(kCreator), blob.elementByte, bytes.get(), length, kGroup))
                    continue;
                jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
                if (!array)
                    return;
                env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<jbyte*>(bytes.get()));
                jvalue argument;
                argument.l = array;
                QNUtil::callVoidMethod(env, containerClass, container, blob.setter, "([B)V", &argument);
                env->DeleteLocalRef(array);
                result = true;
            }
            QNUtil::callStringSetter(env, containerClass, container, "setContentLabel",
                                     QNUtil::callStringMethod(env, grayscale.get(), state, "getContentLabel"));
            QNUtil::callStringSetter(env, containerClass, container, "setContentDescription",
                                     QNUtil::callStringMethod(env, grayscale.get(), state, "getContentDescription"));
        }
        RWCString uid;
        dataSet.GetString(0x0008, 0x0018, uid);
        QNUtil::callStringSetter(env, grayscale.get(), state, "setSOPInstanceUID", uid);
        // Emptied so that the SOP instance UID cannot remain as the study UID if the next read
        // finds nothing.
        uid = RWCString();
        dataSet.GetString(0x0020, 0x000D, uid);
        QNUtil::callStringSetter(env, grayscale.get(), state, "setStudyInstanceUID", uid);
        jvalue argument;
        argument.l = state;
        QNUtil::callBoolean(env, states, add, &argument);
        result = true;
    });
    return result;
}
