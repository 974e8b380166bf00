#pragma once

#include <memory>

#include "platform/rw/RWTPtrHashSet.h"
#include "tagcore/datamodel/GroupLengthEncodingType.h"
#include "tagcore/dictionary/PrivateAllocation.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMObjectOutputStream.h"
#include "tagcore/encoding/TransferSyntax.h"
#include "tagcore/encoding/VROutputStream.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/NullOutputStream.h"

class DICOMDataObjectInputStreamVR;
class EncapsulationFragmentWriter;
class EndianHandlingWriter;
class OutputStream;
class PixelDataFragmentInputStreamVR;
class PixelInputStreamVR;
class SequenceVR;
class VR;

// The base of the element writers: the target stream and the private creators this writer has written.
// Private data elements are written only behind their creator element written by the same writer (each
// sequence item is written by a fresh clone), and groups 0001, 0003, 0005, 0007 and FFFF never.
class TAGCORE_API OutputTransferSyntax : public TransferSyntax, public DICOMObjectOutputStream, public VROutputStream {
public:
    explicit OutputTransferSyntax(OutputStream& stream);
    OutputTransferSyntax(OutputStream& stream, const InstanceSpecificDataDictionary& dictionary);
    ~OutputTransferSyntax() override;

    // The writer of encapsulated pixel data fragment by fragment, or null.
    virtual EncapsulationFragmentWriter* GetEncapsulationFragmentWriter();

    // The process-wide stream that discards what is written: the target of the writers that consume
    // elements which are not written.
    static NullOutputStream itsNullOutputStream;

    // Whether the element holds encapsulated pixel data: fragments in memory or still in the input stream,
    // or Pixel Data (7FE0,0010) held as a sequence of fragment items or of undefined length.
    static bool HoldsEncapsulatedPixelData(VR& element);

protected:
    virtual EndianHandlingWriter& GetEndianHandlingWriter() = 0;
    // A new writer of the same class over the stream, with a new default dictionary; the caller owns it.
    virtual OutputTransferSyntax* Clone(OutputStream& stream) = 0;
    virtual unsigned int GetMaximumOutputBlockSize() const;

    OutputStream& GetStream() { return itsStream; }
    void SetMaximumOutputBlockSize(unsigned int) {}
    RWTPtrHashSet<PrivateAllocation>& GetPrivateCreatorAllocationsWritten() { return itsPrivateCreatorsWritten; }
    void SetPrivateAllocationWritten(const PrivateAllocation& allocation);
    int IsPrivateAllocationWritten(const PrivateAllocation& allocation) const;

    // ---- shared by the explicit and implicit writers ----

    // The private-element rule: 1 when the element is to be written, with the element number to write
    // (a private creator element may move to the block this writer's dictionary gives it). Groups 0001,
    // 0003, 0005, 0007 and FFFF are never written; any other element read from a source always is, with
    // its own tag; the system's own private elements need their creator written first.
    int PassesPrivateElementRule(VR& element, unsigned short& elementNumber);
    // The object's elements in tag order with group lengths for groups 0000 to 0002, each typed with the
    // object's dictionary when untyped, written by SaveVR.
    void SaveObjectElements(DICOMObject& object, GroupLengthEncodingType encoding);
    // Item headers, each item through a clone of this writer, item and sequence delimiters.
    void SaveSequenceItems(SequenceVR& sequence);
    // Whether a sequence still in the input stream keeps its lengths as read when this writer copies it:
    // only when its content is read in this writer's element encoding (explicit or implicit VR, byte order).
    // Content that is encoded anew changes its size, so its sequence and items are written with undefined
    // lengths and delimiters.
    int KeepsLengthsOf(const DICOMDataObjectInputStreamVR& sequence) const;
    // The sequence's length as this writer copies it.
    unsigned int CopiedLengthOf(const DICOMDataObjectInputStreamVR& sequence) const;
    // The items of a sequence still in the input stream, copied with their lengths as read when the
    // sequence keeps them, else with undefined lengths.
    void CopySequenceItems(DICOMDataObjectInputStreamVR& sequence);
    // The value of native pixel data still in the input stream, converted to this writer's byte order when
    // its numbers need it; who prefixes the messages.
    void CopyPixelValue(PixelInputStreamVR& pixels, const char* who);
    // One element or item header field set, in this writer's byte order, in one write.
    void WriteTag(unsigned short group, unsigned short element);
    void WriteTagAndLength(unsigned short group, unsigned short element, unsigned int length);
    // The value bytes, their numbers reversed (by the type code's number size) when the element's byte order
    // is not this writer's; in chunks, never number by number.
    void WriteValue(const VR& element);
    // The pad byte after an odd value: 0 for OB, UI, UN; OF and OW refuse; others a blank up to 10240 bytes.
    void WritePadByte(const VR& element, const char* who);
    // The value of a SequenceVR for pixel data held as fragment items.
    void SaveFragmentSequence(SequenceVR& sequence, const char* who);
    // Refuses encapsulated pixel data (in memory, still in the input stream, or held as a sequence of
    // fragments) before any of its bytes is written. Used by writers that cannot encode it.
    void RefuseEncapsulatedPixelData(VR& element, const char* who);
    // Refuses native Pixel Data of the data set itself (not of an item, such as an icon's) before any of its
    // bytes is written. Used by the writers of the compressed syntaxes, whose pixel data is encapsulated.
    void RefuseNativePixelData(VR& element, const char* who);
    // Refuses an element of group 0002 in the data set of a Part 10 file (TCInvalidEncoding): the file meta
    // information is the file's header, written once before the data set.
    void RefuseFileMetaElement(VR& element, const char* who);

    // ---- internal to the library ----

    // The writer of the same class over the process-wide null stream, made on first use into cache (which
    // the writer owns): it consumes the elements still in the input stream that are not written.
    TAGCORE_LOCAL OutputTransferSyntax& NullWriter(OutputTransferSyntax*& cache);
    // Group, element and 32-bit length in this writer's byte order at out; 8 (the bytes composed).
    TAGCORE_LOCAL unsigned int ComposeTagAndLength(unsigned char* out, unsigned short group, unsigned short element,
                                                   unsigned int length);
    // An element held in memory after its header, which stands in the first header bytes of buffer (room
    // for 257 more): a value of at most 256 bytes already in this writer's byte order goes out with the
    // header and its pad byte in one write; any other value follows the header through WriteValue and
    // WritePadByte (who prefixes their messages).
    TAGCORE_LOCAL void WriteHeaderAndValue(unsigned char* buffer, unsigned int header, VR& element, const char* who);
    // An element still in the input stream, saved by the writer's own member for its kind: a sequence,
    // encapsulated pixel data as fragments, or native pixel data. A lone item fails as reading it into an
    // object does; an element held in memory or of another kind fails (who names the writer's member).
    template <class Writer>
    TAGCORE_LOCAL static void SaveStreamBuffered(Writer& writer, VR& element, const char* who,
                                                 void (Writer::*sequence)(DICOMDataObjectInputStreamVR&),
                                                 void (Writer::*fragments)(PixelDataFragmentInputStreamVR&),
                                                 void (Writer::*pixels)(PixelInputStreamVR&)) {
        if (!element.IsStreamBuffered())
            throw StreamIOException((RWCString(who) + " called to save non-stream-buffered VR").data(),
                                    TCInternalError, 0);
        if (DICOMDataObjectInputStreamVR* items = element.GetAsDICOMDataObjectInputStreamVR())
            (writer.*sequence)(*items);
        else if (PixelDataFragmentInputStreamVR* encapsulated = element.GetAsPixelDataFragmentInputStreamVR())
            (writer.*fragments)(*encapsulated);
        else if (PixelInputStreamVR* native = element.GetAsPixelInputStreamVR())
            (writer.*pixels)(*native);
        else if (element.GetAsVRInputStreamVR())
            VRInputStreamVR::RefuseOutsideSequence();
        else
            throw StreamIOException(
                (RWCString(who) + " called to save unknown type of stream-buffered VR").data(),
                TCInternalError, 0);
    }

private:
    static unsigned HashAllocation(const PrivateAllocation& allocation) { return allocation.hash(); }

    // A writer of the items of a sequence, for the writer of the sequence.
    std::unique_ptr<OutputTransferSyntax> ItemWriter();

    RWTPtrHashSet<PrivateAllocation> itsPrivateCreatorsWritten;
    OutputStream& itsStream;
    // 1 for a writer of a sequence item, 0 for the writer of a data set.
    int itsWritesItem = 0;
};
