/*
 * Parses one line of a UID dictionary into an entry and converts between UID types and their
 * two-letter codes. The parsing constructor takes fields off the front of a working copy of the
 * line, in the order type, UID, mnemonic, description and, for a transfer syntax only, basic
 * encoding. A field that breaks the rules throws with the line in the message.
 */
#include "tagcore/dictionary/MUIDDictionaryEntry.h"

#include "tagcore/foundation/InvalidEntryDescriptionException.h"

namespace {

// Indexed by UIDType value, so the order must follow the enum. Index 0 is never read.
const char* const kTypeNames[] = {"", "TS", "SC", "MC", "SI", "AC", "U1", "U2"};

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void Refuse(const RWCString& message) { throw InvalidEntryDescriptionException(message.data(), RWCString(), 0); }

// Takes the next comma-separated field off the front of rest (or all of rest when last), with the
// field rules of the dictionary files. Refuses the line when the field is missing or empty.
RWCString TakeField(const RWCString& line, std::string& rest, bool last) {
    // Example: from SC, "A, B" , x the first call returns SC. The second skips the blank, finds
    // the closing quote, steps over the blank to the comma and returns A, B without its quotes,
    // leaving the blank and x for the last call.
    size_t start = 0;
    while (start < rest.size() && IsBlankOrTab(rest[start]))
        ++start;
    rest.erase(0, start);
    std::string field;
    // The last field takes everything left, so commas inside it need no quotes; a single trailing
    // comma is still dropped below.
    if (last) {
        field = rest;
        rest.clear();
    } else if (!rest.empty() && rest[0] == '"') {
        // A quote, anything but quotes, a quote, blanks or tabs, a comma.
        size_t close = rest.find('"', 1);
        if (close == std::string::npos)
            Refuse(line);
        size_t p = close + 1;
        while (p < rest.size() && IsBlankOrTab(rest[p]))
            ++p;
        // Text between the closing quote and the comma, as in "a"b, refuses the line.
        if (p >= rest.size() || rest[p] != ',')
            Refuse(line);
        field = rest.substr(0, p + 1);
        rest.erase(0, p + 1);
    } else {
        // At least one character up to and including the next comma.
        size_t comma = rest.find(',');
        if (rest.empty() || comma == 0 || comma == std::string::npos)
            Refuse(line);
        field = rest.substr(0, comma + 1);
        rest.erase(0, comma + 1);
    }
    if (field.empty())
        Refuse(line);
    if (field.back() == ',')
        field.pop_back();
    while (!field.empty() && IsBlankOrTab(field.back()))
        field.pop_back();
    // Reached when a last field is nothing but a comma.
    if (field.empty())
        Refuse(line);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    // A quoted field with nothing between its quotes ends here, with its own message.
    if (field.empty())
        Refuse(line + ": Empty item");
    return RWCString(field);
}

} // namespace

MUIDDictionaryEntry::MUIDDictionaryEntry(UIDType type, TransferSyntaxType::BasicTransferSyntaxType basicType,
                                         const RWCString& uid, const RWCString& mnemonic,
                                         const RWCString& description)
    : itsType(type), itsBasicType(basicType), itsUID(uid), itsMnemonic(mnemonic), itsDescription(description) {}

MUIDDictionaryEntry::MUIDDictionaryEntry(const RWCString& line)
    : itsType(Invalid), itsBasicType(TransferSyntaxType::TSUnknown) {
    // A copy, since TakeField eats it from the front while line stays whole for the error
    // messages.
    std::string rest = line.std();
    RWCString typeText = TakeField(line, rest, false);
    itsType = StringToUIDType(typeText);
    if (itsType == Invalid)
        Refuse(line);
    itsUID = TakeField(line, rest, false);
    itsMnemonic = TakeField(line, rest, false);
    // Decides whether the line has four or five fields. A transfer syntax is followed by its
    // encoding, so its description must be quoted if it contains a comma.
    bool transferSyntax = itsType == TransferSyntax;
    itsDescription = TakeField(line, rest, !transferSyntax);
    if (transferSyntax) {
        RWCString basic = TakeField(line, rest, true);
        if (basic == "TSLEI")
            itsBasicType = TransferSyntaxType::TSLEI;
        else if (basic == "TSLEE")
            itsBasicType = TransferSyntaxType::TSLEE;
        else if (basic == "TSBEE")
            itsBasicType = TransferSyntaxType::TSBEE;
        else
            Refuse(line + ": Unknown transfer syntax type (" + basic + ")");
    }
}

// Guards the index into kTypeNames; the bounds must change with the enum and the table.
int MUIDDictionaryEntry::UIDTypeOK(UIDType type) { return type >= 1 && type <= 7; }

RWCString MUIDDictionaryEntry::UIDTypeToString(UIDType type) {
    return UIDTypeOK(type) ? RWCString(kTypeNames[type]) : RWCString();
}

MUIDDictionaryEntry::UIDType MUIDDictionaryEntry::StringToUIDType(const RWCString& text) {
    for (int t = 1; t <= 7; ++t)
        if (text == kTypeNames[t])
            return static_cast<UIDType>(t);
    return Invalid;
}
