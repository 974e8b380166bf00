#pragma once

#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"

// Names the images and frames a listener or an image index is concerned with: one frame of an
// image, every frame of an image, or every image (empty SOP Instance UID).
class MODULON_API ImgFrmKey {
public:
    // The every-image key.
    ImgFrmKey();
    // Every frame of the image; with an empty UID, every image.
    explicit ImgFrmKey(const RWCString& sopInstanceUID);
    // One frame of the image; with an empty UID, every image.
    ImgFrmKey(const RWCString& sopInstanceUID, int frameNumber);
    ImgFrmKey(const ImgFrmKey&) = default;
    ImgFrmKey& operator=(const ImgFrmKey&) = default;

    const RWCString& getSOPInstanceUID() const { return itsSOPInstanceUID; }
    int getFrameNumber() const { return itsFrameNumber; }

    bool isAnyImageKey() const { return itsSOPInstanceUID.isNull(); }
    bool isAnyFrameKey() const { return !itsSOPInstanceUID.isNull() && itsAnyFrame; }
    bool isSameImage(const ImgFrmKey& other) const { return itsSOPInstanceUID == other.itsSOPInstanceUID; }
    bool isSameImageAndFrame(const ImgFrmKey& other) const { return *this == other; }

    // Every-image keys are all equal; an every-frame key equals only every-frame keys of its image.
    bool operator==(const ImgFrmKey& other) const;
    bool operator!=(const ImgFrmKey& other) const { return !(*this == other); }
    // By UID; within one image the every-frame key comes first, then the frames in ascending order.
    bool operator<(const ImgFrmKey& other) const;

    // 7 x (UID hash) + frame (0 for an every-frame key, and for every every-image key whatever its frame
    // field, so that equal keys hash alike), computed once and kept.
    unsigned hash() const;
    static unsigned hash(const ImgFrmKey& key) { return key.hash(); }

    static const ImgFrmKey itsAnyImageKey;
    // The empty SOP Instance UID: callers pass it for "every image".
    static const RWCString itsEmptyString;

private:

    RWCString itsSOPInstanceUID;
    int itsFrameNumber;
    mutable unsigned itsHash;
    bool itsAnyFrame;
};
