/*
 * Joins the fragments of an encapsulated element into one run of compressed bytes. Read and Skip
 * share Transfer, which opens the next fragment when none is open, drains it and deletes it once
 * it is empty. itsPosition counts delivered and skipped bytes alike and is what the limit is
 * measured against. The length of each fragment is entered in a growing table under the fragment's
 * index when it is opened.
 */
#include "tagcore/encoding/EncapsulatedDataInputStream.h"

#include <cstring>

#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/StreamIOException.h"

// The index starts at -1 so that opening the first fragment brings it to 0.
EncapsulatedDataInputStream::EncapsulatedDataInputStream(PixelDataFragmentInputStreamVR& element, unsigned int limit)
    : itsElement(&element), itsCurrentItem(nullptr), itsPosition(0), itsCurrentFragmentIndex(-1),
      itsFragmentLengths(nullptr), itsTableCapacity(0), itsLimit(limit) {}

EncapsulatedDataInputStream::~EncapsulatedDataInputStream() {
    if (itsCurrentItem) {
        try {
            // An exception leaving a destructor would end the program, so a failing flush is
            // swallowed and the fragment is still deleted.
            itsCurrentItem->Flush();
        } catch (const ExceptionBase&) {
        }
        delete itsCurrentItem;
    }
    delete[] itsFragmentLengths;
}

unsigned int EncapsulatedDataInputStream::Read(unsigned char* buffer, unsigned int count) {
    return Transfer(buffer, count);
}

unsigned int EncapsulatedDataInputStream::Skip(unsigned int count) { return Transfer(nullptr, count); }

// Reads into buffer, or skips when buffer is null.
unsigned int EncapsulatedDataInputStream::Transfer(unsigned char* buffer, unsigned int count) {
    if (itsLimit != 0xFFFFFFFFu) {
        // With a limit of 100 and a position of 90, a request for 20 bytes becomes one for 10.
        unsigned int left = itsLimit > itsPosition ? itsLimit - itsPosition : 0;
        if (count > left)
            count = left;
    }
    unsigned int done = 0;
    while (done < count) {
        if (!itsCurrentItem) {
            PixelDataFragmentInputStream* next = itsElement->NextFragment();
            // Without a further fragment the call returns what it has gathered, which may be less
            // than was asked for.
            if (!next)
                break;
            itsCurrentItem = next;
            ++itsCurrentFragmentIndex;
            // Entered before a byte is taken, so a fragment that is skipped or only partly read
            // has its entry too.
            SetCurrentFragmentLength(next->GetLength());
        }
        while (done < count && !itsCurrentItem->IsEmpty()) {
            unsigned int got = buffer ? itsCurrentItem->Read(buffer + done, count - done)
                                      : itsCurrentItem->Skip(count - done);
            if (got == 0)
                break;
            done += got;
        }
        // Done even when the request is already met, so on a fragment boundary there is no current
        // item. A fragment that is empty from the start adds no bytes but keeps its index and
        // table entry.
        if (itsCurrentItem->IsEmpty()) {
            delete itsCurrentItem;
            itsCurrentItem = nullptr;
        }
    }
    itsPosition += done;
    return done;
}

// The emptied fragment stays in place; the next Transfer finds it empty, deletes it and moves on.
unsigned int EncapsulatedDataInputStream::SkipToEndOfCurrentFragment() {
    if (!itsCurrentItem)
        return 0;
    unsigned int count = itsCurrentItem->GetBytesAvailable();
    if (itsLimit != 0xFFFFFFFFu) {
        unsigned int left = itsLimit > itsPosition ? itsLimit - itsPosition : 0;
        if (count > left)
            count = left;
    }
    unsigned int done = 0;
    while (done < count) {
        unsigned int got = itsCurrentItem->Skip(count - done);
        if (got == 0)
            break;
        done += got;
    }
    itsPosition += done;
    return done;
}

// The table starts with 256 entries and doubles until the current index fits, so index 256 makes
// it 512.
void EncapsulatedDataInputStream::EnsureFragmentLengthTableCapacity() {
    if (itsTableCapacity != 0 && itsCurrentFragmentIndex < itsTableCapacity)
        return;
    int capacity = itsTableCapacity == 0 ? 256 : itsTableCapacity * 2;
    while (itsCurrentFragmentIndex >= capacity)
        capacity *= 2;
    auto* bigger = new unsigned int[capacity];
    std::memset(bigger, 0, sizeof(unsigned int) * static_cast<size_t>(capacity));
    // itsTableCapacity still holds the old size here, which is the number of entries to copy; it
    // must be updated last.
    if (itsFragmentLengths)
        std::memcpy(bigger, itsFragmentLengths, sizeof(unsigned int) * static_cast<size_t>(itsTableCapacity));
    // Growing invalidates a pointer obtained earlier from GetFragmentLengthTable, so callers have
    // to fetch it again after further reads.
    delete[] itsFragmentLengths;
    itsFragmentLengths = bigger;
    itsTableCapacity = capacity;
}

void EncapsulatedDataInputStream::SetCurrentFragmentLength(unsigned int length) {
    EnsureFragmentLengthTableCapacity();
    itsFragmentLengths[itsCurrentFragmentIndex] = length;
}

void EncapsulatedDataInputStream::Seek(unsigned int) {
    throw StreamIOException("EncapsulatedDataInputStream does not support Seek(size_t)", TCUnsupportedOperation, 0);
}

// Matches the pushback limit of 0; the arguments are not looked at, so even a count of 0 throws.
void EncapsulatedDataInputStream::Pushback(const unsigned char*, unsigned int) {
    throw StreamIOException("EncapsulatedDataInputStream does not support Pushback(uchar_t*, size_t)",
                            TCUnsupportedOperation, 0);
}
