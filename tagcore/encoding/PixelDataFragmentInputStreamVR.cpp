/*
 * Walks encapsulated pixel data in the input stream item by item, up to the sequence delimiter.
 * NextFragment reads one header from the current source position and hands out a bounded stream
 * over the data behind it; GetVR collects the items in memory, and SkipToEOF passes over them.
 * Since everything reads the same source, each item must be consumed or flushed before the next
 * header is read. The flag itsEndReached stops further header reads once the delimiter has been
 * seen.
 */
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"

#include <memory>
#include <string>

#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/MemoryBufferedPixelDataFragment.h"
#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"

namespace {
constexpr unsigned short kItemGroup = 0xFFFE;
constexpr unsigned short kItem = 0xE000;
constexpr unsigned short kSequenceDelimiter = 0xE0DD;

std::string TagText(unsigned short group, unsigned short element) {
    return std::string("(") + MAttributeTag(group, element).AsNumericString().data() + ")";
}
} // namespace

PixelDataFragmentInputStreamVR::PixelDataFragmentInputStreamVR(EndianHandlingReader& reader, unsigned int length,
                                                               unsigned short typeCode, MemoryAllocater& allocater)
    : VR(0x7FE0, 0x0010, reader.GetEndian(), allocater), itsReader(&reader), itsEndReached(0) {
    itsLength = length;
    itsTypeCode = typeCode;
    // An undefined length marks the encapsulated form, which has to be little-endian and is given
    // type code OB whatever the caller passed. A defined length keeps the caller's type code.
    if (length == UndefinedLength) {
        if (reader.GetEndian() != TCEndian::LittleEndian)
            throw ConstructorError(
                "Attempt to construct encapsulated PixelDataFragmentInputStreamVR with syntax other than Little endian");
        itsTypeCode = MakeTypeCode('O', 'B');
    }
}

// The copy shares the reader but has its own end flag, so reading through one object moves the
// source for the other without updating that flag.
PixelDataFragmentInputStreamVR::PixelDataFragmentInputStreamVR(const PixelDataFragmentInputStreamVR& other)
    : VR(other), itsReader(other.itsReader), itsEndReached(other.itsEndReached) {}

PixelDataFragmentInputStreamVR& PixelDataFragmentInputStreamVR::operator=(const PixelDataFragmentInputStreamVR& other) {
    if (this != &other) {
        VR::operator=(other);
        itsReader = other.itsReader;
        itsEndReached = other.itsEndReached;
    }
    return *this;
}

PixelDataFragmentInputStreamVR::~PixelDataFragmentInputStreamVR() = default;

// Returns null at the delimiter and on every call after it, until a backward Seek. The caller owns
// the returned stream, which in turn owns the reader made here.
PixelDataFragmentInputStream* PixelDataFragmentInputStreamVR::NextFragment() {
    if (itsEndReached)
        return nullptr;
    auto reader = std::make_unique<EndianHandlingReader>(*itsReader->GetSource(), TCEndian::LittleEndian);
    VR header(TCEndian::LittleEndian);
    try {
        if (!header.ReadGroup(*reader) || !header.ReadElement(*reader) || !header.ReadLength32(*reader))
            throw StreamIOException("Error or EOF while reading encapsulation delimiter", TCInvalidDelimiter, 0);
    } catch (const StreamIOException& e) {
        // The failure raised just above passes unchanged. Any other stream error is wrapped, so
        // callers see a single result code for a broken header and still find the cause attached.
        if (e.GetResultCode() == TCInvalidDelimiter && !e.GetException())
            throw;
        StreamIOException failure("Error or EOF while reading encapsulation delimiter", TCInvalidDelimiter, 0);
        failure.SetException(e);
        throw failure;
    }
    unsigned short group = header.GetGroup();
    unsigned short element = header.GetElement();
    if (group == kItemGroup && element == kSequenceDelimiter) {
        // Set before the length check, so even after a delimiter with a bad length no later call
        // reads beyond it.
        itsEndReached = 1;
        if (header.GetLength() != 0)
            throw StreamIOException(
                "Encapsulation end delimiter (fffe, e0dd) has non-zero length (length should be 0)", TCInvalidDelimiter, 0);
        return nullptr;
    }
    if (group == kItemGroup && element == kItem)
        return new PixelDataFragmentInputStream(reader.release(), header.GetLength());
    std::string message =
        group == kItemGroup
            ? "Unexpected attribute - expected encapsulation start-of-fragment delimiter (fffe, e000) but got "
            : "Unexpected attribute - expected encapsulation delimiter (fffe, e000) or (fffe, e0dd) but got ";
    message += TagText(group, element);
    throw StreamIOException(message.c_str(), TCInvalidDelimiter, 0);
}

// Collects the items from the current position on, so fragments already taken through NextFragment
// are not in the result. The caller owns the returned element.
EncapsulatedPixelVR* PixelDataFragmentInputStreamVR::GetVR() {
    auto items = std::make_unique<RWTPtrOrderedVector<PixelDataFragment>>(64);
    std::unique_ptr<PixelDataFragmentInputStream> item;
    try {
        for (unsigned int index = 0;; ++index) {
            item.reset(NextFragment());
            if (!item)
                break;
            unsigned int length = item->GetLength();
            unsigned int got = 0;
            unsigned char* block = PixelDataFragment::ReadBlock(*item, length, *itsMemoryAllocater, got);
            // An empty item passes this check with a null block, as 0 bytes were asked for and 0
            // read. A shorter block is freed here because no fragment has taken it. The index in
            // the message counts from 0 and includes the first item, the basic offset table.
            if (got < length) {
                if (block)
                    itsMemoryAllocater->Free(block);
                std::string message =
                    "EOF encountered while reading data in encapsulation fragment " + std::to_string(index);
                throw StreamIOException(message.c_str(), TCEndOfFile, 0);
            }
            auto fragment = std::make_unique<MemoryBufferedPixelDataFragment>(block, length, *itsMemoryAllocater);
            // Appended before the release, so that a failing append still leaves the fragment with
            // an owner.
            items->append(fragment.get());
            fragment.release();
        }
    } catch (...) {
        // The vector holds plain pointers, so the fragments have to be destroyed explicitly before
        // the error goes on.
        items->clearAndDestroy();
        throw;
    }
    itsEndReached = 1;
    return new EncapsulatedPixelVR(items.release(), GetMemoryAllocater());
}

// An undefined length gives no distance to jump, so the end is found by going from header to
// header.
void PixelDataFragmentInputStreamVR::SkipToEOF() {
    for (;;) {
        std::unique_ptr<PixelDataFragmentInputStream> item(NextFragment());
        if (!item)
            break;
        item->Flush();
    }
}

// Counts raw stream bytes, item headers included. NextFragment works afterwards only if the skip
// ends at an item header or the delimiter.
unsigned int PixelDataFragmentInputStreamVR::Skip(unsigned int count) { return itsReader->Skip(count); }

void PixelDataFragmentInputStreamVR::Seek(unsigned int position) {
    if (!itsReader->CanSeek())
        throw StreamIOException("PixelDataFragmentInputStreamVR does not support Seek(size_t)", TCUnsupportedOperation, 0);
    unsigned int before = itsReader->GetStreamPosition();
    itsReader->Seek(position);
    // Going back may put items ahead again, so the end flag is lifted; a forward move keeps it.
    // The flag changes only after the reader's Seek has succeeded.
    if (itsEndReached && position < before)
        itsEndReached = 0;
}

int PixelDataFragmentInputStreamVR::CanSeek() const { return itsReader->CanSeek(); }

unsigned int PixelDataFragmentInputStreamVR::GetStreamPosition() const { return itsReader->GetStreamPosition(); }
