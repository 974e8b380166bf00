/*
 * Hands out the items of a sequence that is still in the input stream, one at a time or gathered
 * into an in-memory SequenceVR. Both ways go through NextDICOMDataObject, which pulls the next
 * element from the reader and insists that it is an item. itsUntouched permits the full read only
 * before an item has been requested, since items already taken would be missing from the result. A
 * null itsReader marks the sequence as finished.
 */
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"

#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {
constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
}

DICOMDataObjectInputStreamVR::DICOMDataObjectInputStreamVR(InputTransferSyntax& reader, unsigned short group,
                                                           unsigned short element, unsigned int length,
                                                           MemoryAllocater& allocater)
    : VR(group, element, reader.GetTransferSyntaxType().GetEndian(), allocater), itsReader(&reader),
      itsOwnedReader(nullptr), itsUntouched(1), itsContentType(&reader.GetTransferSyntaxType()) {
    SetLength(length);
    SetTypeCode(kSQ);
}

// Both pointers are set to the same reader, which is how ForgetReader recognises that it has to
// delete it. The reader is dereferenced in the initializer list and must not be null.
DICOMDataObjectInputStreamVR::DICOMDataObjectInputStreamVR(InputTransferSyntax* reader, unsigned short group,
                                                           unsigned short element, unsigned int length,
                                                           MemoryAllocater& allocater)
    : VR(group, element, reader->GetTransferSyntaxType().GetEndian(), allocater), itsReader(reader),
      itsOwnedReader(reader), itsUntouched(1), itsContentType(&reader->GetTransferSyntaxType()) {
    SetLength(length);
    SetTypeCode(kSQ);
}

// The read position is shared: an item taken through one object is gone for the other, and the
// reader must stay alive as long as the copy uses it.
DICOMDataObjectInputStreamVR::DICOMDataObjectInputStreamVR(const DICOMDataObjectInputStreamVR& other)
    : VR(other), itsReader(other.itsReader), itsOwnedReader(nullptr), itsUntouched(other.itsUntouched),
      itsContentType(other.itsContentType) {}

DICOMDataObjectInputStreamVR& DICOMDataObjectInputStreamVR::operator=(const DICOMDataObjectInputStreamVR& other) {
    if (this == &other)
        return *this;
    VR::operator=(other);
    delete itsOwnedReader;
    itsOwnedReader = nullptr;
    itsReader = other.itsReader;
    itsUntouched = other.itsUntouched;
    itsContentType = other.itsContentType;
    return *this;
}

DICOMDataObjectInputStreamVR::~DICOMDataObjectInputStreamVR() { delete itsOwnedReader; }

VR* DICOMDataObjectInputStreamVR::Copy() const { return new DICOMDataObjectInputStreamVR(*this); }
// Goes by the reader and not by the length, so a sequence without items counts as non-empty until
// its end has been met.
int DICOMDataObjectInputStreamVR::IsEmpty() const { return itsReader ? 0 : 1; }
int DICOMDataObjectInputStreamVR::IsStreamBuffered() const { return 1; }
DICOMDataObjectInputStreamVR* DICOMDataObjectInputStreamVR::GetAsDICOMDataObjectInputStreamVR() { return this; }

// A borrowed reader is only let go, an owned one is deleted at once. With both pointers null the
// delete does nothing, so a repeated call changes nothing.
void DICOMDataObjectInputStreamVR::ForgetReader() {
    if (itsOwnedReader == itsReader) {
        delete itsOwnedReader;
        itsOwnedReader = nullptr;
    }
    itsReader = nullptr;
}

VRInputStreamVR* DICOMDataObjectInputStreamVR::NextDICOMDataObject() {
    if (!itsReader)
        return nullptr;
    // Cleared before the read, so that even an attempt that ends in null or an exception rules out
    // a later GetVR.
    itsUntouched = 0;
    VR* element = itsReader->NextVR();
    // No element means the end of the items. Dropping the reader makes later calls return null
    // without touching the stream.
    if (!element) {
        ForgetReader();
        return nullptr;
    }
    if (VRInputStreamVR* item = element->GetAsVRInputStreamVR())
        return item;
    // The tag is copied out before the element is deleted, because the message still needs it.
    std::string tag = MAttributeTag(element->GetGroup(), element->GetElement()).AsNumericString().data();
    delete element;
    std::string message =
        "DICOMDataObjectInputStreamVR::NextDICOMDataObject(): Expected VRInputStreamVR but got (" + tag + ") instead";
    throw StreamIOException(message.c_str(), TCInvalidDelimiter, 0);
}

SequenceVR* DICOMDataObjectInputStreamVR::GetVR() {
    if (!itsReader || !itsUntouched)
        return nullptr;
    itsUntouched = 0;
    std::unique_ptr<SequenceVR> sequence(new SequenceVR(GetGroup(), GetElement(), GetDataEndian(), GetMemoryAllocater()));
    sequence->SetReadFromSource(IsReadFromSource());
    TCEndian::EndianType endian = itsReader->GetTransferSyntaxType().GetEndian();
    try {
        for (;;) {
            // Each item is read to its end before the next is requested. The smart pointers free
            // the item, the object and the sequence if a read throws.
            std::unique_ptr<VRInputStreamVR> item(NextDICOMDataObject());
            if (!item)
                break;
            std::unique_ptr<DICOMDataObject> object(new DICOMDataObject(endian));
            while (VR* element = item->NextVR()) {
                // A nested sequence or pixel data is read by the push; its failure passes with its own code.
                if (!object->PushReading(element))
                    throw StreamIOException(
                        "DICOMDataObjectInputStreamVR::GetVR(): error while saving VR to DICOMDataObject",
                        TCParseFailed, 0);
            }
            item.reset();
            // The sequence owns the object only if it accepts it; a refused one is deleted here
            // and the loop goes on with the next item.
            DICOMDataObject* made = object.release();
            if (!sequence->AddSequenceItem(made))
                delete made;
        }
    } catch (const StreamIOException&) {
        // After a failed read no later call may resume in the middle of the sequence.
        ForgetReader();
        throw;
    } catch (const BadAllocException&) {
        ForgetReader();
        throw;
    }
    // The call that ended the loop has already dropped the reader, so this changes nothing.
    ForgetReader();
    return sequence.release();
}
