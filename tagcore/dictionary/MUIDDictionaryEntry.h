#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/foundation/TagcoreApi.h"

// One entry of the UID dictionary: the kind of UID, the basic encoding of a transfer syntax, the UID,
// its mnemonic and a description.
class TAGCORE_API MUIDDictionaryEntry {
public:
    enum UIDType {
        Invalid = 0,
        TransferSyntax = 1,       // TS
        SOPClass = 2,             // SC
        MetaSOPClass = 3,         // MC
        WellKnownSOPInstance = 4, // SI
        ApplicationContext = 5,   // AC
        UserDefined1 = 6,         // U1
        UserDefined2 = 7          // U2
    };

    MUIDDictionaryEntry(UIDType type, TransferSyntaxType::BasicTransferSyntaxType basicType, const RWCString& uid,
                        const RWCString& mnemonic, const RWCString& description);
    // Parses one line of a UID dictionary file; throws InvalidEntryDescriptionException.
    explicit MUIDDictionaryEntry(const RWCString& line);

    UIDType GetType() const { return itsType; }
    TransferSyntaxType::BasicTransferSyntaxType GetBasicTransferSyntaxType() const { return itsBasicType; }
    const RWCString& GetUID() const { return itsUID; }
    const RWCString& GetMnemonic() const { return itsMnemonic; }
    const RWCString& GetDescription() const { return itsDescription; }

    // Entries are equal when their UIDs are.
    int operator==(const MUIDDictionaryEntry& other) const { return itsUID == other.itsUID; }
    int operator!=(const MUIDDictionaryEntry& other) const { return !(*this == other); }

    static int UIDTypeOK(UIDType type);
    // "TS", "SC", "MC", "SI", "AC", "U1", "U2"; empty for anything else.
    static RWCString UIDTypeToString(UIDType type);
    // Exact match; Invalid for anything else.
    static UIDType StringToUIDType(const RWCString& text);

private:
    UIDType itsType;
    TransferSyntaxType::BasicTransferSyntaxType itsBasicType;
    RWCString itsUID;
    RWCString itsMnemonic;
    RWCString itsDescription;
};
