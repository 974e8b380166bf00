/*
 * Reads, writes, copies and compares the user-information item, made of three sub-items held by
 * value and a list of role selections held as heap copies that this object owns. Writing measures
 * first: Write checks the total, Size stores it as the item length, then the header and sub-items
 * go out in a fixed order. ReadDynamic starts behind the type byte and walks through the sub-items
 * until the announced length is used up. The stored lengths take part in comparison, so reading or
 * sizing an item can change what it equals.
 */
#include "tagcore/network/UserInformationItem.h"

#include <memory>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/network/PDUCodec.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

UserInformationItem::UserInformationItem()
    : itsItemType(itsType), itsReserved(0), itsItemLength(0), itsIgnoredLength(0) {}

// Delegating to the default constructor completes the object before the assignment starts, so if
// copying a role throws, the destructor still runs and frees the roles copied so far.
UserInformationItem::UserInformationItem(const UserInformationItem& other) : UserInformationItem() {
    *this = other;
}

UserInformationItem& UserInformationItem::operator=(const UserInformationItem& other) {
    // Without this check, clearing the list further down would destroy the very roles that are
    // about to be copied.
    if (this == &other)
        return *this;
    itsReserved = other.itsReserved;
    itsItemLength = other.itsItemLength;
    itsIgnoredLength = other.itsIgnoredLength;
    itsMaximumLengthSubItem = other.itsMaximumLengthSubItem;
    itsImplementationClassUIDSubItem = other.itsImplementationClassUIDSubItem;
    itsImplementationVersionNameSubItem = other.itsImplementationVersionNameSubItem;
    ClearSCPSCURoles();
    for (const SCPSCURoleSelectSubItem* role : other.itsRoles) {
        // The list holds plain pointers, so the unique_ptr owns the copy until append has
        // returned. If append throws, the copy is freed and not leaked.
        std::unique_ptr<SCPSCURoleSelectSubItem> copy(new SCPSCURoleSelectSubItem(*role));
        itsRoles.append(copy.get());
        copy.release();
    }
    return *this;
}

UserInformationItem::~UserInformationItem() {
    ClearSCPSCURoles();
}

void UserInformationItem::AddSCPSCURole(const SCPSCURoleSelectSubItem& role) {
    // The role stored first wins: adding SCP 1/SCU 0 and then SCP 0/SCU 1 for the same UID leaves
    // 1/0.
    if (ContainsSCPSCURole(role))
        return;
    std::unique_ptr<SCPSCURoleSelectSubItem> copy(new SCPSCURoleSelectSubItem(role));
    itsRoles.append(copy.get());
    copy.release();
}

// Deletes the roles as well as emptying the list, so a pointer obtained earlier from GetSCPSCURole
// dangles after this call, and equally after an assignment or a ReadDynamic, which both come
// through here.
void UserInformationItem::ClearSCPSCURoles() {
    itsRoles.clearAndDestroy();
}

int UserInformationItem::ContainsSCPSCURole(const SCPSCURoleSelectSubItem& role) const {
    return GetSCPSCURole(role) != nullptr ? 1 : 0;
}

// Linear search that returns the first match. The pointer still belongs to this item, and null
// means there is no such role.
const SCPSCURoleSelectSubItem* UserInformationItem::GetSCPSCURole(const SCPSCURoleSelectSubItem& role) const {
    for (const SCPSCURoleSelectSubItem* stored : itsRoles)
        if (*stored == role)
            return stored;
    return nullptr;
}

// Prints the lengths as last stored and computes nothing, so a newly built item that was neither
// sized nor read shows an item length of 0.
void UserInformationItem::Dump(LogStream& log) const {
    log << "User Information:\n"
        << "\tItem Length:             " << static_cast<unsigned>(itsItemLength) << "\n"
        << "\tMaximum PDU Length:      " << itsMaximumLengthSubItem.Get() << "\n"
        << "\tImplementation Class:    "
        << PDUCodec::UIDForDump(itsImplementationClassUIDSubItem.ImplementationName()) << "\n"
        << "\tImplementation Version:  "
        << static_cast<const char*>(itsImplementationVersionNameSubItem.Version()) << "\n"
        << "\tIgnored Subitems Length: " << itsIgnoredLength << "\n";
    for (const SCPSCURoleSelectSubItem* role : itsRoles)
        log << "SCP/SCU Role Select:\n"
            << "\tItem Length: " << static_cast<unsigned>(role->GetItemLength()) << "\n"
            << "\tSOP Class:   " << PDUCodec::UIDForDump(role->GetName()) << "\n"
            << "\tSCU Role:    " << SCPSCURoleSelectSubItem::RoleToString(role->SCURole()) << "\n"
            << "\tSCP Role:    " << SCPSCURoleSelectSubItem::RoleToString(role->SCPRole()) << "\n";
}

int UserInformationItem::operator==(const UserInformationItem& other) const {
    // The reserved byte is left out. Comparing the number of roles here is what lets the loop
    // below index both lists with the same i; order matters, so the same roles in another sequence
    // are unequal.
    if (!(itsItemType == other.itsItemType && itsMaximumLengthSubItem == other.itsMaximumLengthSubItem &&
          itsImplementationClassUIDSubItem == other.itsImplementationClassUIDSubItem &&
          itsImplementationVersionNameSubItem == other.itsImplementationVersionNameSubItem &&
          itsItemLength == other.itsItemLength && itsIgnoredLength == other.itsIgnoredLength &&
          itsRoles.entries() == other.itsRoles.entries()))
        return 0;
    for (size_t i = 0; i < itsRoles.entries(); ++i)
        if (!(*itsRoles(i) == *other.itsRoles(i)))
            return 0;
    return 1;
}

unsigned long UserInformationItem::EncodedLength() {
    // Summed in unsigned long because the 16-bit item length would hide an overflow: 65540 would
    // turn into 4 there.
    unsigned long length = itsMaximumLengthSubItem.Size() + itsImplementationClassUIDSubItem.Size() +
                           itsImplementationVersionNameSubItem.Size();
    for (SCPSCURoleSelectSubItem* role : itsRoles)
        length += role->Size();
    return length;
}

unsigned UserInformationItem::Size() {
    // Skipped sub-items are not written back, so they must not linger in the count once the item
    // is measured for output.
    itsIgnoredLength = 0;
    itsItemLength = static_cast<unsigned short>(EncodedLength());
    // The 4 covers type, reserved byte and two-byte length, so sub-items of 60 bytes give 64. The
    // value is right only while the sum fits 16 bits, which Write checks beforehand.
    return itsItemLength + 4u;
}

int UserInformationItem::Write(PDUOutputStream& stream) {
    if (EncodedLength() > 0xFFFF)
        return 0;
    // Refreshes the item length that goes out below; a value left from an earlier read, or from
    // before a role was added, would announce the wrong number of bytes.
    Size();
    stream.DULWrite(itsItemType);
    stream.DULWrite(itsReserved);
    stream.DULWrite(itsItemLength);
    // A failure from here on returns 0 with the header already in the stream, so the caller has to
    // treat the PDU as incomplete.
    if (!itsMaximumLengthSubItem.Write(stream) || !itsImplementationClassUIDSubItem.Write(stream) ||
        !itsImplementationVersionNameSubItem.Write(stream))
        return 0;
    for (SCPSCURoleSelectSubItem* role : itsRoles)
        if (!role->Write(stream))
            return 0;
    return 1;
}

int UserInformationItem::Read(PDUInputStream& stream, unsigned& count) {
    return PDUCodec::ReadItem(*this, itsItemType, stream, count, "UserInformationItem::Read: ",
                              PDUCodec::TypeText::Hex);
}

namespace {

// Passes over a sub-item this toolkit does not negotiate; its byte count after the type byte.
unsigned SkipSubItem(PDUInputStream& stream, const char* shortText) {
    unsigned char reserved = 0;
    unsigned short length = 0;
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail(shortText, TCEndOfFile);
    // The length is compared with what the stream still offers before anything is skipped, and an
    // empty sub-item needs no Skip call.
    if (length > stream.GetAvailableLength() || (length != 0 && stream.Skip(length) != length))
        PDUCodec::Fail(shortText, TCEndOfFile);
    // The 3 stands for the reserved byte and the length field, so a value of 4 bytes gives 7. The
    // type byte was read by the caller, who adds it.
    return length + 3u;
}

} // namespace

int UserInformationItem::ReadDynamic(PDUInputStream& stream, unsigned& count) {
    const char* const badLength = "UserInformationItem::ReadDynamic: invalid item length";
    // Both are built up inside the loop, so they have to start empty; reading twice into one
    // object would otherwise mix the roles and skipped bytes of two items.
    itsIgnoredLength = 0;
    ClearSCPSCURoles();
    unsigned char reserved = 0;
    unsigned short length = 0;
    if (stream.DULRead(reserved) != 1 || stream.DULRead(length) != 2)
        PDUCodec::Fail("UserInformationItem::ReadDynamic: EOF while reading body", TCEndOfFile);
    itsReserved = reserved;
    itsItemLength = length;
    if (length > stream.GetAvailableLength())
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    // Lives until the function returns, so the sub-item reads below all happen while it is in
    // force.
    PDUInputStream::ItemBound bound(stream, length);

    // Signed and wide on purpose: a sub-item that takes more than is left makes this negative and
    // ends the loop, where an unsigned value would wrap and keep it going. The 3 below counts the
    // reserved byte and length field already read.
    long long left = length;
    long long consumed = 3;
    while (left > 0) {
        // Not even a sub-item header fits into what the length leaves.
        if (left < 4)
            PDUCodec::Fail(badLength, TCItemLengthMismatch);
        unsigned char type = 0;
        if (stream.DULRead(type) != 1)
            PDUCodec::Fail("UserInformationItem::ReadDynamic: EOF while reading subitem type", TCEndOfFile);
        unsigned subCount = 0;
        switch (type) {
        case MaximumLengthSubItem::itsType:
            if (!itsMaximumLengthSubItem.ReadDynamic(stream, subCount))
                PDUCodec::Fail("UserInformationItem::ReadDynamic: EOF while reading itsMaximumLengthSubItem",
                               TCEndOfFile);
            break;
        case ImplementationClassUIDSubItem::itsType:
            if (!itsImplementationClassUIDSubItem.ReadDynamic(stream, subCount))
                PDUCodec::Fail(
                    "UserInformationItem::ReadDynamic: EOF while reading ImplementationClassUIDSubItem",
                    TCEndOfFile);
            break;
        case 0x53:
            subCount = SkipSubItem(
                stream, "UserInformationItem::ReadDynamic: EOF while reading AsynchronousOperationsWindow "
                        "subitem");
            itsIgnoredLength += subCount;
            break;
        case SCPSCURoleSelectSubItem::itsType: {
            std::unique_ptr<SCPSCURoleSelectSubItem> role(new SCPSCURoleSelectSubItem());
            if (!role->ReadDynamic(stream, subCount))
                PDUCodec::Fail("UserInformationItem::ReadDynamic: EOF while reading SCPSCURoleSelectSubItem",
                               TCEndOfFile);
            // Appended without the duplicate test of AddSCPSCURole, so a role the peer sends twice
            // is stored twice and GetSCPSCURole finds the earlier one.
            itsRoles.append(role.get());
            role.release();
            break;
        }
        case ImplementationVersionNameSubItem::itsType:
            if (!itsImplementationVersionNameSubItem.ReadDynamic(stream, subCount))
                PDUCodec::Fail(
                    "UserInformationItem::ReadDynamic: EOF while reading ImplementationVersionNameSubItem "
                    "subitem",
                    TCEndOfFile);
            break;
        case 0x56:
            subCount = SkipSubItem(
                stream, "UserInformationItem::ReadDynamic: EOF while reading ExtendedSOPClassNegotiation "
                        "subitem");
            itsIgnoredLength += subCount;
            break;
        default:
            // User identity and every other sub-item we do not negotiate: passed over, never refused.
            subCount = SkipSubItem(stream,
                                   "UserInformationItem::ReadDynamic: EOF while reading unsupported subitem");
            itsIgnoredLength += subCount;
            break;
        }
        // The extra 1 is the type byte, which subCount leaves out: a skipped sub-item with 4 value
        // bytes reports 7 and uses up 8.
        left -= static_cast<long long>(subCount) + 1;
        consumed += static_cast<long long>(subCount) + 1;
    }
    // Catches a last sub-item that overshoots. With length 8 and one sub-item taking 12 bytes,
    // consumed is 15 where 11 is required.
    if (consumed != static_cast<long long>(length) + 3)
        PDUCodec::Fail(badLength, TCItemLengthMismatch);
    count = static_cast<unsigned>(consumed);
    return 1;
}
