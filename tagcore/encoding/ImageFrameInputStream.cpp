/*
 * Splits the pixel data of a compressed image into frames. The data passes from the element
 * through a stream that joins its fragments into one that buffers what is read, so a frame's end
 * can be searched for and the same bytes then handed out. The offset table item has to be consumed
 * before the first frame, which the public entry points see to. With a filled table and a seekable
 * element GetFrame jumps to the frame; otherwise it moves forward, with LocateFrame finding each
 * frame's end from the compression type. The start fragments noted on the way serve to build a
 * missing table at the last frame.
 */
#include "tagcore/encoding/ImageFrameInputStream.h"

#include <string>

#include "tagcore/encoding/BasicOffsetTable.h"
#include "tagcore/encoding/EncapsulatedDataInputStream.h"
#include "tagcore/encoding/ImageFramePixelInputStream.h"
#include "tagcore/encoding/JP2FileInputStream.h"
#include "tagcore/encoding/JPEGFileInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/BufferingInputStream.h"

namespace {

constexpr long long kTwoTo32 = 0x100000000ll;

[[noreturn]] void Throw(const std::string& message, TCResultCode code) {
    throw StreamIOException(message.c_str(), code, 0);
}

bool EndsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// The element is only borrowed here and must outlive this object; the constructor taking a pointer
// also deletes it in the end.
ImageFrameInputStream::ImageFrameInputStream(PixelDataFragmentInputStreamVR& element, const RWCString& transferSyntaxUID,
                                             int numberOfFrames, int reserved)
    : itsElement(&element), itsOwnedElement(nullptr),
      itsDataStream(std::make_unique<EncapsulatedDataInputStream>(element, 0xFFFFFFFFu)),
      itsTransferSyntaxUID(transferSyntaxUID), itsNumberOfFrames(numberOfFrames), itsReserved(reserved) {}

ImageFrameInputStream::ImageFrameInputStream(PixelDataFragmentInputStreamVR* element, const RWCString& transferSyntaxUID,
                                             int numberOfFrames, int reserved)
    : itsElement(element), itsOwnedElement(element),
      itsDataStream(std::make_unique<EncapsulatedDataInputStream>(*element, 0xFFFFFFFFu)),
      itsTransferSyntaxUID(transferSyntaxUID), itsNumberOfFrames(numberOfFrames), itsReserved(reserved) {}

ImageFrameInputStream::~ImageFrameInputStream() {
    // Torn down from the outside in: the recording stream reads from the data stream, which in
    // turn reads from the element.
    delete itsRecordingStream;
    itsDataStream.reset(); // flushes the item it is in while the element still exists
    delete itsOwnedElement;
    delete itsOwnedOffsetTable;
}

ImageFrameInputStream::CompressionType ImageFrameInputStream::GetCompressionType() {
    if (itsCompressionTypeKnown)
        return itsCompressionType;
    const std::string uid(itsTransferSyntaxUID.data(), itsTransferSyntaxUID.length());
    // Tested before the UID, so native pixels are never searched for codestreams. The JPEG UIDs
    // accepted below have exactly 22 characters, 19 of prefix plus an ending such as .50. A UID
    // that matches nothing gives Unknown, on which LocateFrame throws.
    if (!itsElement->IsEncapsulated())
        itsCompressionType = NotEncapsulated;
    else if (uid.size() == 22 && uid.compare(0, 19, "1.2.840.10008.1.2.4") == 0 &&
             (EndsWith(uid, ".50") || EndsWith(uid, ".51") || EndsWith(uid, ".57") || EndsWith(uid, ".70")))
        itsCompressionType = JPEG;
    else if (uid.size() == 22 && uid.compare(0, 19, "1.2.840.10008.1.2.4") == 0 &&
             (EndsWith(uid, ".90") || EndsWith(uid, ".91")))
        itsCompressionType = JPEG2000;
    else if (uid == "1.2.840.10008.1.2.5")
        itsCompressionType = RLE;
    else
        itsCompressionType = Unknown;
    itsCompressionTypeKnown = true;
    return itsCompressionType;
}

void ImageFrameInputStream::InitBufferingInputStream() {
    if (!itsRecordingStream)
        itsRecordingStream = new BufferingInputStream(*itsDataStream);
}

void ImageFrameInputStream::SetBasicOffsetTable(BasicOffsetTable* table) {
    // Setting the table that is already held must not delete it.
    if (table == itsOwnedOffsetTable)
        return;
    delete itsOwnedOffsetTable;
    itsOwnedOffsetTable = table;
    itsOffsetTable = table;
}

BasicOffsetTable* ImageFrameInputStream::GetBasicOffsetTable() const {
    // The caller receives a copy of its own to delete, which stays valid when the table held here
    // is replaced.
    return itsOffsetTable ? new BasicOffsetTable(*itsOffsetTable) : nullptr;
}

int ImageFrameInputStream::IsRandomFrameAccessAvailable() const {
    return itsOffsetTable && !itsOffsetTable->IsEmpty() && itsElement->CanSeek() ? 1 : 0;
}

void ImageFrameInputStream::ReadBasicOffsetTable() {
    if (itsOffsetTableRead || !itsElement->IsEncapsulated())
        return;
    std::unique_ptr<PixelDataFragmentInputStream> item;
    if (!itsElement->IsEmpty())
        item.reset(itsElement->NextFragment());
    // Set before the table is parsed: if Init throws, a second call must not take the first
    // fragment for the offset table.
    itsOffsetTableRead = true;
    // An empty table tells nothing about where several frames start and is left out, so frames are
    // then found by searching. With a single frame a table object is set up even so.
    if (item && (item->GetLength() != 0 || itsNumberOfFrames == 1)) {
        SetBasicOffsetTable(new BasicOffsetTable(itsNumberOfFrames));
        itsOffsetTable->Init(*item, item->GetLength());
    }
    if (item)
        item->Flush(); // trailing bytes of a table whose length is not a multiple of 4
    item.reset();
    // Offsets in the table count from the first item after it, so this position may only be taken
    // once the table item has been read to its end.
    itsFirstFragmentPosition = itsElement->GetStreamPosition();
    InitBufferingInputStream();
}

void ImageFrameInputStream::SetCurrentFrameStartFragmentIndex(int fragment) {
    if (itsCurrentFrameIndex < 0 || itsCurrentFrameIndex >= itsNumberOfFrames)
        return;
    // Grows up to the current frame; entries for frames in between that were not recorded are 0.
    if (static_cast<size_t>(itsCurrentFrameIndex) >= itsFrameStartFragments.size())
        itsFrameStartFragments.resize(static_cast<size_t>(itsCurrentFrameIndex) + 1, 0);
    itsFrameStartFragments[static_cast<size_t>(itsCurrentFrameIndex)] = fragment;
}

void ImageFrameInputStream::ConstructBasicOffsetTable() {
    // A table that came with the data is kept. Otherwise one is computed from the fragment lengths
    // and the start fragment of each frame, but only when there are as many starts as frames; if
    // not, the new table stays without Init.
    if (itsOffsetTable && !itsOffsetTable->IsEmpty())
        return;
    SetBasicOffsetTable(new BasicOffsetTable(itsNumberOfFrames));
    const unsigned int* lengths = itsDataStream->GetFragmentLengthTable();
    if (lengths && itsNumberOfFrames > 0 && itsFrameStartFragments.size() == static_cast<size_t>(itsNumberOfFrames))
        itsOffsetTable->Init(lengths, itsFrameStartFragments.data());
}

void ImageFrameInputStream::SkipRestOfData() {
    while (itsDataStream->Skip(0xFFFFFFFEu) != 0) {
    }
}

// Finds the end of the next frame and sets its length; found is false if there is no further
// frame. With wantStream the caller gets a stream over the frame and owns it, without it the frame
// is passed over and null is returned. JPEG and JPEG 2000 are scanned through the recording
// stream, whose buffered bytes then make up the frame.
InputStream* ImageFrameInputStream::LocateFrame(bool wantStream, bool& found) {
    found = false;
    itsDataStream->SkipToEndOfCurrentFragment(); // every frame starts on a fragment boundary
    const int startFragment = itsDataStream->GetCurrentFragmentIndex() + 1;
    const CompressionType type = GetCompressionType();
    InputStream* frame = nullptr;
    long long length = -1;

    switch (type) {
    case JPEG: {
        JPEGFileInputStream jpeg(*itsRecordingStream);
        long long prefix = jpeg.seekToCodestreamPosition(JPEGFileInputStream::M_SOI);
        // No start marker means that no frame is left, which is a normal end. A start without an
        // end marker is a broken codestream and throws further down.
        if (prefix < 0)
            break;
        if (prefix >= kTwoTo32)
            Throw("ImageFrameInputStream::NextFrame(): JPEG header too large (" + std::to_string(prefix) + " bytes)",
                  TCInvalidEncoding);
        // Drops whatever precedes the start marker, so that the frame handed out begins with the
        // codestream itself.
        itsRecordingStream->SkipBufferedData(static_cast<unsigned int>(prefix));
        length = jpeg.seekToCodestreamPosition(JPEGFileInputStream::M_EOI);
        if (length < 0)
            Throw("ImageFrameInputStream::NextFrame(): Hit EOF while searching for end of JPEG codestream",
                  TCInvalidEncoding);
        if (length >= kTwoTo32)
            Throw("ImageFrameInputStream::NextFrame(): JPEG codestream too large (" + std::to_string(length) + " bytes)",
                  TCInvalidEncoding);
        break;
    }
    case JPEG2000: {
        JP2FileInputStream jp2(*itsRecordingStream, 0);
        length = jp2.seekToEndOfCodestream(0, 0);
        if (length >= kTwoTo32)
            Throw("ImageFrameInputStream::NextFrame(): JPEG 2000 codestream too large (" + std::to_string(length) +
                      " bytes)",
                  TCInvalidEncoding);
        break;
    }
    case RLE: {
        // An RLE frame is exactly one fragment, so no search is needed: the item's size is the
        // frame length and the item itself can serve as the stream. An unwanted item is flushed,
        // which moves the element on to the next one.
        PixelDataFragmentInputStream* item = itsElement->NextFragment();
        if (!item)
            break;
        length = item->GetBytesAvailable();
        if (wantStream) {
            frame = item;
        } else {
            try {
                item->Flush();
            } catch (...) {
                delete item;
                throw;
            }
            delete item;
        }
        break;
    }
    case NotEncapsulated:
        break;
    case Unknown:
    default:
        Throw("ImageFrameInputStream::NextFrame(): unknown compression type: TransferSyntax is " +
                  std::string(itsTransferSyntaxUID.data(), itsTransferSyntaxUID.length()),
              TCTransferSyntaxNotSupported);
    }

    found = length >= 0;
    if (found && (type == JPEG || type == JPEG2000)) {
        itsDataStream->SkipToEndOfCurrentFragment(); // padding after the end marker stays unrecorded
        if (wantStream)
            frame = new ImageFramePixelInputStream(*itsRecordingStream, length);
    }
    if (found) {
        // Must come first, as the start fragment is stored under the current index.
        ++itsCurrentFrameIndex;
        SetCurrentFrameStartFragmentIndex(startFragment);
        if (itsCurrentFrameIndex == itsNumberOfFrames - 1) {
            try {
                ConstructBasicOffsetTable();
                if (type == JPEG || type == JPEG2000)
                    SkipRestOfData();
            } catch (...) {
                // The frame has not been returned yet, so nobody else would delete it.
                delete frame;
                throw;
            }
        }
        if (!wantStream && (type == JPEG || type == JPEG2000)) {
            // The search left the skipped frame in the recording buffer; its bytes have to go, or
            // they would come out at the start of the next frame. The skip takes a 32-bit count,
            // hence the pieces, and a result of 0 ends the loop.
            long long left = length;
            while (left > 0) {
                unsigned int piece = left > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<unsigned int>(left);
                unsigned int got = itsRecordingStream->SkipBufferedData(piece);
                if (got == 0)
                    break;
                left -= got;
            }
        }
    }
    // 0xFFFFFFFF stands for no frame.
    itsCurrentFrameLength = found ? static_cast<unsigned int>(length) : 0xFFFFFFFFu;
    return frame;
}

InputStream* ImageFrameInputStream::NextFrameSequential() {
    bool found;
    return LocateFrame(true, found);
}

int ImageFrameInputStream::SkipNextFrameSequential() {
    if (!itsOffsetTableRead)
        ReadBasicOffsetTable();
    bool found;
    LocateFrame(false, found);
    return found ? 1 : 0;
}

InputStream* ImageFrameInputStream::NextFrame() {
    if (!itsOffsetTableRead && itsElement->IsEncapsulated())
        ReadBasicOffsetTable();
    if (itsElement->IsEncapsulated() && itsElement->IsEmpty()) {
        itsCurrentFrameLength = 0xFFFFFFFFu;
        return nullptr;
    }
    return NextFrameSequential();
}

int ImageFrameInputStream::SkipNextFrameRandom() {
    if (itsCurrentFrameIndex >= itsNumberOfFrames - 1)
        return 0;
    ++itsCurrentFrameIndex;
    return 1;
}

int ImageFrameInputStream::SkipNextFrame() {
    if (!itsOffsetTableRead)
        ReadBasicOffsetTable();
    if (IsRandomFrameAccessAvailable())
        return SkipNextFrameRandom();
    return SkipNextFrameSequential();
}

InputStream* ImageFrameInputStream::GetFrameRandom(int index) {
    // Table offsets are relative: with the first fragment at 1000 and an offset of 500 the element
    // seeks to 1500.
    itsElement->Seek(itsFirstFragmentPosition + itsOffsetTable->GetOffset(index));
    // The frame before the wanted one is made current, because reading a frame moves on by one.
    itsCurrentFrameIndex = index - 1;
    return NextFrameRandom();
}

InputStream* ImageFrameInputStream::GetFrameSequential(int index) {
    // The current frame has already been passed, so asking for it a second time fails just like
    // asking for an earlier one.
    if (itsCurrentFrameIndex >= index)
        throw StreamIOException("ImageFrameInputStream::GetFrameSequential: can only access frames in forward direction "
                                "- random access unavilable with current input stream",
                                TCInternalError, 0);
    // With frame 2 current and frame 5 wanted, this skips 3 and 4 and leaves 5 to be read.
    while (itsCurrentFrameIndex < index - 1)
        if (!SkipNextFrameSequential())
            throw StreamIOException("ImageFrameInputStream::GetFrameSequential: unexpected EOF", TCInternalError, 0);
    return NextFrameSequential();
}

InputStream* ImageFrameInputStream::GetFrame(int index) {
    if (index < 0 || index >= itsNumberOfFrames)
        throw StreamIOException("ImageFrameInputStream::GetFrame: frame number out of range", TCInternalError, 0);
    // Has to precede the next test, which depends on whether the data brought a filled table.
    if (!itsOffsetTableRead)
        ReadBasicOffsetTable();
    if (IsRandomFrameAccessAvailable())
        return GetFrameRandom(index);
    return GetFrameSequential(index);
}
