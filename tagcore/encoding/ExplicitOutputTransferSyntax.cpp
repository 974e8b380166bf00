/*
 * Writes elements in explicit VR form. SaveVR first applies the private element rule and the
 * checks on file meta and pixel data elements, then sends the element down one of three paths:
 * elements still in an input stream are copied block by block, encapsulated pixel data is written
 * as offset table plus fragments, and the others get a composed header followed by items or a
 * value. ComposeHeader lays out each element header, while WriteTagAndLength writes those of items
 * and delimiters, which have no type letters. Elements that are dropped but still sit in an input
 * stream go to a null writer that consumes them.
 */
#include "tagcore/encoding/ExplicitOutputTransferSyntax.h"

#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/ExplicitTransferSyntaxType.h"
#include "tagcore/encoding/PixelDataFragment.h"
#include "tagcore/encoding/PixelDataFragmentInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/foundation/IOBuffer.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/OutputStream.h"

namespace {

constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
constexpr unsigned short kOB = VR::MakeTypeCode('O', 'B');
const char kSaveVR[] = "ExplicitOutputTransferSyntax::SaveVR";
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');

// Binary numbers, whose bytes in little endian are what a UN value of the same element holds.
bool IsBinaryNumber(unsigned short code) {
    for (const char* vr : {"FL", "FD", "SL", "SS", "UL", "US", "AT"})
        if (code == VR::MakeTypeCode(vr[0], vr[1]))
            return true;
    return false;
}

[[noreturn]] void Fail(const std::string& message, TCResultCode code) {
    throw StreamIOException(message.c_str(), code, 0);
}

// Stores the value byte by byte, independent of the byte order of the machine: 0x7FE0 becomes E0
// 7F in little endian and 7F E0 in big endian.
inline void Put16(unsigned char* out, unsigned short value, bool big) {
    out[big ? 0 : 1] = static_cast<unsigned char>(value >> 8);
    out[big ? 1 : 0] = static_cast<unsigned char>(value);
}

// Places the two halves first and lets Put16 order the bytes inside each: 0x00012345 becomes 45 23
// 01 00 in little endian and 00 01 23 45 in big endian.
inline void Put32(unsigned char* out, unsigned int value, bool big) {
    Put16(out + (big ? 0 : 2), static_cast<unsigned short>(value >> 16), big);
    Put16(out + (big ? 2 : 0), static_cast<unsigned short>(value), big);
}

} // namespace

ExplicitOutputTransferSyntax::ExplicitOutputTransferSyntax(OutputStream& stream)
    : OutputTransferSyntax(stream), itsNullOutputTransferSyntax(nullptr) {}

ExplicitOutputTransferSyntax::ExplicitOutputTransferSyntax(OutputStream& stream,
                                                           const InstanceSpecificDataDictionary& dictionary)
    : OutputTransferSyntax(stream, dictionary), itsNullOutputTransferSyntax(nullptr) {}

ExplicitOutputTransferSyntax::~ExplicitOutputTransferSyntax() { delete itsNullOutputTransferSyntax; }

OutputTransferSyntax& ExplicitOutputTransferSyntax::GetNullOutputTransferSyntax() {
    return NullWriter(itsNullOutputTransferSyntax);
}

int ExplicitOutputTransferSyntax::AcceptsEncapsulatedPixelData() {
    // A writer over the null stream produces no output that could be malformed, so it takes
    // encapsulated data whatever its syntax is. This lets it consume pixel data that the real
    // writer drops.
    if (&GetStream() == &itsNullOutputStream)
        return 1;
    return GetTransferSyntaxType().IsEncapsulated() && GetEndianHandlingWriter().GetEndian() == TCEndian::LittleEndian;
}

void ExplicitOutputTransferSyntax::SaveDICOMObject(DICOMObject& object) { SaveObjectElements(object, ExplicitGroups0To2); }

void ExplicitOutputTransferSyntax::SaveVR(VR* element) {
    // Ownership is taken before anything is written, so the element is deleted even when SaveVR
    // throws. Null is accepted and writes nothing.
    std::unique_ptr<VR> owned(element);
    if (owned)
        SaveVR(*owned);
}

// Returns the number of bytes filled, so the buffer needs room for 12. The type letters go out in
// reading order in both byte orders. The short form keeps only the low 16 bits of the length, so
// the caller must have checked that it fits.
unsigned int ExplicitOutputTransferSyntax::ComposeHeader(unsigned char* out, unsigned short group,
                                                         unsigned short element, unsigned short code, bool longForm,
                                                         unsigned int length) {
    bool big = GetEndianHandlingWriter().GetEndian() == TCEndian::BigEndian;
    Put16(out, group, big);
    Put16(out + 2, element, big);
    out[4] = static_cast<unsigned char>(code >> 8);
    out[5] = static_cast<unsigned char>(code);
    if (longForm) {
        out[6] = out[7] = 0;
        Put32(out + 8, length, big);
        return 12;
    }
    Put16(out + 6, static_cast<unsigned short>(length), big);
    return 8;
}

void ExplicitOutputTransferSyntax::SaveVR(VR& element) {
    unsigned short number;
    if (!PassesPrivateElementRule(element, number)) {
        // The content of a dropped stream-buffered element still lies ahead in the input. Saving
        // it to the null writer reads past it; otherwise the next element would be read from the
        // middle of this value.
        if (element.IsStreamBuffered())
            GetNullOutputTransferSyntax().SaveVR(element);
        return;
    }
    RefuseFileMetaElement(element, kSaveVR);
    if (!AcceptsEncapsulatedPixelData())
        RefuseEncapsulatedPixelData(element, kSaveVR);
    else if (&GetStream() != &itsNullOutputStream)
        // A compressed syntax: the data set's own pixel data must be encapsulated.
        RefuseNativePixelData(element, kSaveVR);
    if (element.IsStreamBuffered()) {
        SaveStreamBufferedVR(element);
        return;
    }
    if (EncapsulatedPixelVR* encapsulated = element.GetAsEncapsulatedPixelVR()) {
        SaveEncapsulatedPixelVR(*encapsulated);
        return;
    }

    unsigned short code = element.GetTypeCode();
    SequenceVR* sequence = element.GetAsSequenceVR();
    unsigned int length = element.GetLength();
    // Values must have an even length in the file, so an odd one is announced with its pad byte: 5
    // bytes are written as length 6.
    unsigned int odd = length & 1u;
    bool longForm = ExplicitTransferSyntaxType::HasLongLengthForm(code) != 0;
    unsigned int written;
    if (longForm) {
        // Items are written one after the other without their total size being known beforehand,
        // so the sequence gets the undefined length and is closed by a delimiter.
        written = sequence ? VR::UndefinedLength : length + odd;
    } else {
        written = length + odd;
        // The limit is even, so a length of 65533 still fits once padded to 65534, while 65535
        // would need 65536 and does not. A US value of 70000 bytes goes out as UN with a 32-bit
        // length. In big endian this is refused, because UN content has to be little endian.
        if (length > MaximumShortFormLength && IsBinaryNumber(code) &&
            GetEndianHandlingWriter().GetEndian() == TCEndian::LittleEndian) {
            // Too long for a 16-bit length: written as UN, whose length has 32 bits, with the same bytes; a
            // reader that knows the element types it back.
            code = kUN;
            longForm = true;
        } else if (length > MaximumShortFormLength) {
            std::string message = std::string(kSaveVR) + ": Length (" + std::to_string(static_cast<unsigned long long>(length) + odd) +
                                  ") > " + std::to_string(MaximumShortFormLength) +
                                  " for VR with 16 bit length; Tag = (" +
                                  MAttributeTag(element.GetGroup(), element.GetElement()).AsNumericString().data() + ")";
            Fail(message, TCInvalidElementHeader);
        }
    }

    unsigned char small[12 + 256 + 1];
    unsigned int header = ComposeHeader(small, element.GetGroup(), number, code, longForm, written);
    if (sequence) {
        GetStream().Write(small, header);
        if (longForm)
            element.SetTypeCode(kSQ);
        if (element.GetGroup() == 0x7FE0 && element.GetElement() == 0x0010)
            SaveFragmentSequence(*sequence, kSaveVR);
        else
            SaveSequenceItems(*sequence);
        return;
    }
    WriteHeaderAndValue(small, header, element, kSaveVR);
}

// The base class finds out which kind of stream-buffered element this is and calls the matching
// one of the three member functions handed over here.
void ExplicitOutputTransferSyntax::SaveStreamBufferedVR(VR& element) {
    SaveStreamBuffered(*this, element, "ExplicitOutputTransferSyntax::SaveStreamBufferedVR",
                       &ExplicitOutputTransferSyntax::SaveDICOMDataObjectInputStreamVR,
                       &ExplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR,
                       &ExplicitOutputTransferSyntax::SavePixelInputStreamVR);
}

void ExplicitOutputTransferSyntax::SaveDICOMDataObjectInputStreamVR(DICOMDataObjectInputStreamVR& element) {
    unsigned char header[12];
    // ComposeHeader fills the buffer while the arguments are evaluated, so the bytes are in place
    // before Write runs, and its return value is the number of bytes to write.
    GetStream().Write(header, ComposeHeader(header, element.GetGroup(), element.GetElement(), element.GetTypeCode(),
                                            true, CopiedLengthOf(element)));
    CopySequenceItems(element);
}

void ExplicitOutputTransferSyntax::SavePixelInputStreamVR(PixelInputStreamVR& element) {
    unsigned char header[12];
    GetStream().Write(header, ComposeHeader(header, element.GetGroup(), element.GetElement(), element.GetTypeCode(),
                                            true, element.GetLength()));
    CopyPixelValue(element, "ExplicitOutputTransferSyntax::SavePixelInputStreamVR");
}

void ExplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR(PixelDataFragmentInputStreamVR& element) {
    // Checked before the header goes out, so a refused element leaves no partial output behind.
    if (element.GetTypeCode() != kOB)
        Fail("ExplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR: Encapsulated pixel format with type "
             "code != OB",
             TCInvalidElementHeader);
    unsigned char header[12];
    GetStream().Write(header, ComposeHeader(header, 0x7FE0, 0x0010, kOB, true, VR::UndefinedLength));
    for (;;) {
        // The offset table is simply the first item here and is copied like the rest. Its offsets
        // stay right because each item keeps its length.
        std::unique_ptr<PixelDataFragmentInputStream> fragment(element.NextFragment());
        if (!fragment)
            break;
        SavePixelDataFragmentInputStream(*fragment);
    }
    WriteTagAndLength(0xFFFE, 0xE0DD, 0);
}

void ExplicitOutputTransferSyntax::SavePixelDataFragmentInputStream(PixelDataFragmentInputStream& fragment) {
    // The item header promises this length before any data has been read. Input that ends early is
    // therefore an error: the bytes after it would otherwise be taken for fragment data.
    unsigned int remaining = fragment.GetLength();
    WriteTagAndLength(0xFFFE, 0xE000, remaining);
    unsigned int block = GetMaximumOutputBlockSize();
    // Without a usable block size from the stream, 65536 bytes are used. A fragment of 150000
    // bytes is then copied in blocks of 65536, 65536 and 18928, so memory use does not grow with
    // the fragment.
    if (block == 0xFFFFFFFFu || block == 0)
        block = 65536;
    while (remaining > 0) {
        unsigned int want = remaining < block ? remaining : block;
        std::unique_ptr<IOBuffer> buffer(new IOBuffer(want + (want & 1u)));
        unsigned int got = 0;
        // One Read may deliver fewer bytes than asked for, so the block is filled in a loop; only
        // a read of 0 bytes counts as the end of the input.
        while (got < want) {
            unsigned int n = fragment.Read(buffer->GetCopyInPointer(), want - got);
            if (n == 0)
                break;
            buffer->SetBytesCopiedIn(n);
            got += n;
        }
        if (got < want)
            Fail("ExplicitOutputTransferSyntax::SavePixelDataFragmentInputStream: EOF before end of input stream (" +
                     std::to_string(remaining - got) + " bytes remaining)",
                 TCEndOfFile);
        remaining -= got;
        // The stream takes over the buffer, hence the release and a new buffer for each block.
        GetStream().Write(buffer.release());
    }
}


void ExplicitOutputTransferSyntax::SaveEncapsulatedPixelVR(EncapsulatedPixelVR& element) {
    EndianHandlingWriter& writer = GetEndianHandlingWriter();
    unsigned char header[12];
    GetStream().Write(header, ComposeHeader(header, element.GetGroup(), element.GetElement(), element.GetTypeCode(),
                                            true, VR::UndefinedLength));
    int frames = element.GetFrameCount();
    if (frames > 1) {
        // A table read from a file or a peer that does not fit the fragments cannot be rewritten: the
        // element goes out with an empty table (frames unknown) and every fragment as it is.
        try {
            // Computing the indices now brings out a misfit before the table item's header is
            // written, while an empty table can still be chosen. The result is not needed here.
            element.GetFrameStartIndices();
        } catch (const EncapsulatedPixelVR::EncapsulationException&) {
            frames = -1;
        }
    }
    // The announced length must match the data that follows: 3 frames give 12 bytes, one 32-bit
    // offset each. An unknown count (-1) gives an item of length 0 and no table data.
    WriteTagAndLength(0xFFFE, 0xE000, frames == -1 ? 0u : 4u * static_cast<unsigned int>(frames));
    if (frames != -1)
        element.WriteBasicItemOffsetTableData(writer);
    // The count leaves out the offset table, while GetFragment numbers the items with the table as
    // 0, so the loop runs from 1 up to and including the count.
    int fragments = element.GetFragmentCount();
    for (int i = 1; i <= fragments; ++i) {
        PixelDataFragment* fragment = element.GetFragment(i);
        WriteTagAndLength(0xFFFE, 0xE000, fragment->GetLength());
        fragment->WriteData(writer);
    }
    WriteTagAndLength(0xFFFE, 0xE0DD, 0);
}
