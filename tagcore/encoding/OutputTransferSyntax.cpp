/*
 * Holds the writing steps that the concrete syntaxes share: tags, values with padding and byte
 * order, sequences, streamed pixel data, and the checks that refuse elements. SaveObjectElements
 * walks an object and hands each element to SaveVR; the concrete writer contributes its byte
 * order, its syntax type and Clone. Items of a sequence go through a fresh clone on the same
 * stream, so each item keeps its own record of private creators written. That record depends on
 * order: a creator element must be written before the data elements that rely on it.
 */
#include "tagcore/encoding/OutputTransferSyntax.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/ByteReversal.h"
#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/OutputStream.h"


namespace {

constexpr unsigned short kOB = VR::MakeTypeCode('O', 'B');
constexpr unsigned short kOF = VR::MakeTypeCode('O', 'F');
constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');
constexpr unsigned short kUI = VR::MakeTypeCode('U', 'I');
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
// Block size for copying when the stream names no usable one.
constexpr unsigned int kDefaultBlock = 65536;

// Writes byte by byte, so the result does not depend on the host: 0x7FE0 becomes E0 7F in little
// endian and 7F E0 in big endian.
inline void Put16(unsigned char* out, unsigned short value, bool big) {
    if (big) {
        out[0] = static_cast<unsigned char>(value >> 8);
        out[1] = static_cast<unsigned char>(value);
    } else {
        out[0] = static_cast<unsigned char>(value);
        out[1] = static_cast<unsigned char>(value >> 8);
    }
}

// The order of the halves matters as well as the order within them: 0x00000102 becomes 02 01 00 00
// in little endian and 00 00 01 02 in big endian.
inline void Put32(unsigned char* out, unsigned int value, bool big) {
    if (big) {
        Put16(out, static_cast<unsigned short>(value >> 16), true);
        Put16(out + 2, static_cast<unsigned short>(value), true);
    } else {
        Put16(out, static_cast<unsigned short>(value), false);
        Put16(out + 2, static_cast<unsigned short>(value >> 16), false);
    }
}

// Being noreturn, it lets WritePadByte leave its pad byte unset on the branch that throws.
[[noreturn]] void Throw(const std::string& message, TCResultCode code) {
    throw StreamIOException(message.c_str(), code, 0);
}

} // namespace

OutputTransferSyntax::OutputTransferSyntax(OutputStream& stream)
    : itsPrivateCreatorsWritten(&HashAllocation, 16), itsStream(stream) {}

OutputTransferSyntax::OutputTransferSyntax(OutputStream& stream, const InstanceSpecificDataDictionary& dictionary)
    : TransferSyntax(dictionary), itsPrivateCreatorsWritten(&HashAllocation, 16), itsStream(stream) {}

// The set owns the copies made by SetPrivateAllocationWritten, so they are deleted along with it.
OutputTransferSyntax::~OutputTransferSyntax() { itsPrivateCreatorsWritten.clearAndDestroy(); }

// Null tells the caller that this writer takes no separate fragments; the encapsulated writers
// return themselves.
EncapsulationFragmentWriter* OutputTransferSyntax::GetEncapsulationFragmentWriter() { return nullptr; }

unsigned int OutputTransferSyntax::GetMaximumOutputBlockSize() const { return itsStream.GetMaximumOutputBlockSize(); }

// Stores a heap copy, so the caller may pass a local object; the early return prevents a second
// copy for the same allocation.
void OutputTransferSyntax::SetPrivateAllocationWritten(const PrivateAllocation& allocation) {
    if (itsPrivateCreatorsWritten.contains(&allocation))
        return;
    itsPrivateCreatorsWritten.insert(new PrivateAllocation(allocation));
}

int OutputTransferSyntax::IsPrivateAllocationWritten(const PrivateAllocation& allocation) const {
    return itsPrivateCreatorsWritten.contains(&allocation) ? 1 : 0;
}

// Returns 1 if the element is to be written and 0 if it is to be left out. elementNumber receives
// the number to write it under, which differs from the element's own only when a creator is given
// another place.
int OutputTransferSyntax::PassesPrivateElementRule(VR& element, unsigned short& elementNumber) {
    unsigned short group = element.GetGroup();
    elementNumber = element.GetElement();
    // Private groups are odd: 0x0009 goes on to the checks, 0x0010 passes here. On the null stream
    // everything passes and no creator is recorded.
    if ((group & 1) == 0 || &itsStream == &itsNullOutputStream)
        return 1;
    // Tested before the source check, so these groups are dropped even when they were read from a
    // source.
    if (group == 0x0001 || group == 0x0003 || group == 0x0005 || group == 0x0007 || group == 0xFFFF)
        return 0;
    InstanceSpecificDataDictionary& dictionary = GetDataDictionary();
    if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(element)) {
        // The length is passed because the value need not end in a null; stripping both ends keeps
        // padding blanks from making the same creator look different.
        RWCString creator(reinterpret_cast<const char*>(element.GetData()), element.GetLength());
        creator = creator.strip(RWCString::both);
        PrivateAllocation allocation(creator, group);
        if (element.IsReadFromSource()) {
            // Written back as it came, with its own number. When its block is the creator's here, the
            // system's own elements of that creator are written after it.
            if (!IsPrivateAllocationWritten(allocation) &&
                dictionary.RegisterPrivateCreator(creator, MAttributeTag(group, element.GetElement())))
                SetPrivateAllocationWritten(allocation);
            return 1;
        }
        // A creator is written once per group; a repeated one is left out.
        if (IsPrivateAllocationWritten(allocation))
            return 0;
        MAttributeTag tag(group, element.GetElement());
        // The dictionary settles the creator's place and the number is read back from tag; without
        // an allocation the creator is dropped.
        if (!dictionary.GetPrivateAllocation(creator, tag))
            return 0;
        elementNumber = tag.GetElement();
        SetPrivateAllocationWritten(allocation);
        return 1;
    }
    // A private data element read from a source is written whatever its creator, also without one.
    if (element.IsReadFromSource())
        return 1;
    // Data elements made by the system itself pass only after their creator has been recorded as
    // written, so none ends up in a block without a creator.
    const PrivateAllocation* allocation = dictionary.FindPrivateAllocation(element);
    return allocation && IsPrivateAllocationWritten(*allocation) ? 1 : 0;
}

void OutputTransferSyntax::SaveObjectElements(DICOMObject& object, GroupLengthEncodingType encoding) {
    object.Lock();
    // Releases the lock on every way out, also when SaveVR throws. It is declared before the
    // iterator and so destroyed after it, which keeps the object locked for the iterator's whole
    // life.
    struct Unlock {
        DICOMObject& object;
        ~Unlock() { object.Unlock(); }
    } unlock{object};
    DICOMObjectIterator iterator(object, encoding);
    InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    for (VR* element = iterator.First(); element; element = iterator.Next()) {
        // An element without a type gets one from the object's own dictionary, not the writer's,
        // before SaveVR sees it.
        if (element->GetTypeCode() == 0)
            dictionary.TypeVR(*element);
        SaveVR(*element);
    }
}

void OutputTransferSyntax::WriteTag(unsigned short group, unsigned short element) {
    bool big = GetEndianHandlingWriter().GetEndian() == TCEndian::BigEndian;
    unsigned char bytes[4];
    Put16(bytes, group, big);
    Put16(bytes + 2, element, big);
    itsStream.Write(bytes, 4);
}

void OutputTransferSyntax::WriteTagAndLength(unsigned short group, unsigned short element, unsigned int length) {
    unsigned char bytes[8];
    // The buffer is filled while the arguments are evaluated, so Write gets all 8 bytes in one
    // call.
    itsStream.Write(bytes, ComposeTagAndLength(bytes, group, element, length));
}

// Only fills out, which needs room for 8 bytes, and returns that count. An item of length 6 in
// little endian gives FE FF 00 E0 06 00 00 00.
unsigned int OutputTransferSyntax::ComposeTagAndLength(unsigned char* out, unsigned short group,
                                                       unsigned short element, unsigned int length) {
    bool big = GetEndianHandlingWriter().GetEndian() == TCEndian::BigEndian;
    Put16(out, group, big);
    Put16(out + 2, element, big);
    Put32(out + 4, length, big);
    return 8;
}

// Clones onto the null stream at the first call and returns the same writer afterwards. The holder
// of cache owns the clone.
OutputTransferSyntax& OutputTransferSyntax::NullWriter(OutputTransferSyntax*& cache) {
    if (!cache)
        cache = Clone(itsNullOutputStream);
    return *cache;
}

// Expects the finished header at the start of buffer and room for 256 more bytes after it. That is
// enough with padding too, since the longest odd value taken here has 255 bytes.
void OutputTransferSyntax::WriteHeaderAndValue(unsigned char* buffer, unsigned int header, VR& element,
                                               const char* who) {
    unsigned int length = element.GetLength();
    unsigned int odd = length & 1u;
    unsigned short code = element.GetTypeCode();
    // A short value already in the right byte order joins its header in one write: an 8-byte
    // header and 5 value bytes go out as 14 bytes with the pad. Odd OF and OW values take the
    // longer way, where WritePadByte refuses them.
    if (length <= 256 && element.GetData() && element.GetEndian() == GetEndianHandlingWriter().GetEndian() &&
        !(odd && (code == kOF || code == kOW))) {
        std::memcpy(buffer + header, element.GetData(), length);
        unsigned int total = header + length;
        // Padded as WritePadByte pads: 0 for OB, UI, UN, a blank otherwise.
        if (odd)
            buffer[total++] = (code == kOB || code == kUI || code == kUN) ? 0x00 : 0x20;
        itsStream.Write(buffer, total);
        return;
    }
    itsStream.Write(buffer, header);
    if (length == 0)
        return;
    WriteValue(element);
    if (odd)
        WritePadByte(element, who);
}

// Writes the value alone; padding is left to the caller.
void OutputTransferSyntax::WriteValue(const VR& element) {
    unsigned int length = element.GetLength();
    const unsigned char* data = element.GetData();
    // Checked first, so that an empty element without data is accepted and not reported as an
    // error below.
    if (length == 0)
        return;
    if (length == VR::UndefinedLength || !data)
        Throw("OutputTransferSyntax::WriteValue: no value of defined length to write", TCInternalError);
    unsigned int width = VR::GetDataPrimitiveSize(element.GetTypeCode());
    VR& mutableElement = const_cast<VR&>(element);
    if (width == 1 || mutableElement.GetEndian() == GetEndianHandlingWriter().GetEndian()) {
        itsStream.Write(data, length);
        return;
    }
    // For 10 bytes of 4-byte numbers, whole is 8: two numbers are reversed and 2 bytes remain.
    const unsigned int whole = length - length % width;
    EndianHandlingWriter::WriteReversed(itsStream, data, whole / width, width);
    // A value that is not a whole number of numbers keeps its last bytes as they are.
    if (whole < length)
        itsStream.Write(data + whole, length - whole);
}

void OutputTransferSyntax::WritePadByte(const VR& element, const char* who) {
    unsigned short code = element.GetTypeCode();
    unsigned char pad;
    if (code == kOB || code == kUI || code == kUN)
        pad = 0x00;
    else if (code == kOF || code == kOW)
        Throw(std::string(who) + ": Odd length for VR of type OF or OW", TCInvalidElementHeader);
    else
        pad = element.GetLength() <= 10240 ? 0x20 : 0x00;
    itsStream.Write(&pad, 1);
}

// Writes items and sequence with undefined lengths closed by delimiters, so no length has to be
// known in advance. The caller writes the sequence's own header first. A null item becomes an
// empty item, and a missing array leaves just the closing delimiter.
void OutputTransferSyntax::SaveSequenceItems(SequenceVR& sequence) {
    if (const RWTPtrOrderedVector<DICOMDataObject>* items = sequence.GetSequenceArray()) {
        for (size_t i = 0; i < items->entries(); ++i) {
            DICOMDataObject* item = (*items)[i];
            WriteTagAndLength(0xFFFE, 0xE000, VR::UndefinedLength);
            if (item) {
                std::unique_ptr<OutputTransferSyntax> clone = ItemWriter();
                clone->SaveDICOMObject(*item);
            }
            WriteTagAndLength(0xFFFE, 0xE00D, 0);
        }
    }
    WriteTagAndLength(0xFFFE, 0xE0DD, 0);
}

void OutputTransferSyntax::SaveFragmentSequence(SequenceVR& sequence, const char* who) {
    const RWTPtrOrderedVector<DICOMDataObject>* items = sequence.GetSequenceArray();
    // Without fragments one empty item is still written, so the value has an item before its
    // delimiter.
    if (!items || items->entries() == 0) {
        WriteTagAndLength(0xFFFE, 0xE000, 0);
    } else {
        for (size_t i = 0; i < items->entries(); ++i) {
            DICOMDataObject* item = (*items)[i];
            // Each data object carries its fragment as an element under the item tag itself; one
            // without it stops the writing after the earlier fragments have gone out.
            VR* fragment = item ? item->GetVR(0xFFFE, 0xE000) : nullptr;
            if (!fragment)
                Throw(std::string(who) +
                          ": EOF without finding a sequence item (fragment) while encoding encapsulated pixel data",
                      TCInvalidElementHeader);
            unsigned int length = fragment->GetLength();
            // The header states the padded length, 6 for a 5-byte fragment, and must agree with
            // the zero written after the value.
            WriteTagAndLength(0xFFFE, 0xE000, length + (length & 1u));
            WriteValue(*fragment);
            if (length & 1u) {
                unsigned char zero = 0;
                itsStream.Write(&zero, 1);
            }
        }
    }
    WriteTagAndLength(0xFFFE, 0xE0DD, 0);
}

// The source's lengths are kept only if both syntaxes agree on explicit or implicit VR and on byte
// order, because element headers can differ in size between explicit and implicit. The comparisons
// with 0 make any two nonzero answers count as equal.
int OutputTransferSyntax::KeepsLengthsOf(const DICOMDataObjectInputStreamVR& sequence) const {
    const TransferSyntaxType& content = sequence.GetContentTransferSyntaxType();
    const TransferSyntaxType& own = GetTransferSyntaxType();
    return (content.IsExplicit() != 0) == (own.IsExplicit() != 0) && content.GetEndian() == own.GetEndian() ? 1 : 0;
}

// Gives the length for the sequence header. It rests on the same test as CopySequenceItems, so
// header and delimiters match.
unsigned int OutputTransferSyntax::CopiedLengthOf(const DICOMDataObjectInputStreamVR& sequence) const {
    return KeepsLengthsOf(sequence) ? sequence.GetLength() : VR::UndefinedLength;
}

// Copies item by item from the source without building the whole sequence in memory.
void OutputTransferSyntax::CopySequenceItems(DICOMDataObjectInputStreamVR& sequence) {
    const bool keep = KeepsLengthsOf(sequence) != 0;
    for (;;) {
        std::unique_ptr<VRInputStreamVR> item(sequence.NextDICOMDataObject());
        if (!item)
            break;
        WriteTagAndLength(0xFFFE, 0xE000, keep ? item->GetLength() : VR::UndefinedLength);
        std::unique_ptr<OutputTransferSyntax> clone = ItemWriter();
        while (VR* element = item->NextVR())
            clone->SaveVR(element);
        // A delimiter belongs only to an undefined length: an item kept at 120 bytes gets none,
        // while the same item written with undefined length needs one.
        if (!keep || item->IsUndefinedLength())
            WriteTagAndLength(0xFFFE, 0xE00D, 0);
    }
    if (!keep || sequence.IsUndefinedLength())
        WriteTagAndLength(0xFFFE, 0xE0DD, 0);
}

// Copies exactly the stated length in blocks and throws if the source ends early; blocks already
// written stay in the output. With a block of 65536, a value of 150000 bytes goes out as 65536,
// 65536 and 18928 when no bytes are reversed.
void OutputTransferSyntax::CopyPixelValue(PixelInputStreamVR& pixels, const char* who) {
    EndianHandlingWriter& writer = GetEndianHandlingWriter();
    unsigned int block = GetMaximumOutputBlockSize();
    // Both values mean that the stream gives no usable limit.
    if (block == 0xFFFFFFFFu || block == 0)
        block = kDefaultBlock;
    unsigned int remaining = pixels.GetLength();
    auto missing = [&](unsigned int left) {
        Throw(std::string(who) + ": EOF before end of input stream (" + std::to_string(left) + " bytes remaining)",
              TCEndOfFile);
    };
    unsigned short code = pixels.GetTypeCode();
    // OB data is bytes and needs no reversal, so it is copied as it is whatever the byte order.
    if (code != kOB && pixels.GetEndian() != writer.GetEndian()) {
        unsigned int width = VR::GetDataPrimitiveSize(code);
        if (width == 1)
            Throw(std::string(who) + ": Unrecognized VR type code", TCEndOfFile);
        // Whole numbers per block, reversed in place: the same bytes as writing each number, in few writes.
        block -= block % 8;
        std::vector<unsigned char> buffer(block < remaining ? block : remaining);
        while (remaining > 0) {
            unsigned int want = remaining < block ? remaining : block;
            unsigned int got = 0;
            // Read may return less than asked, so the block is filled before reversing; otherwise
            // a number split between two reads would be reversed in pieces.
            while (got < want) {
                unsigned int n = pixels.Read(buffer.data() + got, want - got);
                if (n == 0)
                    break;
                got += n;
            }
            if (got < want)
                missing(remaining - got);
            // Only the last block can end in part of a number, and those bytes are left in their
            // order.
            unsigned int whole = got - got % width;
            ReverseNumbers(buffer.data(), whole / width, width);
            itsStream.Write(buffer.data(), got);
            remaining -= got;
        }
        return;
    }
    while (remaining > 0) {
        unsigned int want = remaining < block ? remaining : block;
        // The capacity is rounded up to an even number, but only the bytes read are marked as
        // copied in.
        std::unique_ptr<IOBuffer> buffer(new IOBuffer(want + (want & 1u)));
        unsigned int got = 0;
        while (got < want) {
            unsigned int n = pixels.Read(buffer->GetCopyInPointer(), want - got);
            if (n == 0)
                break;
            // Reported after each read, before the buffer is asked again where the next bytes go.
            buffer->SetBytesCopiedIn(n);
            got += n;
        }
        if (got < want)
            missing(remaining - got);
        remaining -= got;
        // The buffer is given up to the stream here; until then the unique_ptr frees it if a read
        // throws.
        itsStream.Write(buffer.release());
    }
}

// Clone keeps the concrete syntax and the target stream. The mark on the new writer lifts the
// checks that apply only to the outermost data set.
std::unique_ptr<OutputTransferSyntax> OutputTransferSyntax::ItemWriter() {
    std::unique_ptr<OutputTransferSyntax> writer(Clone(itsStream));
    writer->itsWritesItem = 1;
    return writer;
}

// Recognises encapsulated data by the element's kind, or for (7FE0,0010) by its being a sequence
// or having undefined length. Undefined length on another tag does not count.
bool OutputTransferSyntax::HoldsEncapsulatedPixelData(VR& element) {
    return element.GetAsEncapsulatedPixelVR() || element.GetAsPixelDataFragmentInputStreamVR() ||
           (element.GetGroup() == 0x7FE0 && element.GetElement() == 0x0010 &&
            (element.GetAsSequenceVR() || element.GetLength() == VR::UndefinedLength));
}

// Applies inside items too, unlike RefuseNativePixelData.
void OutputTransferSyntax::RefuseEncapsulatedPixelData(VR& element, const char* who) {
    if (HoldsEncapsulatedPixelData(element))
        Throw(std::string(who) + ": encapsulated pixel data cannot be written with transfer syntax " +
                  GetTransferSyntaxType().GetUID().data(),
              TCEncapsulatedOverNative);
}

void OutputTransferSyntax::RefuseFileMetaElement(VR& element, const char* who) {
    // Group 0002 is refused only at the top level and only when the stream takes a file's data
    // set; elsewhere it passes.
    if (element.GetGroup() == 0x0002 && !itsWritesItem && itsStream.TakesFileDataSet()) {
        char tag[16];
        // The text takes 11 characters and its ending null, which fits in 16.
        std::snprintf(tag, sizeof tag, "(0002,%04X)", static_cast<unsigned>(element.GetElement()));
        Throw(std::string(who) + ": " + tag +
                  " is file meta information, which the file's header holds: a data set written into a file "
                  "holds no element of group 0002",
              TCInvalidEncoding);
    }
}

void OutputTransferSyntax::RefuseNativePixelData(VR& element, const char* who) {
    // Pixel data within a sequence item may stay native, so only the outermost data set is
    // checked.
    if (!itsWritesItem && element.GetGroup() == 0x7FE0 && element.GetElement() == 0x0010 &&
        !HoldsEncapsulatedPixelData(element))
        Throw(std::string(who) + ": native pixel data cannot be written with transfer syntax " +
                  GetTransferSyntaxType().GetUID().data() + ", whose pixel data is encapsulated",
              TCNativeOverEncapsulated);
}
