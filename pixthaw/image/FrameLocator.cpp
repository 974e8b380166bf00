/*
 * Finds which fragments of encapsulated Pixel Data make up one frame, then hands out their bytes.
 * Item 0 is the basic offset table and fragments count from 1, so a frame is a range of item
 * indices starting at 1 or later. A single fragment is pointed to where it lies in the Pixel Data,
 * which must then outlive the result; several are appended to the result's own buffer, which must
 * start empty.
 */
#include "pixthaw/image/FrameLocator.h"

#include <cstring>

#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/foundation/ExceptionBase.h"

namespace {

bool Bytes(const PixelDataFragment* fragment, const std::uint8_t*& data, std::size_t& size) {
    if (!fragment || !fragment->CanGetData())
        return false;
    data = fragment->GetData();
    size = fragment->GetLength();
    // An empty fragment may have a null pointer; null with a length counts as failure.
    return data != nullptr || size == 0;
}

bool StartsCodestream(const PixelDataFragment* fragment) {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!Bytes(fragment, data, size) || size < 4)
        return false;
    // JPEG starts with FF D8 and a bare JPEG 2000 codestream with FF 4F FF 51; a JP2 file has its
    // signature box type at byte 4.
    return (data[0] == 0xFF &&
            (data[1] == 0xD8 || (data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51))) ||
           (size >= 8 && std::memcmp(data + 4, "jP  ", 4) == 0);
}

// Frame index counted from first.
std::string Past(int index, int first, const char* what) {
    return "frame " + std::to_string(static_cast<long long>(index) + first) + " (the first is " +
           std::to_string(first) + ") is past the end of " + what;
}

} // namespace

bool LocateFrame(const EncapsulatedPixelVR& thePixels, int theFrame, int theFrames, bool theRle, int theFirst,
                 FrameCodestream& theCodestream, std::string& theError) {
    const auto* items = thePixels.GetFragments();
    const unsigned fragments = thePixels.GetFragmentCount();
    if (!items || fragments == 0) {
        theError = "the encapsulated Pixel Data holds no fragment";
        return false;
    }
    if (theFrame < 0 || theFrame >= theFrames) {
        theError = Past(theFrame, theFirst, ("the image's " + std::to_string(theFrames) + " frames").c_str());
        return false;
    }
    unsigned first = 0, last = 0; // item indices, last excluded
    const bool table = (*items)(0) && (*items)(0)->GetLength() > 0;
    // A single frame owns all fragments whatever the table says, so the table is used only for
    // several frames.
    if (table && theFrames > 1) {
        try {
            const auto& starts = thePixels.GetFrameStartIndices();
            const auto frame = static_cast<std::size_t>(theFrame);
            if (frame >= starts.entries()) {
                theError = Past(theFrame, theFirst, "the basic offset table");
                return false;
            }
            first = static_cast<unsigned>(starts(frame));
            // The last frame has no following start, so it runs to the end.
            last = frame + 1 < starts.entries() ? static_cast<unsigned>(starts(frame + 1)) : fragments + 1;
        } catch (const ExceptionBase& e) {
            theError = std::string("the basic offset table does not fit the fragments: ") + e.why();
            return false;
        }
    } else if (theFrames == 1) {
        first = 1;
        last = fragments + 1;
    } else if (theRle || fragments == static_cast<unsigned>(theFrames)) {
        if (static_cast<unsigned>(theFrame) >= fragments) {
            theError = Past(theFrame, theFirst, "the fragments");
            return false;
        }
        first = static_cast<unsigned>(theFrame) + 1;
        last = first + 1;
    } else {
        int frame = -1;
        // Fragment 1 counts as a start whatever its bytes. With 3 frames in 5 fragments and
        // codestreams starting at items 1, 3 and 4, frame 1 gets first 3 and last 4, and frame 2,
        // with no later start, gets 4 and 6.
        for (unsigned i = 1; i <= fragments; ++i) {
            if (i == 1 || StartsCodestream((*items)(i))) {
                ++frame;
                if (frame == theFrame + 1) {
                    last = i;
                    break;
                }
                if (frame == theFrame)
                    first = i;
            }
        }
        if (first == 0) {
            theError = Past(theFrame, theFirst, "the codestreams in the fragments");
            return false;
        }
        if (last == 0)
            last = fragments + 1;
    }
    // Guards the indexing below for every branch; indices from the offset table have not been
    // checked against the fragment count before this.
    if (first < 1 || first >= last || last > fragments + 1) {
        theError = "the frame's fragments are not in the Pixel Data";
        return false;
    }
    if (last - first == 1) {
        if (!Bytes((*items)(first), theCodestream.data, theCodestream.size)) {
            theError = "the frame's fragment is not in memory";
            return false;
        }
        return true;
    }
    std::size_t total = 0;
    for (unsigned i = first; i < last; ++i)
        total += (*items)(i) ? (*items)(i)->GetLength() : 0;
    theCodestream.joined.reserve(total);
    for (unsigned i = first; i < last; ++i) {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (!Bytes((*items)(i), data, size)) {
            theError = "a fragment of the frame is not in memory";
            return false;
        }
        theCodestream.joined.insert(theCodestream.joined.end(), data, data + size);
    }
    // Set after the last insert, as growth of joined could move its buffer.
    theCodestream.data = theCodestream.joined.data();
    theCodestream.size = theCodestream.joined.size();
    return true;
}
