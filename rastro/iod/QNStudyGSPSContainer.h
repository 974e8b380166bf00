#pragma once

#include <jni.h>

#include <memory>

#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"

// The grayscale presentation states of one study written into a folder as one set and read back as one set:
// the work of the natives savePresentationState and loadPresentationState over the viewer's
// StudyGSPSContainer and StudyGSPS (com.quorin.renderer.presentation).
//
// Saving writes state n (1-based position in the container's list; null entries keep their number) to
// <folder>/<series UID>/<n>.dcm, creating the series folder when it is missing, as explicit VR little endian
// with the source AE title "Modulon". The series UID names a folder, so only a UID (digits in dot-separated
// components, at most 64 characters) is accepted. Every state is written even when one fails, and the save
// answers true only when all of them were written. The two study blobs (window state, study presentation state)
// go into the first file written, as (0023,xx51) and (0023,xx52) of the private creator "QUORIN0": a non-empty
// window-state blob replaces the state's own viewer layout at xx51. Loading hands them back from the first file
// of the list, as the raw bytes of the two elements (a blob of odd length comes back with the one blank that
// pads it to even length).
//
// One container serves one call; it owns the blob copies it read from Java.
class QNStudyGSPSContainer : public QNObject {
public:
    QNStudyGSPSContainer();
    ~QNStudyGSPSContainer() override;
    QNStudyGSPSContainer(const QNStudyGSPSContainer&) = delete;
    QNStudyGSPSContainer& operator=(const QNStudyGSPSContainer&) = delete;

    // Writes every state of the Java StudyGSPSContainer; false when the list is missing or empty, when the
    // series UID is refused (nothing written) or when any state could not be written.
    bool savePresentationStates(JNIEnv* env, jclass containerClass, jobject container);
    // Adds a new Java GrayScalePresentationStateIOD per file of the StudyGSPS list to the container's list, each
    // carrying its file's SOP Instance UID and Study Instance UID, and sets the blobs, label and description from
    // the first file. True when a state was added or a blob set. A file that cannot be loaded throws QNException
    // "Error while loading PS: anRC = <code> sys error code = <errno>"; the states added before it stay.
    bool loadPresentationStates(JNIEnv* env, jclass containerClass, jobject container, jclass gspsClass,
                                jobject studyGSPS);
    // Writes one Java GrayScalePresentationStateIOD as <folder>/<series UID>/<n>.dcm after setting its series
    // UID; false for a state of another class, a failed conversion or a failed write.
    bool SavePresentationStateIOD(JNIEnv* env, jclass stateClass, jobject state, const RWCString& seriesUID,
                                  const RWCString& folder, int n);

    // Whether text can name a series folder: 1 to 64 characters, digits in components separated by single dots.
    static bool isSeriesUID(const RWCString& text);

private:
    int itsWindowStateBlobLength;
    int itsPresentationStateBlobLength;
    std::unique_ptr<jbyte[]> itsWindowStateBlob;
    std::unique_ptr<jbyte[]> itsPresentationStateBlob;
    // Whether the blobs still wait for the first file written.
    bool itsBlobsPending;
};
