#pragma once

#include "tagcore/element/VR.h"
#include "tagcore/foundation/TagcoreApi.h"

class InputTransferSyntax;
class SequenceVR;
class TransferSyntaxType;
class VRInputStreamVR;

// A sequence whose items are still in the input stream: an element of type SQ with the sequence's tag and
// length as read and no value. Its items can be taken one by one, or all at once as an in-memory SequenceVR
// while none has been taken. They must be consumed before the reader that made it is asked for more.
class TAGCORE_API DICOMDataObjectInputStreamVR : public VR {
public:
    // Over a reader of the sequence's content that stays the caller's.
    DICOMDataObjectInputStreamVR(InputTransferSyntax& reader, unsigned short group, unsigned short element,
                                 unsigned int length, MemoryAllocater& allocater);
    // Over a reader that this element takes over.
    DICOMDataObjectInputStreamVR(InputTransferSyntax* reader, unsigned short group, unsigned short element,
                                 unsigned int length, MemoryAllocater& allocater);
    // A copy reads from the same reader and never owns it.
    DICOMDataObjectInputStreamVR(const DICOMDataObjectInputStreamVR& other);
    DICOMDataObjectInputStreamVR& operator=(const DICOMDataObjectInputStreamVR& other);
    ~DICOMDataObjectInputStreamVR() override;

    VR* Copy() const override;
    int IsEmpty() const override;
    int IsStreamBuffered() const override;
    DICOMDataObjectInputStreamVR* GetAsDICOMDataObjectInputStreamVR() override;

    // The next item, owned by the caller; null at the end of the sequence.
    VRInputStreamVR* NextDICOMDataObject();
    // The whole sequence read into memory, owned by the caller; null once an item has been taken or the
    // sequence has been read.
    SequenceVR* GetVR();
    int HasMoreData() const { return itsReader ? 1 : 0; }
    int IsUndefinedLength() const { return GetLength() == UndefinedLength ? 1 : 0; }
    // The transfer syntax the items' elements are read in (implicit VR little endian for a sequence that
    // came as UN, the data set's otherwise).
    const TransferSyntaxType& GetContentTransferSyntaxType() const { return *itsContentType; }

private:
    void ForgetReader();

    InputTransferSyntax* itsReader;
    InputTransferSyntax* itsOwnedReader;
    int itsUntouched;
    const TransferSyntaxType* itsContentType;
};
