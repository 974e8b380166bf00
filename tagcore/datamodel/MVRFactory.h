#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/MDDEntry.h"
#include "tagcore/dictionary/MPrivateDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/foundation/VRAttributeNotFoundException.h"
#include "tagcore/foundation/VRTypingError.h"

class DICOMObject;

// Helpers of the factory that do not depend on its element class.
class TAGCORE_API MVRFactoryBase {
public:
    // The byte order and dictionary of an object (kept out of line so this header needs no DICOMObject).
    static TCEndian::EndianType EndianOf(const DICOMObject& object);
    static const InstanceSpecificDataDictionary* DictionaryOf(const DICOMObject& object);
    // A string type or UN.
    static int AcceptsString(unsigned short code);

    static constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
    static constexpr unsigned short kUI = VR::MakeTypeCode('U', 'I');
    static constexpr unsigned short kUL = VR::MakeTypeCode('U', 'L');
    static constexpr unsigned short kUS = VR::MakeTypeCode('U', 'S');
    static constexpr unsigned short kSS = VR::MakeTypeCode('S', 'S');
    static constexpr unsigned short kFL = VR::MakeTypeCode('F', 'L');
    static constexpr unsigned short kAT = VR::MakeTypeCode('A', 'T');
    static constexpr unsigned short kOB = VR::MakeTypeCode('O', 'B');
    static constexpr unsigned short kOF = VR::MakeTypeCode('O', 'F');
    static constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');
    static constexpr unsigned short kSQ = VR::MakeTypeCode('S', 'Q');
};

// Makes new elements from plain values for an object: a string, a list of strings, a UID, a 16- or 32-bit
// number, a signed 16-bit number, a 32-bit float, a list of tags, raw bytes or an empty sequence. With typing on, every element gets its type from
// the dictionary and a value whose kind does not fit that type is refused with VRTypingError (the element
// is deleted first, so nothing is left behind). Numbers are stored in the factory's byte order; the value of
// (7FE0,0010) comes from the pixel allocator. Every maker returns a new element that the caller owns.
template <class VRType>
class MVRFactory : public MVRFactoryBase {
public:
    // The object's byte order and dictionary (borrowed: the object must outlive the factory).
    MVRFactory(const DICOMObject& object, MemoryAllocater& allocater = VR::itsDefaultMemoryAllocater,
               MemoryAllocater& pixelAllocater = VR::itsDefaultMemoryAllocater, int typing = 1)
        : itsEndian(EndianOf(object)), itsTyping(typing), itsDictionary(DictionaryOf(object)),
          itsAllocater(&allocater), itsPixelAllocater(&pixelAllocater) {}
    // The given byte order over the process-wide default dictionary.
    MVRFactory(TCEndian::EndianType byteOrder, MemoryAllocater& allocater = VR::itsDefaultMemoryAllocater,
               MemoryAllocater& pixelAllocater = VR::itsDefaultMemoryAllocater, int typing = 1)
        : itsEndian(byteOrder), itsTyping(typing), itsDictionary(&gDefaultInstanceSpecificDataDictionary),
          itsAllocater(&allocater), itsPixelAllocater(&pixelAllocater) {}

    TCEndian::EndianType GetEndian() const { return itsEndian; }
    int IsTyping() const { return itsTyping; }
    const InstanceSpecificDataDictionary& GetDataDictionary() const { return *itsDictionary; }

    // Public makers.
    VRType* GetVR(unsigned short group, unsigned short element, const RWCString& value, char pad) const {
        return InternalGetVR(group, element, value, pad, nullptr);
    }
    VRType* GetVR(unsigned short group, unsigned short element, const UID& uid) const {
        return InternalGetVR(group, element, uid, nullptr);
    }
    VRType* GetVR(unsigned short group, unsigned short element, unsigned int value) const {
        return InternalGetVR(group, element, value, nullptr);
    }
    VRType* GetVR(const MAttributeTag& tag, const RWCString& value, char pad) const {
        return InternalGetVR(tag.GetGroup(), tag.GetElement(), value.data(), value.length(), pad, nullptr);
    }
    SequenceVR* GetSequenceVR(unsigned short group, unsigned short element) const {
        return InternalGetSequenceVR(group, element, nullptr);
    }
    // An empty sequence of the standard attribute with the keyword; a keyword the dictionary lacks raises
    // VRAttributeNotFoundException "MVRFactory<VRType>::GetSequenceVR(<keyword>)".
    SequenceVR* GetSequenceVR(const RWCString& keyword) const {
        const MDDEntry* entry = itsDictionary->Find(keyword, RWCString());
        if (!entry) {
            RWCString where("MVRFactory<VRType>::GetSequenceVR(");
            where += keyword;
            where += ")";
            throw VRAttributeNotFoundException(where.data());
        }
        return InternalGetSequenceVR(entry->GetGroup(), entry->GetElement(), entry);
    }
    // A 16-bit element named by the creator's private dictionary, at the entry's group and element offset;
    // the caller places it with DICOMObject::Push(creator, keyword, element) or renumbers it.
    VRType* GetPrivateVR(const RWCString& creator, const RWCString& keyword, unsigned short value) const {
        const MDDEntry* entry = itsDictionary->Find(keyword, creator);
        if (!entry) {
            RWCString where("MVRFactory<VRType>::GetPrivateVR(");
            where += creator;
            where += ", ";
            where += keyword;
            where += ", UINT16)";
            throw VRAttributeNotFoundException(where.data());
        }
        return InternalGetVR(entry->GetGroup(), entry->GetElement(), value, entry);
    }

    // Private elements named by the creator and the element's offset in the creator's block (0x00 to 0xFF),
    // from the creator's private dictionary: a text, one 16-bit number, or no value. The element has the
    // dictionary entry's group and offset; the caller places it with DICOMObject::ReplaceVR(creator, element),
    // which moves it into the creator's block. A creator or offset the catalog does not know throws
    // VRAttributeNotFoundException.
    VRType* GetPrivateVR(const RWCString& creator, unsigned short elementByte, const char* text, size_t length,
                         char pad) const {
        const MDDEntry* entry = PrivateEntry(creator, elementByte, ", UINT16, const char*, size_t, char)");
        return InternalGetVR(entry->GetGroup(), entry->GetElement(), text, length, pad, entry);
    }
    VRType* GetPrivateVR(const RWCString& creator, unsigned short elementByte, unsigned short value) const {
        const MDDEntry* entry = PrivateEntry(creator, elementByte, ", UINT16, UINT16)");
        return InternalGetVR(entry->GetGroup(), entry->GetElement(), value, entry);
    }
    VRType* GetPrivateVR(const RWCString& creator, unsigned short elementByte) const {
        const MDDEntry* entry = PrivateEntry(creator, elementByte, ", UINT16)");
        std::unique_ptr<VRType> made(NewElement(entry->GetGroup(), entry->GetElement()));
        if (itsTyping)
            entry->SetVRType(*made);
        return made.release();
    }

    // Makers with an optional dictionary entry (null: the dictionary types the element).
    VRType* InternalGetVR(unsigned short group, unsigned short element, const RWCString& value, char pad,
                          const MDDEntry* entry) const {
        return MakeString(group, element, value.data(), value.length(), pad, entry,
                          "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const RWCString&, char)", "string");
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, const char* text, size_t length, char pad,
                          const MDDEntry* entry) const {
        return MakeString(group, element, text, length, pad, entry,
                          "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const char*, size_t, char)", "string");
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, const RWTValOrderedVector<RWCString>& values,
                          char pad, const MDDEntry* entry) const {
        static const char* const where =
            "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const RWTValOrderedVector<RWCString>&, char)";
        if (values.entries() < 2) {
            if (values.entries() == 1)
                return MakeString(group, element, values[0].data(), values[0].length(), pad, entry, where, "string");
            return MakeString(group, element, nullptr, 0, pad, entry, where, "string");
        }
        std::unique_ptr<VRType> made(NewElement(group, element));
        Type(*made, entry, where, "multi-valued string", &MVRFactoryBase::AcceptsString);
        size_t total = values.entries() - 1;
        for (size_t i = 0; i < values.entries(); ++i)
            total += values[i].length();
        std::unique_ptr<char[]> joined(new char[total]);
        size_t at = 0;
        for (size_t i = 0; i < values.entries(); ++i) {
            if (i > 0)
                joined[at++] = '\\';
            if (values[i].length())
                std::memcpy(joined.get() + at, values[i].data(), values[i].length());
            at += values[i].length();
        }
        char padding = made->GetTypeCode() == kUI ? '\0' : pad;
        made->SetData(reinterpret_cast<const unsigned char*>(joined.get()), static_cast<unsigned int>(total), padding);
        Retype(*made, entry);
        return made.release();
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, const UID& uid, const MDDEntry* entry) const {
        std::unique_ptr<VRType> made(
            new VRType(group, element, uid, itsEndian, AllocaterFor(group, element)));
        if (itsTyping) {
            if (!TypeAndTest(*made, entry, "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const UID&)", "UID",
                             &AcceptsUID))
                made->SetTypeCode(kUI);
        }
        return made.release();
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, unsigned int value,
                          const MDDEntry* entry) const {
        return MakeNumber(group, element, value, entry, "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, UINT32)",
                          "UINT32", &AcceptsUL);
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, unsigned short value,
                          const MDDEntry* entry) const {
        return MakeNumber(group, element, value, entry, "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, UINT16)",
                          "UINT16", &AcceptsUS);
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, short value, const MDDEntry* entry) const {
        return MakeNumber(group, element, static_cast<unsigned short>(value), entry,
                          "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, INT16)", "INT16", &AcceptsSS);
    }
    // A float element typed UN (a tag no dictionary knows) becomes FL, so that it is written as a float.
    VRType* InternalGetVR(unsigned short group, unsigned short element, float value, const MDDEntry* entry) const {
        unsigned int bits = 0;
        std::memcpy(&bits, &value, 4);
        std::unique_ptr<VRType> made(MakeNumber(group, element, bits, entry,
                                                "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, FLOAT)", "FLOAT",
                                                &AcceptsFL));
        if (itsTyping && made->GetTypeCode() == kUN)
            made->SetTypeCode(kFL);
        return made.release();
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, RWTValOrderedVector<MAttributeTag>& tags,
                          const MDDEntry* entry) const {
        static const char* const where =
            "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, RWTValOrderedVector<MAttributeTag>&)";
        std::unique_ptr<VRType> made(NewElement(group, element));
        Type(*made, entry, where, "RWTValOrderedVector<MAttributeTag>", &AcceptsAT);
        if (tags.entries() == 0)
            return made.release();
        unsigned int length = static_cast<unsigned int>(tags.entries() * 4);
        made->SetLength(length);
        unsigned char* out = made->AllocateData(length);
        for (size_t i = 0; i < tags.entries(); ++i) {
            unsigned short pair[2] = {tags[i].GetGroup(), tags[i].GetElement()};
            if (itsEndian != TCEndian::LittleEndian) {
                pair[0] = TCEndian::SwitchEndian(pair[0]);
                pair[1] = TCEndian::SwitchEndian(pair[1]);
            }
            std::memcpy(out + i * 4, pair, 4);
        }
        return made.release();
    }
    VRType* InternalGetVR(unsigned short group, unsigned short element, const unsigned char* data, size_t length,
                          char /*pad: an odd length is always padded with 0*/, const MDDEntry* entry) const {
        static const char* const where =
            "MVRFactory<VRType>::InternalGetVR(UINT16, UINT16, const unsigned char*, size_t, char)";
        std::unique_ptr<VRType> made(NewElement(group, element));
        Type(*made, entry, where, "binary byte, float, or word", &AcceptsBinary);
        if (length != 0)
            made->SetData(data, static_cast<unsigned int>(length), '\0');
        return made.release();
    }
    SequenceVR* InternalGetSequenceVR(unsigned short group, unsigned short element, const MDDEntry* entry) const {
        std::unique_ptr<SequenceVR> made(new SequenceVR(group, element, itsEndian, AllocaterFor(group, element)));
        if (itsTyping) {
            if (!TypeAndTest(*made, entry, "MVRFactory<VRType>::InternalGetSequenceVR(UINT16, UINT16, UINT16)",
                             "sequence", &AcceptsSQ))
                made->SetTypeCode(kSQ);
        }
        return made.release();
    }

private:
    using Accepts = int (*)(unsigned short);
    static int AcceptsUID(unsigned short c) { return c == kUI || c == kUN; }
    static int AcceptsUL(unsigned short c) { return c == kUL || c == kUN; }
    static int AcceptsUS(unsigned short c) { return c == kUS || c == kUN; }
    static int AcceptsSS(unsigned short c) { return c == kSS || c == kUN; }
    static int AcceptsFL(unsigned short c) { return c == kFL || c == kUN; }
    static int AcceptsAT(unsigned short c) { return c == kAT || c == kUN; }
    static int AcceptsBinary(unsigned short c) { return c == kOB || c == kOF || c == kOW || c == kUN; }
    static int AcceptsSQ(unsigned short c) { return c == kSQ; }

    // The private dictionary entry of the creator's element offset; throws when the catalog has none.
    const MDDEntry* PrivateEntry(const RWCString& creator, unsigned short elementByte, const char* form) const {
        const MPrivateDataDictionary* dictionary = itsDictionary->GetCatalog().Find(creator);
        const MDDEntry* entry = dictionary && elementByte <= 0xFF ? dictionary->Find(elementByte) : nullptr;
        if (!entry) {
            RWCString where("MVRFactory<VRType>::GetPrivateVR(");
            where += creator;
            where += form;
            throw VRAttributeNotFoundException(where.data(), creator, elementByte);
        }
        return entry;
    }
    MemoryAllocater& AllocaterFor(unsigned short group, unsigned short element) const {
        return (group == 0x7FE0 && element == 0x0010) ? *itsPixelAllocater : *itsAllocater;
    }
    VRType* NewElement(unsigned short group, unsigned short element) const {
        return new VRType(group, element, itsEndian, AllocaterFor(group, element));
    }
    // Types the element from the entry or the dictionary and tests the result; throws (the caller's
    // unique_ptr deletes the element) when the type does not fit. No entry found: no test, and false.
    bool TypeAndTest(VR& element, const MDDEntry* entry, const char* where, const char* typeText,
                     Accepts accepts) const {
        bool found = true;
        if (entry)
            entry->SetVRType(element);
        else
            found = itsDictionary->TypeVR(element) != 0;
        if (found && !accepts(element.GetTypeCode()))
            throw VRTypingError(where, element.GetGroup(), element.GetElement(), typeText, element.GetTypeCode());
        return found;
    }
    void Type(VR& element, const MDDEntry* entry, const char* where, const char* typeText, Accepts accepts) const {
        if (itsTyping)
            TypeAndTest(element, entry, where, typeText, accepts);
    }
    // A private creator element is typed by its value: once the value is there, an element the dictionary
    // left UN is asked again.
    void Retype(VR& element, const MDDEntry* entry) const {
        if (itsTyping && !entry && element.GetTypeCode() == kUN)
            itsDictionary->TypeVR(element);
    }
    // One 16- or 32-bit value, stored in the factory's byte order.
    template <class Bits>
    VRType* MakeNumber(unsigned short group, unsigned short element, Bits value, const MDDEntry* entry,
                       const char* where, const char* typeText, Accepts accepts) const {
        std::unique_ptr<VRType> made(NewElement(group, element));
        Type(*made, entry, where, typeText, accepts);
        Bits stored = itsEndian == TCEndian::LittleEndian ? value : TCEndian::SwitchEndian(value);
        const unsigned int size = sizeof stored;
        made->SetLength(size);
        std::memcpy(made->AllocateData(size), &stored, size);
        return made.release();
    }
    VRType* MakeString(unsigned short group, unsigned short element, const char* text, size_t length, char pad,
                       const MDDEntry* entry, const char* where, const char* typeText) const {
        std::unique_ptr<VRType> made(NewElement(group, element));
        Type(*made, entry, where, typeText, &MVRFactoryBase::AcceptsString);
        if (length != 0) {
            char padding = made->GetTypeCode() == kUI ? '\0' : pad;
            made->SetData(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(length), padding);
            Retype(*made, entry);
        }
        return made.release();
    }

    TCEndian::EndianType itsEndian;
    int itsTyping;
    const InstanceSpecificDataDictionary* itsDictionary;
    MemoryAllocater* itsAllocater;
    MemoryAllocater* itsPixelAllocater;
};
