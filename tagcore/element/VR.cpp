/*
 * Holds one data element's header and value bytes and moves them between memory, a reader and a
 * writer. Value buffers come from AllocateRaw, which rounds sizes up to even, and an old buffer is
 * freed only if itsOwnsData is set. The reading calls fill tag, type code and length one at a
 * time; ReadData has to come after the length, which tells it how much to fetch. Reading does not
 * convert the value bytes, so itsEndian and itsTypeCode must stay true to them: swapping and
 * writing rely on both.
 */
#include "tagcore/element/VR.h"

#include <cstring>
#include <string>

#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/ByteReversal.h"
#include "tagcore/foundation/ConstructorError.h"
#include "tagcore/foundation/HandleRegistry.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/EndianHandlingWriter.h"


namespace {

// These are compile-time constants so that the switch in GetDataPrimitiveSize can use them as case
// labels. The first letter is the high byte: 'A', 'T' gives 0x4154.
constexpr unsigned short kAT = VR::MakeTypeCode('A', 'T');
constexpr unsigned short kFD = VR::MakeTypeCode('F', 'D');
constexpr unsigned short kFL = VR::MakeTypeCode('F', 'L');
constexpr unsigned short kOD = VR::MakeTypeCode('O', 'D');
constexpr unsigned short kOF = VR::MakeTypeCode('O', 'F');
constexpr unsigned short kOL = VR::MakeTypeCode('O', 'L');
constexpr unsigned short kOV = VR::MakeTypeCode('O', 'V');
constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');
constexpr unsigned short kPN = VR::MakeTypeCode('P', 'N');
constexpr unsigned short kSL = VR::MakeTypeCode('S', 'L');
constexpr unsigned short kSS = VR::MakeTypeCode('S', 'S');
constexpr unsigned short kSV = VR::MakeTypeCode('S', 'V');
constexpr unsigned short kUI = VR::MakeTypeCode('U', 'I');
constexpr unsigned short kUL = VR::MakeTypeCode('U', 'L');
constexpr unsigned short kUS = VR::MakeTypeCode('U', 'S');
constexpr unsigned short kUV = VR::MakeTypeCode('U', 'V');

// Value buffers for data whose size the source cannot tell grow from this size on, so that a lying length
// costs no more memory than the data that really arrives.
constexpr unsigned int kGrowthStart = 16u * 1024 * 1024;

// Rounds up to an even length: 5 becomes 6, 6 stays 6. The undefined length is itself odd and must
// be let through first, since adding 1 would wrap it to 0 and make the element look empty.
unsigned int Padded(unsigned int length) {
    if (length == VR::UndefinedLength)
        return length;
    return length + (length & 1u);
}

// Person name normalisation: trailing padding dropped, empty values and component groups skipped, trailing carets of each group and
// trailing equals signs of each value removed.
std::string NormalisePersonName(const unsigned char* data, unsigned int length) {
    // The pad byte (blank or 0) is not part of the name.
    while (length > 0 && (data[length - 1] == ' ' || data[length - 1] == 0))
        --length;
    std::string result;
    const char* text = reinterpret_cast<const char*>(data);
    unsigned int start = 0;
    // Each pass takes one backslash-separated value. The bound includes length itself, so an empty
    // text still makes one pass, which adds nothing to the result.
    while (start <= length) {
        unsigned int end = start;
        while (end < length && text[end] != '\\')
            ++end;
        std::string value;
        unsigned int g = start;
        while (g <= end) {
            unsigned int ge = g;
            while (ge < end && text[ge] != '=')
                ++ge;
            std::string group(text + g, ge - g);
            // Traced with "Doe^John^^=^^": the first group becomes "Doe^John", the second shrinks
            // to nothing but still adds its '=', and the loop after the groups removes that sign,
            // leaving "Doe^John".
            if (!group.empty()) {
                while (!group.empty() && group.back() == '^')
                    group.pop_back();
                if (!value.empty())
                    value += '=';
                value += group;
            }
            g = ge + 1;
        }
        while (!value.empty() && value.back() == '=')
            value.pop_back();
        if (!value.empty()) {
            if (!result.empty())
                result += '\\';
            result += value;
        }
        start = end + 1;
    }
    return result;
}

} // namespace

// The allocater is kept by address and used again for every later allocation and free, so it must
// outlive the element. Type code 0 means untyped; a caller that wants typed swapping or writing
// has to set the code.
VR::VR(TCEndian::EndianType endian, MemoryAllocater& allocater)
    : itsElement(0), itsGroup(0), itsLength(0), itsData(nullptr), itsEndian(endian), itsMemoryAllocater(&allocater),
      itsOwnsData(0), itsTypeCode(0) {}

VR::VR(const MAttributeTag& tag, TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(tag.GetGroup(), tag.GetElement(), endian, allocater) {}

VR::VR(unsigned short group, unsigned short element, TCEndian::EndianType endian, MemoryAllocater& allocater)
    : itsElement(element), itsGroup(group), itsLength(0), itsData(nullptr), itsEndian(endian),
      itsMemoryAllocater(&allocater), itsOwnsData(0), itsTypeCode(0) {}

VR::VR(unsigned short group, unsigned short element, unsigned int length, int allocate, TCEndian::EndianType endian,
       MemoryAllocater& allocater)
    : VR(group, element, endian, allocater) {
    // Ownership is recorded even when no buffer is made. With allocate 0 the element has a length
    // but null data, which WriteData rejects until a value is supplied. An allocated buffer is
    // uninitialised except for the pad byte of an odd length.
    itsOwnsData = 1;
    itsLength = Padded(length);
    if (itsLength != 0 && itsLength != UndefinedLength && allocate) {
        itsData = AllocateRaw(itsLength);
        if (length & 1u)
            itsData[itsLength - 1] = 0;
    }
}

VR::VR(unsigned short group, unsigned short element, unsigned int length, unsigned char* data,
       TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(group, element, length, data, 1, endian, allocater) {}

VR::VR(unsigned short group, unsigned short element, unsigned int length, unsigned char* data, int owns,
       TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(group, element, endian, allocater) {
    itsLength = Padded(length);
    itsOwnsData = owns ? 1 : 0;
    // An odd block has no room for the pad byte, so it is copied: 3 bytes go into a new block of 4
    // with a 0 at index 3. The copy always belongs to the element, even when owns is 0; the
    // caller's block is then left alone. Even or undefined lengths use the given block directly.
    if ((length & 1u) && length != UndefinedLength && data) {
        unsigned char* copy = AllocateRaw(itsLength);
        std::memcpy(copy, data, length);
        copy[length] = 0;
        if (owns)
            itsMemoryAllocater->Free(data);
        itsData = copy;
        itsOwnsData = 1;
    } else {
        itsData = data;
    }
}

VR::VR(unsigned short group, unsigned short element, const char* const& text, unsigned int length,
       TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(group, element, endian, allocater) {
    itsOwnsData = 1;
    // An undefined length is treated like 0, so both fall back to the length of the text.
    if (length == UndefinedLength)
        length = 0;
    if (length == 0 && text)
        length = static_cast<unsigned int>(std::strlen(text));
    itsLength = Padded(length);
    if (itsLength == 0)
        return;
    // Without a text the length counts as a request for blanks, pad position included: length 5
    // gives 6 blanks.
    if (!text) {
        itsData = AllocateRaw(itsLength);
        std::memset(itsData, ' ', itsLength);
        return;
    }
    // Trailing 0 bytes go before the padding is worked out, so that a text padded with 0 ends in a
    // blank instead: "ABC" plus one 0 byte shrinks from 4 to 3 and is stored as "ABC ". The length
    // is therefore computed a second time, and may now be 0.
    while (length > 0 && text[length - 1] == '\0')
        --length;
    itsLength = Padded(length);
    if (itsLength == 0)
        return;
    itsData = AllocateRaw(itsLength);
    std::memcpy(itsData, text, length);
    if (length & 1u)
        itsData[length] = ' ';
}

VR::VR(unsigned short group, unsigned short element, const RWTValOrderedVector<RWCString>& values, char pad,
       TCEndian::EndianType endian, MemoryAllocater& allocater)
    : VR(group, element, endian, allocater) {
    size_t count = values.entries();
    if (count == 0)
        return;
    // One backslash goes between neighbours, hence count - 1: "A", "BC" and "" need 2 + 3 = 5
    // bytes, stored as 6 with the pad character. The sum is 64 bits wide so that many long values
    // cannot wrap it before the range check.
    unsigned long long sum = count - 1;
    for (size_t i = 0; i < count; ++i)
        sum += values[i].length();
    // A total equal to the undefined length is refused as well, because the stored length would
    // then be taken for that marker.
    if (sum >= UndefinedLength)
        throw BadAllocException(UndefinedLength);
    unsigned int length = static_cast<unsigned int>(sum);
    itsLength = Padded(length);
    if (itsLength == 0)
        return;
    itsData = AllocateRaw(itsLength);
    itsOwnsData = 1;
    unsigned char* p = itsData;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            *p++ = '\\';
        std::memcpy(p, values[i].data(), values[i].length());
        p += values[i].length();
    }
    if (length & 1u)
        itsData[length] = static_cast<unsigned char>(pad);
}

// The copy gets its own buffer and owns it, even if the source only borrowed its data. It uses the
// same allocater but does not inherit the handed-out flag, since the registry knows the source's
// address, not this one.
VR::VR(const VR& other)
    : itsElement(other.itsElement), itsGroup(other.itsGroup), itsLength(0), itsData(nullptr),
      itsEndian(other.itsEndian), itsMemoryAllocater(other.itsMemoryAllocater), itsOwnsData(1),
      itsTypeCode(other.itsTypeCode), itsReadFromSource(other.itsReadFromSource) {
    CopyValueFrom(other);
}

VR& VR::operator=(const VR& other) {
    if (this == &other)
        return *this;
    // The old value must be freed before itsMemoryAllocater is replaced below, because it has to
    // go back to the allocater it came from.
    if (itsOwnsData && itsData)
        DeleteData();
    itsData = nullptr;
    itsGroup = other.itsGroup;
    itsElement = other.itsElement;
    itsTypeCode = other.itsTypeCode;
    itsEndian = other.itsEndian;
    itsMemoryAllocater = other.itsMemoryAllocater;
    itsReadFromSource = other.itsReadFromSource;
    itsOwnsData = 1;
    itsLength = 0;
    CopyValueFrom(other);
    return *this;
}

// Expects the target to hold no value, since itsData is overwritten without being freed. A source
// with undefined length or null data passes on only its length.
void VR::CopyValueFrom(const VR& other) {
    itsLength = Padded(other.itsLength);
    if (itsLength == 0 || itsLength == UndefinedLength || !other.itsData)
        return;
    itsData = AllocateRaw(itsLength);
    std::memcpy(itsData, other.itsData, other.itsLength);
    // A source length can be odd after ReadLength16, ReadLength32 or SetLength, which store the
    // number as given. The copy is evened out: 7 bytes become 8, the last one 0.
    if (other.itsLength & 1u)
        itsData[other.itsLength] = 0;
}

// The result is a plain VR, so a derived class has to override this to keep its own type. The
// exception arises only for a class whose IsStreamBuffered returns non-zero, as the base version
// returns 0.
VR* VR::Copy() const {
    if (IsStreamBuffered())
        throw ConstructorError("VR::Copy(): Can't copy a stream-buffered VR");
    return new VR(*this);
}

VR::~VR() {
    // The address leaves the registry before the value is freed, so that a handle is not resolved
    // to an element whose data is already gone.
    if (itsHandedOut.load(std::memory_order_relaxed))
        HandleRegistry::Remove(this);
    // The allocater is called directly: in a destructor a virtual DeleteData would no longer reach
    // a derived class's version anyway.
    if (itsOwnsData && itsData)
        itsMemoryAllocater->Free(itsData);
}

// The flag is set before the registry learns the address, so a registered element is never without
// it. It stays set when the registry returns false.
bool VR::HandOut(unsigned kinds, const void* whole) {
    itsHandedOut.store(true, std::memory_order_relaxed);
    return HandleRegistry::HandOut(this, kinds, whole);
}

// The block is rounded up to even, so an odd length always has room for its pad byte. An undefined
// length is not a size and is reported as a failed allocation.
unsigned char* VR::AllocateRaw(unsigned int size) {
    if (size == UndefinedLength)
        throw BadAllocException(size);
    return static_cast<unsigned char*>(itsMemoryAllocater->Allocate(Padded(size)));
}

void VR::SetUIDValue(const char* text, unsigned int length) {
    // The old value goes first, so text must not point into this element's own data.
    if (itsOwnsData && itsData)
        DeleteData();
    itsData = nullptr;
    itsOwnsData = 1;
    itsTypeCode = kUI;
    itsLength = Padded(length);
    if (itsLength == 0)
        return;
    itsData = AllocateRaw(itsLength);
    std::memcpy(itsData, text, length);
    if (length & 1u)
        itsData[length] = 0;
    // Walks back from the end and clears padding until it meets a real character. "1.2" followed
    // by two blanks is 5 bytes, stored as 6: the pad byte and both blanks become 0, while
    // itsLength stays 6.
    for (unsigned int i = itsLength; i > 0; --i) {
        if (itsData[i - 1] != 0 && itsData[i - 1] != ' ')
            break;
        itsData[i - 1] = 0;
    }
}

int VR::ValueEquals(const VR& other) const {
    if (this == &other || itsData == other.itsData)
        return 1;
    if (!itsData || !other.itsData)
        return 0;
    if (itsLength == 0 && other.itsLength == 0)
        return 1;
    // Names are compared before the length test because equal names may differ in length:
    // "Doe^John^^" and "Doe^John" match. Both elements must carry type PN; otherwise the bytes
    // decide.
    if (itsTypeCode == kPN && other.itsTypeCode == kPN)
        return NormalisePersonName(itsData, itsLength) == NormalisePersonName(other.itsData, other.itsLength) ? 1 : 0;
    // An undefined length gives no byte count to compare, so such values are unequal unless they
    // share the same buffer.
    if (itsLength != other.itsLength || itsLength == UndefinedLength)
        return 0;
    return std::memcmp(itsData, other.itsData, itsLength) == 0 ? 1 : 0;
}

// A borrowed block is only forgotten, not freed. Ownership is cleared too, so a later DeleteData
// is not triggered for a value that is not there.
void VR::Reset() {
    if (itsOwnsData && itsData)
        DeleteData();
    itsData = nullptr;
    itsOwnsData = 0;
    itsLength = 0;
}

void VR::SetData(const unsigned char* data, unsigned int length, char pad) {
    unsigned int padded = Padded(length);
    if (padded == UndefinedLength)
        throw BadAllocException(padded);
    // AllocateData frees the previous value before the copy below, so data must not point into it.
    unsigned char* buffer = AllocateData(padded);
    itsLength = padded;
    if (length) {
        if (data)
            std::memcpy(buffer, data, length);
        else
            std::memset(buffer, 0, length);
    }
    // SetPadByte finds the position through itsLength, which therefore has to be the padded length
    // by now: 3 bytes give itsLength 4 and the pad at index 3.
    if (length & 1u)
        SetPadByte(pad);
}

// Overwrites the last byte whatever it holds, so call it only when that byte is padding, as
// SetData does for odd lengths.
void VR::SetPadByte(char pad) {
    if (itsLength == 0 || itsLength == UndefinedLength || !itsData)
        return;
    itsData[itsLength - 1] = static_cast<unsigned char>(pad);
}

unsigned char* VR::AllocateData() { return AllocateData(itsLength); }

// Discards the old value and returns an uninitialised buffer, or null for size 0. itsLength is not
// changed; the caller keeps it in step with the size. ReadData uses this to hold a buffer smaller
// than the announced length while it grows.
unsigned char* VR::AllocateData(unsigned int size) {
    if (itsOwnsData && itsData)
        DeleteData();
    itsData = nullptr;
    itsOwnsData = 1;
    if (size == 0)
        return nullptr;
    itsData = AllocateRaw(size);
    return itsData;
}

int VR::IsEmpty() const { return itsLength == 0 ? 1 : 0; }

// A plain element is none of the special kinds, so these queries return null. Callers use the
// pointer to tell the kind and must test it.
const SequenceVR* VR::GetAsSequenceVR() const { return nullptr; }
SequenceVR* VR::GetAsSequenceVR() { return nullptr; }
PixelDataFragmentInputStreamVR* VR::GetAsPixelDataFragmentInputStreamVR() { return nullptr; }
EncapsulatedPixelVR* VR::GetAsEncapsulatedPixelVR() { return nullptr; }
PixelInputStreamVR* VR::GetAsPixelInputStreamVR() { return nullptr; }
DICOMDataObjectInputStreamVR* VR::GetAsDICOMDataObjectInputStreamVR() { return nullptr; }
VRInputStreamVR* VR::GetAsVRInputStreamVR() { return nullptr; }
MemoryAllocater& VR::GetMemoryAllocater() const { return *itsMemoryAllocater; }
int VR::IsStreamBuffered() const { return 0; }
TCEndian::EndianType VR::GetDataEndian() { return itsEndian; }
TCEndian::EndianType VR::GetEndian() { return itsEndian; }

RWCString VR::GetTypeCodeAsString() const {
    if (itsTypeCode == 0)
        return RWCString();
    // Undoes MakeTypeCode: 0x5549 gives 'U' and 'I'. The length is passed because the array has no
    // terminating 0.
    char text[2] = {static_cast<char>(itsTypeCode >> 8), static_cast<char>(itsTypeCode & 0xFF)};
    return RWCString(text, 2);
}

// Frees without looking at itsOwnsData, so callers check ownership first. The pointer is cleared
// so that the destructor does not free the block again; itsLength stays as it was.
void VR::DeleteData() {
    DeleteData(itsData);
    itsData = nullptr;
}

void VR::DeleteData(unsigned char* block) { itsMemoryAllocater->Free(block); }

unsigned int VR::GetDataPrimitiveSize(unsigned short typeCode) {
    switch (typeCode) {
    case kFD:
    case kOD:
    case kOV:
    case kSV:
    case kUV:
        return 8;
    case kFL:
    case kOF:
    case kOL:
    case kSL:
    case kUL:
        return 4;
    // An AT value is a group and an element number, two 16-bit numbers that are reversed
    // separately and not as one of 32 bits.
    case kAT:
    case kOW:
    case kSS:
    case kUS:
        return 2;
    // Types not listed, and untyped elements with code 0, count as single bytes and are never
    // reversed.
    default:
        return 1;
    }
}

unsigned int VR::GetDataPrimitiveSize() const { return GetDataPrimitiveSize(itsTypeCode); }

void VR::SwapDataEndian() {
    if (itsLength != 0 && itsLength != UndefinedLength && itsData) {
        unsigned int size = GetDataPrimitiveSize();
        // The division leaves an incomplete last number alone: 10 bytes of UL are two numbers
        // reversed and 2 bytes untouched.
        if (size > 1)
            ReverseNumbers(itsData, itsLength / size, size);
    }
    // The recorded order flips even when there are no bytes to reverse, so a value supplied
    // afterwards is expected in the new order.
    itsEndian = itsEndian == TCEndian::BigEndian ? TCEndian::LittleEndian : TCEndian::BigEndian;
}

// ---- reading -------------------------------------------------------------------------------------------

void VR::ThrowShortRead(const char* head, unsigned int got, const char* tail) const {
    std::string message = head;
    message += std::to_string(got);
    message += tail;
    throw StreamIOException(message.c_str(), TCEndOfFile, 0);
}

namespace {

// One 16- or 32-bit number of an element header in the reader's byte order. The bytes are read as they
// are and reversed here, so that a short read reports the bytes that did arrive: the reader's own number
// reads report a short read that needs reversing as 0, which would pass for the end of the data.
template <class Number>
unsigned int ReadHeaderNumber(EndianHandlingReader& reader, Number& value) {
    unsigned char bytes[sizeof(Number)];
    unsigned int got = reader.Read(bytes, static_cast<unsigned int>(sizeof(Number)));
    if (got != sizeof(Number))
        return got;
    if (reader.GetEndian() != TCEndian::itsNativeEndian)
        ReverseNumbers(bytes, 1, sizeof(Number));
    // The value is assigned only after a full read, so callers must check the count first. Big
    // endian bytes 00 10 are reversed on a little endian machine and give 0x0010.
    std::memcpy(&value, bytes, sizeof(Number));
    return got;
}

} // namespace

// A return of 0 lets the caller tell data that ends cleanly between elements from data cut off
// inside a number, which throws. The other header reads follow the same pattern and change their
// field only after a whole read.
int VR::ReadGroup(EndianHandlingReader& reader) {
    unsigned short value;
    unsigned int got = ReadHeaderNumber(reader, value);
    if (got == 0)
        return 0;
    if (got != 2)
        ThrowShortRead("VR::ReadGroup(EndianHandlingReader): Short read ", got, " bytes != sizeof(itsGroup)");
    itsGroup = value;
    return 1;
}

int VR::ReadElement(EndianHandlingReader& reader) {
    unsigned short value;
    unsigned int got = ReadHeaderNumber(reader, value);
    if (got == 0)
        return 0;
    if (got != 2)
        ThrowShortRead("VR::ReadElement(EndianHandlingReader): Short read ", got, " bytes != sizeof(itsElement)");
    itsElement = value;
    return 1;
}

int VR::ReadLength32(EndianHandlingReader& reader) {
    unsigned int value;
    unsigned int got = ReadHeaderNumber(reader, value);
    if (got == 0)
        return 0;
    if (got != 4)
        ThrowShortRead("VR::ReadLength32(EndianHandlingReader): Short read ", got, " bytes != sizeof(UINT32)");
    // Stored exactly as read: an odd length is not padded, and 0xFFFFFFFF becomes the undefined
    // length.
    itsLength = value;
    return 1;
}

int VR::ReadLength16(EndianHandlingReader& reader) {
    unsigned short value;
    unsigned int got = ReadHeaderNumber(reader, value);
    if (got == 0)
        return 0;
    if (got != 2)
        ThrowShortRead("VR::ReadLength16(EndianHandlingReader): Short read ", got, " bytes != sizeof(UINT16)");
    // Widened to 32 bits, so 0xFFFF here means 65535 bytes and not the undefined length.
    itsLength = value;
    return 1;
}

// Consumes two bytes and drops them without checking their content.
int VR::ReadFiller16(EndianHandlingReader& reader) {
    unsigned char bytes[2];
    unsigned int got = reader.Read(bytes, 2u);
    if (got == 0)
        return 0;
    if (got != 2)
        ThrowShortRead("VR::ReadFiller16(EndianHandlingReader): Short read ", got, " bytes != sizeof(UINT16)");
    return 1;
}

int VR::ReadTypeCode(EndianHandlingReader& reader) {
    unsigned char bytes[2];
    unsigned int got = reader.Read(bytes, 2u);
    if (got == 0)
        return 0;
    if (got != 2)
        ThrowShortRead("VR::ReadTypeCode(EndianHandlingReader): Short read ", got, " bytes != sizeof(itsTypeCode)");
    // The letters are taken in the order they arrive, so the reader's byte order has no effect on
    // the code.
    itsTypeCode = MakeTypeCode(static_cast<char>(bytes[0]), static_cast<char>(bytes[1]));
    return 1;
}

namespace {

// Reads until count bytes arrived or the source ends; returns the bytes read.
unsigned int ReadFully(EndianHandlingReader& reader, unsigned char* buffer, unsigned int count) {
    unsigned int done = 0;
    // One read may deliver fewer bytes than asked for, so only a read of 0 counts as the end.
    while (done < count) {
        unsigned int got = reader.Read(buffer + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

int VR::ReadData(EndianHandlingReader& reader) {
    if (itsLength == 0)
        return 1;
    if (itsLength == UndefinedLength)
        throw StreamIOException("VR::ReadData(EndianHandlingReader): read data of undefined length requested",
                                TCInternalError, 0);

    // From here got is the number of bytes available for the value; the checks at the end turn it
    // into success, end of data or an exception.
    unsigned int got = 0;
    // A negative answer means that the source cannot tell how much is left, which leads to the
    // growing buffer below.
    long long available = reader.GetRemainingLength();
    if (available == 0)
        return 0;
    if (available > 0 && available < static_cast<long long>(itsLength)) {
        // The source cannot hold the value: fail now instead of allocating what the data merely claims.
        got = static_cast<unsigned int>(available);
    } else if (itsData) {
        // An existing buffer is filled in place, so it must have room for itsLength bytes;
        // SetLength alone does not enlarge it.
        got = ReadFully(reader, itsData, itsLength);
    } else if (available > 0 || itsLength <= kGrowthStart) {
        AllocateData(itsLength);
        got = ReadFully(reader, itsData, itsLength);
    } else {
        // Size unknown: grow the buffer as the bytes arrive.
        unsigned int capacity = kGrowthStart;
        AllocateData(capacity);
        for (;;) {
            // The buffer may be one byte larger than an odd length, so reading stops at whichever
            // is smaller.
            unsigned int limit = capacity < itsLength ? capacity : itsLength;
            got += ReadFully(reader, itsData + got, limit - got);
            // A short fill means that the source has ended; a limit equal to itsLength means that
            // the value is complete.
            if (got < limit || limit == itsLength)
                break;
            // Doubles in 64 bits so that a large capacity cannot wrap. A value of 40 MiB goes
            // through buffers of 16, 32 and then 40 MiB, as the next doubling would overshoot.
            unsigned long long next = static_cast<unsigned long long>(capacity) * 2;
            if (next >= itsLength)
                next = Padded(itsLength);
            // The old buffer is released only after its bytes are copied. If this allocation
            // throws, the element still owns the old one and frees it later.
            unsigned char* bigger = AllocateRaw(static_cast<unsigned int>(next));
            std::memcpy(bigger, itsData, got);
            DeleteData();
            itsData = bigger;
            capacity = static_cast<unsigned int>(next);
        }
    }
    if (got == itsLength)
        return 1;
    if (got == 0)
        return 0;

    std::string position;
    // The position only enriches the message, so a reader that fails to give it must not replace
    // the short-read exception.
    try {
        position = std::to_string(reader.GetStreamPosition());
    } catch (...) {
        position = "ERR";
    }
    std::string message = "VR::ReadData(EndianHandlingReader): Short read " + std::to_string(got) +
                          " bytes read != " + std::to_string(itsLength) +
                          " bytes requested while reading attribute (" +
                          MAttributeTag(itsGroup, itsElement).AsNumericString().data() + ") with type code " +
                          std::string(GetTypeCodeAsString().data()) + " at stream offset " + position;
    throw StreamIOException(message.c_str(), TCEndOfFile, 0);
}

// ---- writing -------------------------------------------------------------------------------------------

void VR::WriteGroup(EndianHandlingWriter& writer) const { writer.Write(itsGroup); }
void VR::WriteElement(EndianHandlingWriter& writer) const { writer.Write(itsElement); }
// The undefined length goes out unchanged as 0xFFFFFFFF.
void VR::WriteLength32(EndianHandlingWriter& writer) const { writer.Write(itsLength); }
// Announces one byte more than is stored, 7 as 8. It changes neither itsLength nor the value, so
// whoever calls it has to write the extra byte too.
void VR::WriteLength32Plus1(EndianHandlingWriter& writer) const { writer.Write(static_cast<unsigned int>(itsLength + 1u)); }
void VR::WriteLength16(EndianHandlingWriter& writer) const {
    // Only the low 16 bits fit in this field, so it suits lengths up to 65535.
    writer.Write(static_cast<unsigned short>(itsLength & 0xFFFFu));
}
void VR::WriteLength16Plus1(EndianHandlingWriter& writer) const {
    writer.Write(static_cast<unsigned short>((itsLength + 1u) & 0xFFFFu));
}
void VR::WriteFiller16(EndianHandlingWriter& writer) const { writer.Write(static_cast<unsigned short>(0)); }

void VR::WriteTypeCode(EndianHandlingWriter& writer) const {
    // Written as two single bytes and not as a number, so that the letters keep their order in
    // either byte order.
    unsigned char bytes[2] = {static_cast<unsigned char>(itsTypeCode >> 8), static_cast<unsigned char>(itsTypeCode)};
    writer.Write(bytes, 2u);
}

void VR::WriteData(EndianHandlingWriter& writer) const {
    if (itsLength == 0)
        return;
    if (itsLength == UndefinedLength)
        throw StreamIOException("VR::WriteData(EndianHandlingWriter): Write data of undefined length requested",
                                TCInternalError, 0);
    // An element can have a length without a buffer, for example when built with allocate 0.
    // Writing nothing for it would leave the output shorter than its header announces.
    if (!itsData)
        throw StreamIOException("VR::WriteData(EndianHandlingWriter): no value to write", TCInternalError, 0);
    // With equal byte orders the bytes can go out as they are, whatever their type.
    if (itsEndian == writer.GetEndian())
        writer.Write(itsData, itsLength);
    else
        WriteTypedData(writer, itsData, itsLength, itsTypeCode);
}

void VR::WriteTypedData(EndianHandlingWriter& writer, const unsigned char* data, unsigned int length,
                        unsigned short typeCode) {
    unsigned int size = GetDataPrimitiveSize(typeCode);
    if (size == 1 || !data) {
        writer.Write(data, length);
        return;
    }
    // Counts whole numbers only: 10 bytes of a 4-byte type give 2 numbers, and the remaining 2
    // bytes are written separately at the end.
    unsigned int count = length / size;
    // The numbers go through the writer's array form; bytes are moved, never converted through a value.
    switch (size) {
    case 2:
        writer.Write(reinterpret_cast<const unsigned short*>(data), count);
        break;
    case 4:
        writer.Write(reinterpret_cast<const unsigned int*>(data), count);
        break;
    // Only size 8 gets here, as 1 returned above and 2 and 4 have their own cases.
    default:
        writer.Write64(data, count);
        break;
    }
    // A value that is not a whole number of numbers keeps its last bytes, so that the element stays as long
    // as its header says.
    if (length % size)
        writer.Write(data + count * size, length % size);
}
