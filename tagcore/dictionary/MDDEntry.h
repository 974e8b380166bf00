#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/TagcoreApi.h"

class VR;

// One entry of a data dictionary: a tag with its value type, value multiplicity, keyword and description.
// The entry is its own key (it is the tag).
class TAGCORE_API MDDEntry : public MAttributeTag {
public:
    // The names are the exact spellings of the dictionary files. A choice of several representations is
    // coded as its first alternative; NONE is coded as UN. OD to UV are the representations added to the
    // standard after the original list.
    enum ValueType {
        AE = 0, AS, AT, CS, DA, DS, DT, FL, FD, IS, LO, LT, OB, OF, OW, PN, SH, SL, SQ, SS, ST, TM, UI, UL, UN,
        US, UT, OW_or_OB, US_US_or_SS_US, US_or_SS, US_or_SS_or_OW, NONE,
        OD, OL, OV, SV, UC, UR, UV,
        InvalidValueType // what the parsers give for a name they do not know
    };
    static constexpr int NumberOfValueTypes = InvalidValueType;

    MDDEntry(const MAttributeTag& tag, ValueType type, unsigned vmMin, unsigned vmMax, const RWCString& name,
             const RWCString& description);
    // Note the order: element first, then group.
    MDDEntry(unsigned short element, unsigned short group, ValueType type, unsigned vmMin, unsigned vmMax,
             const RWCString& name, const RWCString& description);
    // Parses one entry line of a dictionary file; throws InvalidEntryDescriptionException with the line.
    explicit MDDEntry(const RWCString& line);
    MDDEntry(const MDDEntry&) = default;
    MDDEntry& operator=(const MDDEntry&) = default;
    ~MDDEntry() override;

    ValueType GetType() const { return itsType; }
    unsigned short GetTypeAsUshort() const { return ValueTypeToUShort(itsType); }
    int IsStringType() const { return IsStringType(itsType); }
    // Throws InvalidValueTypeException for a value the enumeration does not name; the type is then kept.
    void SetType(ValueType type);
    // Gives the element the 16-bit code of this entry's type.
    void SetVRType(VR& element) const;

    unsigned VMMin() const { return itsVMMin; }
    unsigned VMMax() const { return itsVMMax; }
    const RWCString& Name() const { return itsName; }
    const RWCString& Description() const { return itsDescription; }
    void VMMin(unsigned v) { itsVMMin = v; }
    void VMMax(unsigned v) { itsVMMax = v; }
    void Name(const RWCString& name) { itsName = name; }
    void Description(const RWCString& description) { itsDescription = description; }

    static int ValueTypeOK(ValueType type);
    static int IsStringType(ValueType type);
    static RWCString ValueTypeToString(ValueType type);
    // The exact name's value, or InvalidValueType.
    static ValueType StringToValueType(const RWCString& name);
    static ValueType StringToValueType(const char* name, size_t length);
    static unsigned short ValueTypeToUShort(ValueType type);
    static RWCString UShortToTypeString(unsigned short code);
    static unsigned short TypeStringToUShort(const RWCString& text);
    static ValueType UShortToValueType(unsigned short code);
    static unsigned int Hash(const MAttributeTag& tag) { return tag.Hash(); }

private:
    ValueType itsType;
    unsigned itsVMMin;
    unsigned itsVMMax;
    RWCString itsName;
    RWCString itsDescription;
};
