/*
 * Keeps the preamble and the group 0002 values of a Part 10 file and converts between them and a
 * DICOMDataObject. The values come in singly through Init, out of a parsed object through the
 * reading constructor, or from another header through CopyFrom; AsDICOMDataObject builds the
 * elements again. The header owns its two raw buffers, itsPreamble and itsPrivateInformation, and
 * frees them with delete[], so a buffer handed to it must come from new[] and must not be freed by
 * the giver.
 */
#include "tagcore/files/Part10Header.h"

#include <cstring>
#include <memory>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/AETitle.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/ConstructorError.h"

namespace {
const unsigned short Meta = 0x0002;

// Group 0002 has fixed value representations; an element the dictionary cannot type still gets its own.
void PushTyped(DICOMDataObject& object, VR* element, char first, char second) {
    if (element->GetTypeCode() == VR::MakeTypeCode('U', 'N') || element->GetTypeCode() == 0)
        element->SetTypeCode(VR::MakeTypeCode(first, second));
    object.Push(element);
}
} // namespace

Part10Header::Part10Header(const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                           const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                           const RWCString& implementationVersionName) {
    // No source title is given, so it stays empty and AsDICOMDataObject puts the default AE title
    // in its place.
    Init(nullptr, sopClassUID, sopInstanceUID, transferSyntaxUID, implementationClassUID, implementationVersionName,
         RWCString(), RWCString(), nullptr, 0);
}

Part10Header::Part10Header(const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                           const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                           const RWCString& implementationVersionName, const RWCString& sourceAETitle) {
    Init(nullptr, sopClassUID, sopInstanceUID, transferSyntaxUID, implementationClassUID, implementationVersionName,
         sourceAETitle, RWCString(), nullptr, 0);
}

Part10Header::Part10Header(unsigned char* preamble, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                           const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                           const RWCString& implementationVersionName, const RWCString& sourceAETitle) {
    Init(preamble, sopClassUID, sopInstanceUID, transferSyntaxUID, implementationClassUID, implementationVersionName,
         sourceAETitle, RWCString(), nullptr, 0);
}

Part10Header::Part10Header(const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                           const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                           const RWCString& implementationVersionName, const RWCString& sourceAETitle,
                           const RWCString& privateCreatorUID, unsigned char* privateInformation,
                           unsigned int privateInformationLength) {
    Init(nullptr, sopClassUID, sopInstanceUID, transferSyntaxUID, implementationClassUID, implementationVersionName,
         sourceAETitle, privateCreatorUID, privateInformation, privateInformationLength);
}

Part10Header::Part10Header(unsigned char* preamble, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                           const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                           const RWCString& implementationVersionName, const RWCString& sourceAETitle,
                           const RWCString& privateCreatorUID, unsigned char* privateInformation,
                           unsigned int privateInformationLength) {
    Init(preamble, sopClassUID, sopInstanceUID, transferSyntaxUID, implementationClassUID, implementationVersionName,
         sourceAETitle, privateCreatorUID, privateInformation, privateInformationLength);
}

// Stores the two buffer pointers without copying them and without freeing earlier ones, so it fits
// constructors but not a header already filled. A preamble that is not null must have at least 128
// bytes, the number CopyFrom reads.
void Part10Header::Init(unsigned char* preamble, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                        const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                        const RWCString& implementationVersionName, const RWCString& sourceAETitle,
                        const RWCString& privateCreatorUID, unsigned char* privateInformation,
                        unsigned int privateInformationLength) {
    SetDefaultVersion();
    itsPreamble = preamble;
    itsSOPClassUID = sopClassUID;
    itsSOPInstanceUID = sopInstanceUID;
    itsTransferSyntaxUID = transferSyntaxUID;
    itsImplementationClassUID = implementationClassUID;
    itsImplementationVersionName = implementationVersionName;
    itsSourceAETitle = sourceAETitle;
    itsPrivateCreatorUID = privateCreatorUID;
    itsPrivateInformation = privateInformation;
    itsPrivateInformationLength = privateInformationLength;
}

// With lenient set, missing elements are passed over, except the transfer syntax, without which
// the header is refused either way. The preamble is copied, so the caller keeps its own buffer.
Part10Header::Part10Header(const unsigned char* preamble, const DICOMDataObject& object, int versionOptional,
                           int lenient)
    : itsPreamble(nullptr), itsPrivateInformationLength(0), itsPrivateInformation(nullptr) {
    SetDefaultVersion();
    // Held by the unique_ptr because the destructor does not run when one of the checks below
    // throws; itsPreamble gets it at the very end.
    std::unique_ptr<unsigned char[]> copied;
    if (preamble) {
        copied.reset(new unsigned char[128]);
        std::memcpy(copied.get(), preamble, 128);
    }
    // With versionOptional set the element is not looked at and the version stays 0x0001, whatever
    // the object says. Otherwise it must be exactly 2 bytes long; a lenient caller keeps 0x0001
    // when it is not.
    if (!versionOptional) {
        unsigned char version[2] = {0, 0};
        VR* element = object.GetVR(Meta, 0x0001);
        if (element && element->GetLength() == 2 && object.GetBytes(Meta, 0x0001, version, 2)) {
            itsVersion[0] = version[0];
            itsVersion[1] = version[1];
        } else if (!lenient) {
            throw ConstructorError("Missing/bad FileMetaInformationVersion");
        }
    }
    if (!object.GetString(Meta, 0x0010, itsTransferSyntaxUID))
        throw ConstructorError("Missing TransferSyntaxUID");
    if (!object.GetString(Meta, 0x0002, itsSOPClassUID) && !lenient)
        throw ConstructorError("Missing MediaStorageSOPClassUID");
    if (!object.GetString(Meta, 0x0003, itsSOPInstanceUID) && !lenient)
        throw ConstructorError("Missing MediaStorageSOPInstanceUID");
    if (!object.GetString(Meta, 0x0012, itsImplementationClassUID) && !lenient)
        throw ConstructorError("Missing ImplementationClassUID");
    // These two are optional in either mode, so their results are not checked and a missing one
    // raises no error.
    object.GetString(Meta, 0x0013, itsImplementationVersionName);
    object.GetString(Meta, 0x0016, itsSourceAETitle);
    // Private information is looked for when its creator UID is there; without the creator it is
    // ignored. An empty value or a failed copy throws unless lenient is set, and then leaves the
    // pointer null and the length 0.
    if (object.GetString(Meta, 0x0100, itsPrivateCreatorUID)) {
        VR* information = object.GetVR(Meta, 0x0102);
        if (!information) {
            if (!lenient)
                throw ConstructorError("PrivateInformationCreatorUID present but missing PrivateInformation");
        } else {
            unsigned char* bytes = nullptr;
            if (information->GetLength() > 0 && object.GetBytesCopy(Meta, 0x0102, bytes)) {
                itsPrivateInformation = bytes;
                itsPrivateInformationLength = information->GetLength();
            } else if (!lenient) {
                throw ConstructorError("PrivateInformationCreatorUID present but problem copying PrivateInformation");
            }
        }
    }
    itsPreamble = copied.release();
}

Part10Header::Part10Header(const Part10Header& other) : itsPreamble(nullptr), itsPrivateInformation(nullptr) {
    CopyFrom(other);
}

Part10Header& Part10Header::operator=(const Part10Header& other) {
    // Assigning a header to itself would otherwise free the buffers it is about to copy.
    if (this != &other) {
        delete[] itsPreamble;
        delete[] itsPrivateInformation;
        // Set to null because CopyFrom can throw, after which the destructor would free the old
        // buffers a second time.
        itsPreamble = nullptr;
        itsPrivateInformation = nullptr;
        CopyFrom(other);
    }
    return *this;
}

// Allocates both copies before changing a member, so a failed allocation of either buffer leaves
// the members as they were on entry. The old pointers are overwritten, not freed: the caller must
// have dealt with them before.
void Part10Header::CopyFrom(const Part10Header& other) {
    std::unique_ptr<unsigned char[]> preamble;
    std::unique_ptr<unsigned char[]> information;
    if (other.itsPreamble) {
        preamble.reset(new unsigned char[128]);
        std::memcpy(preamble.get(), other.itsPreamble, 128);
    }
    if (other.itsPrivateInformation && other.itsPrivateInformationLength) {
        information.reset(new unsigned char[other.itsPrivateInformationLength]);
        std::memcpy(information.get(), other.itsPrivateInformation, other.itsPrivateInformationLength);
    }
    itsVersion[0] = other.itsVersion[0];
    itsVersion[1] = other.itsVersion[1];
    itsSOPClassUID = other.itsSOPClassUID;
    itsSOPInstanceUID = other.itsSOPInstanceUID;
    itsTransferSyntaxUID = other.itsTransferSyntaxUID;
    itsImplementationClassUID = other.itsImplementationClassUID;
    itsImplementationVersionName = other.itsImplementationVersionName;
    itsSourceAETitle = other.itsSourceAETitle;
    itsPrivateCreatorUID = other.itsPrivateCreatorUID;
    itsPrivateInformationLength = other.itsPrivateInformationLength;
    itsPreamble = preamble.release();
    itsPrivateInformation = information.release();
}

Part10Header::~Part10Header() {
    delete[] itsPreamble;
    delete[] itsPrivateInformation;
}

// Takes ownership of the new buffer; null removes the preamble. Passing the current pointer must
// change nothing, since deleting it would leave the member pointing at freed memory.
void Part10Header::SetPreamble(unsigned char* preamble) {
    if (preamble == itsPreamble)
        return;
    delete[] itsPreamble;
    itsPreamble = preamble;
}

// Changes the pointer alone: CopyFrom and AsDICOMDataObject use itsPrivateInformationLength as its
// size, so the new buffer must hold at least that many bytes.
void Part10Header::SetPrivateInformation(unsigned char* information) {
    if (information == itsPrivateInformation)
        return;
    delete[] itsPrivateInformation;
    itsPrivateInformation = information;
}

unsigned short Part10Header::GetVersion() const {
    return static_cast<unsigned short>((itsVersion[0] << 8) | itsVersion[1]);
}

// Versions are treated as bit flags: one is supported when it sets no bit outside the supported
// ones. With a supported mask of 0x0001, version 0x0001 passes, while 0x0003 leaves 0x0002 over
// and fails; 0 passes with any mask.
int Part10Header::IsSupported(unsigned short version) { return (version & ~GetSupportedVersions()) == 0 ? 1 : 0; }

void Part10Header::SetDefaultVersion() { SetVersion(0x0001); }

void Part10Header::SetVersion(unsigned short version) {
    itsVersion[0] = static_cast<unsigned char>(version >> 8);
    itsVersion[1] = static_cast<unsigned char>(version & 0xFF);
}

// Gives null when a required UID is empty; the transfer syntax is required even when lenient is
// set. The caller owns the object returned.
DICOMDataObject* Part10Header::AsDICOMDataObject(int lenient) const {
    if (itsTransferSyntaxUID.isNull())
        return nullptr;
    if (!lenient && (itsSOPClassUID.isNull() || itsSOPInstanceUID.isNull() || itsImplementationClassUID.isNull()))
        return nullptr;
    std::unique_ptr<DICOMDataObject> object(new DICOMDataObject(TCEndian::LittleEndian));
    MVRFactory<VR> factory(*object);

    // The elements are pushed in ascending tag order, as DICOM requires in a data set. The fill
    // characters follow DICOM too: UIDs are padded to even length with a null byte and text with a
    // space.
    PushTyped(*object, factory.InternalGetVR(Meta, 0x0001, itsVersion, 2, '\0', nullptr), 'O', 'B');
    PushTyped(*object, factory.GetVR(Meta, 0x0002, itsSOPClassUID, '\0'), 'U', 'I');
    PushTyped(*object, factory.GetVR(Meta, 0x0003, itsSOPInstanceUID, '\0'), 'U', 'I');
    PushTyped(*object, factory.GetVR(Meta, 0x0010, itsTransferSyntaxUID, '\0'), 'U', 'I');
    PushTyped(*object, factory.GetVR(Meta, 0x0012, itsImplementationClassUID, '\0'), 'U', 'I');

    RWCString versionName = itsImplementationVersionName;
    // SH holds at most 16 characters, so a name of 20 loses its last 4.
    if (versionName.length() > 16)
        versionName = RWCString(versionName.data(), 16);
    PushTyped(*object, factory.GetVR(Meta, 0x0013, versionName, ' '), 'S', 'H');

    AETitle title;
    title.Set(itsSourceAETitle.isNull() ? AETitle::GetDefaultAETitle().data() : itsSourceAETitle.data());
    PushTyped(*object, factory.GetVR(Meta, 0x0016, RWCString(static_cast<const char*>(title)), ' '), 'A', 'E');

    // Creator and information are written together or not at all, since the reading constructor
    // refuses a creator without information unless lenient is set.
    if (itsPrivateInformation && itsPrivateInformationLength && !itsPrivateCreatorUID.isNull()) {
        PushTyped(*object, factory.GetVR(Meta, 0x0100, itsPrivateCreatorUID, '\0'), 'U', 'I');
        PushTyped(*object,
                  factory.InternalGetVR(Meta, 0x0102, itsPrivateInformation, itsPrivateInformationLength, '\0', nullptr),
                  'O', 'B');
    }
    return object.release();
}
