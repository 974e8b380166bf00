#pragma once

#include <atomic>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/element/MemoryAllocater.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class EndianHandlingReader;
class EndianHandlingWriter;
class UID;
class SequenceVR;
class PixelDataFragmentInputStreamVR;
class EncapsulatedPixelVR;
class PixelInputStreamVR;
class DICOMDataObjectInputStreamVR;
class VRInputStreamVR;

// One data element: tag, two-letter type code, value length and value bytes. The value stays in the byte
// order it was read or built in (GetEndian); memory comes from the element's MemoryAllocater. A stored
// length is even unless it is the undefined length: an odd value gets one pad byte.
class TAGCORE_API VR {
public:
    static constexpr unsigned int UndefinedLength = 0xFFFFFFFFu;

    // Two ASCII letters, the first in the high byte.
    static constexpr unsigned short MakeTypeCode(char first, char second) {
        return static_cast<unsigned short>((static_cast<unsigned char>(first) << 8) | static_cast<unsigned char>(second));
    }

    explicit VR(TCEndian::EndianType endian = TCEndian::itsNativeEndian,
                MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    explicit VR(const MAttributeTag& tag, TCEndian::EndianType endian = TCEndian::itsNativeEndian,
                MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    VR(unsigned short group, unsigned short element, TCEndian::EndianType endian = TCEndian::itsNativeEndian,
       MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    // Length padded; a buffer of that size is allocated when allocate is non-zero (an odd length's pad byte 0).
    VR(unsigned short group, unsigned short element, unsigned int length, int allocate,
       TCEndian::EndianType endian = TCEndian::itsNativeEndian, MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    // Takes the block (which must come from the allocater). An odd length is padded into a new block with a
    // 0 byte and the given block is freed.
    VR(unsigned short group, unsigned short element, unsigned int length, unsigned char* data,
       TCEndian::EndianType endian = TCEndian::itsNativeEndian, MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    // As above, but the element owns (and frees) the given block only when owns is non-zero.
    VR(unsigned short group, unsigned short element, unsigned int length, unsigned char* data, int owns,
       TCEndian::EndianType endian = TCEndian::itsNativeEndian, MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    // The UID's text, padded with 0, trailing blanks and 0 bytes turned into 0; type UI. Defined with UID.
    VR(unsigned short group, unsigned short element, const UID& uid,
       TCEndian::EndianType endian = TCEndian::itsNativeEndian, MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    // A string value: length 0 takes the text's own length; trailing 0 bytes are dropped; the pad byte is a
    // blank; a null text gives a value of blanks.
    VR(unsigned short group, unsigned short element, const char* const& text, unsigned int length,
       TCEndian::EndianType endian = TCEndian::itsNativeEndian, MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    // The values joined by backslashes; an odd total gets the pad character.
    VR(unsigned short group, unsigned short element, const RWTValOrderedVector<RWCString>& values, char pad,
       TCEndian::EndianType endian = TCEndian::itsNativeEndian, MemoryAllocater& allocater = itsDefaultMemoryAllocater);
    VR(const VR& other);
    VR& operator=(const VR& other);

    // A new element of the same class, owned by the caller.
    virtual VR* Copy() const;
    virtual ~VR();
    // Values compared byte for byte (person names after normalisation); tags and types are not compared.
    virtual int ValueEquals(const VR& other) const;
    // Frees an owned value; length 0, no value. Tag, type and byte order stay.
    virtual void Reset();
    virtual void SetData(const unsigned char* data, unsigned int length, char pad);
    virtual void SetPadByte(char pad);
    virtual unsigned char* AllocateData();
    virtual unsigned char* AllocateData(unsigned int size);
    virtual int IsEmpty() const;
    virtual const SequenceVR* GetAsSequenceVR() const;
    virtual SequenceVR* GetAsSequenceVR();
    virtual PixelDataFragmentInputStreamVR* GetAsPixelDataFragmentInputStreamVR();
    virtual EncapsulatedPixelVR* GetAsEncapsulatedPixelVR();
    virtual PixelInputStreamVR* GetAsPixelInputStreamVR();
    virtual DICOMDataObjectInputStreamVR* GetAsDICOMDataObjectInputStreamVR();
    virtual VRInputStreamVR* GetAsVRInputStreamVR();
    virtual MemoryAllocater& GetMemoryAllocater() const;
    virtual int IsStreamBuffered() const;
    virtual TCEndian::EndianType GetDataEndian();
    virtual TCEndian::EndianType GetEndian();
    // The two letters; empty for an untyped element.
    virtual RWCString GetTypeCodeAsString() const;

    const unsigned char* GetData() const { return itsData; }
    unsigned char* GetData() { return itsData; }
    unsigned int GetLength() const { return itsLength; }
    void SetLength(unsigned int length) { itsLength = length; }
    unsigned short GetGroup() const { return itsGroup; }
    unsigned short GetElement() const { return itsElement; }
    void SetGroup(unsigned short group) { itsGroup = group; }
    void SetElement(unsigned short element) { itsElement = element; }
    unsigned int GetTag() const { return (static_cast<unsigned int>(itsGroup) << 16) | itsElement; }
    unsigned short GetTypeCode() const { return itsTypeCode; }
    void SetTypeCode(unsigned short code) { itsTypeCode = code; }
    int OwnsData() const { return itsOwnsData; }
    // The byte order of the value bytes; changes no byte.
    void SetEndian(TCEndian::EndianType endian) { itsEndian = endian; }
    // Bytes in one number of the value: 8 for FD OD OV SV UV, 4 for FL OF OL SL UL, 2 for AT OW SS US, else 1.
    unsigned int GetDataPrimitiveSize() const;
    static unsigned int GetDataPrimitiveSize(unsigned short typeCode);
    // Reverses every whole number of the value in place and switches the recorded byte order.
    void SwapDataEndian();
    // Set on the elements an element reader makes of its data (a file, a message, a stream), and kept by
    // their copies: the writers write such an element back as it came, a private element without a private
    // creator included, while the system's own private elements follow the creator block rules.
    bool IsReadFromSource() const { return itsReadFromSource; }
    void SetReadFromSource(bool read) { itsReadFromSource = read; }

    int operator<(const VR& other) const { return GetTag() < other.GetTag(); }
    int operator>(const VR& other) const { return GetTag() > other.GetTag(); }
    int operator==(const VR& other) const { return GetTag() == other.GetTag(); }
    int operator<(const MAttributeTag& tag) const { return GetTag() < tag.GetTag(); }
    int operator>(const MAttributeTag& tag) const { return GetTag() > tag.GetTag(); }
    int operator==(const MAttributeTag& tag) const { return GetTag() == tag.GetTag(); }
    int ValueAndTagEquals(const VR& other) const { return GetTag() == other.GetTag() && ValueEquals(other); }

    // Header fields and value, in the reader's byte order. Each returns 1 when read whole and 0 when the
    // reader delivered nothing; a partial read throws StreamIOException (end of file).
    int ReadGroup(EndianHandlingReader& reader);
    int ReadElement(EndianHandlingReader& reader);
    int ReadLength32(EndianHandlingReader& reader);
    int ReadLength16(EndianHandlingReader& reader);
    int ReadFiller16(EndianHandlingReader& reader);
    int ReadTypeCode(EndianHandlingReader& reader);
    // Reads the length's bytes as they are. A length beyond what the reader can still deliver fails before
    // anything is allocated for it.
    int ReadData(EndianHandlingReader& reader);

    void WriteGroup(EndianHandlingWriter& writer) const;
    void WriteElement(EndianHandlingWriter& writer) const;
    void WriteLength32(EndianHandlingWriter& writer) const;
    void WriteLength32Plus1(EndianHandlingWriter& writer) const;
    void WriteLength16(EndianHandlingWriter& writer) const;
    void WriteLength16Plus1(EndianHandlingWriter& writer) const;
    void WriteFiller16(EndianHandlingWriter& writer) const;
    void WriteTypeCode(EndianHandlingWriter& writer) const;
    // The value, converted to the writer's byte order when the element's differs.
    void WriteData(EndianHandlingWriter& writer) const;
    // length bytes written as numbers of the type, which the writer puts into its byte order.
    static void WriteTypedData(EndianHandlingWriter& writer, const unsigned char* data, unsigned int length,
                               unsigned short typeCode);

    static MemoryAllocater& GetDefaultMemoryAllocater() { return itsDefaultMemoryAllocater; }
    static MemoryAllocater itsDefaultMemoryAllocater;

    // Hands the element's address out as a handle of the kinds (HandleRegistry): owned by the registry from now
    // on (deleted when it is freed through it and no call holds it), or, given a whole, a part of that handed-out
    // object (the data set that holds it), which a hold on the element keeps alive. It leaves the registry when
    // it is destroyed, whoever destroys it. False, nothing handed out, when the whole given is no live handed-out
    // object.
    bool HandOut(unsigned kinds, const void* whole = nullptr);
    // Whether it was ever handed out (another program may hold a handle of it).
    bool IsHandedOut() const { return itsHandedOut.load(std::memory_order_relaxed); }

protected:
    virtual void DeleteData();
    virtual void DeleteData(unsigned char* block);

    // Stores text as a UID value: padded with 0, trailing blanks and 0 bytes set to 0, type UI.
    void SetUIDValue(const char* text, unsigned int length);

    unsigned short itsElement;
    unsigned short itsGroup;
    unsigned int itsLength;
    unsigned char* itsData;
    TCEndian::EndianType itsEndian;
    MemoryAllocater* itsMemoryAllocater;
    int itsOwnsData;
    unsigned short itsTypeCode;
    bool itsReadFromSource = false;
    // Set once the address was handed out: the destructor then takes it out of the registry.
    std::atomic<bool> itsHandedOut{false};

private:
    void CopyValueFrom(const VR& other);
    [[noreturn]] void ThrowShortRead(const char* head, unsigned int got, const char* tail) const;
    unsigned char* AllocateRaw(unsigned int size);
};
