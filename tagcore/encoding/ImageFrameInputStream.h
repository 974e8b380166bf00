#pragma once

#include <memory>
#include <vector>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class BasicOffsetTable;
class BufferingInputStream;
class EncapsulatedDataInputStream;
class InputStream;
class PixelDataFragmentInputStreamVR;

// Hands out the frames of a lazily read encapsulated Pixel Data element one at a time, each as a stream
// over exactly that frame's codestream, without loading the element. Frames are found by walking the
// JPEG or JPEG 2000 codestreams across the fragments (one item per frame for RLE), or by seeking through
// the basic offset table when the element's stream can seek. Reading sequentially builds the offset table
// that the element should have carried.
// Every frame stream must be read to its end or deleted before the next frame operation.
class TAGCORE_API ImageFrameInputStream {
public:
    enum CompressionType { JPEG = 0, JPEG2000 = 1, RLE = 2, NotEncapsulated = 3, Unknown = 4 };

    // Borrows the element, which must be untouched (no item taken yet). The transfer syntax UID must
    // outlive the frame reader; numberOfFrames is the data set's Number of Frames.
    ImageFrameInputStream(PixelDataFragmentInputStreamVR& element, const RWCString& transferSyntaxUID, int numberOfFrames,
                          int reserved);
    // Owns the element and deletes it with itself.
    ImageFrameInputStream(PixelDataFragmentInputStreamVR* element, const RWCString& transferSyntaxUID, int numberOfFrames,
                          int reserved);
    ImageFrameInputStream(const ImageFrameInputStream&) = delete;
    ImageFrameInputStream& operator=(const ImageFrameInputStream&) = delete;
    ~ImageFrameInputStream();

    // Takes and reads the offset table item; the frame operations call it when needed.
    void ReadBasicOffsetTable();
    // A new stream over the next frame (the caller owns it), or null when there is none.
    InputStream* NextFrame();
    // Passes over the next frame; 1 when there was one.
    int SkipNextFrame();
    // The frame with that index (from 0): by seeking when random access is available, otherwise by
    // reading forward.
    InputStream* GetFrame(int index);
    int IsRandomFrameAccessAvailable() const;
    // A new copy of the offset table in use (the caller owns it), or null.
    BasicOffsetTable* GetBasicOffsetTable() const;
    // Adopts the table as the one in use; the one owned before is deleted.
    void SetBasicOffsetTable(BasicOffsetTable* table);

    int GetCurrentFrameIndex() const { return itsCurrentFrameIndex; }
    int GetNumberOfFrames() const { return itsNumberOfFrames; }
    // The length of the frame last returned or passed over; 0xFFFFFFFF when none was found.
    unsigned int GetCurrentFrameLength() const { return itsCurrentFrameLength; }

private:
    CompressionType GetCompressionType();
    void InitBufferingInputStream();
    void ConstructBasicOffsetTable();
    void SetCurrentFrameStartFragmentIndex(int fragment);
    InputStream* NextFrameSequential();
    InputStream* NextFrameRandom() { return NextFrameSequential(); }
    InputStream* GetFrameSequential(int index);
    InputStream* GetFrameRandom(int index);
    int SkipNextFrameSequential();
    int SkipNextFrameRandom();
    // Finds the next frame; hands out its stream when wanted, otherwise discards it. found tells whether
    // there was one.
    InputStream* LocateFrame(bool wantStream, bool& found);
    void SkipRestOfData();

    bool itsOffsetTableRead = false;
    PixelDataFragmentInputStreamVR* itsElement;
    PixelDataFragmentInputStreamVR* itsOwnedElement;
    std::unique_ptr<EncapsulatedDataInputStream> itsDataStream;
    BufferingInputStream* itsRecordingStream = nullptr;
    const RWCString& itsTransferSyntaxUID;
    CompressionType itsCompressionType = Unknown;
    bool itsCompressionTypeKnown = false;
    int itsCurrentFrameIndex = -1;
    unsigned int itsCurrentFrameLength = 0xFFFFFFFFu;
    // The fragment index of each frame's first fragment, as far as frames have been found.
    std::vector<int> itsFrameStartFragments;
    int itsNumberOfFrames;
    int itsReserved;
    BasicOffsetTable* itsOffsetTable = nullptr;
    BasicOffsetTable* itsOwnedOffsetTable = nullptr;
    unsigned int itsFirstFragmentPosition = 0;
};
