#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObject;

// The file meta information of a Part 10 file: the 128-byte preamble and the values of group 0002.
// The header owns its preamble and its private information and frees both.
class TAGCORE_API Part10Header {
public:
    // SOP class, SOP instance, transfer syntax and implementation class UIDs, implementation version name.
    Part10Header(const RWCString& sopClassUID, const RWCString& sopInstanceUID, const RWCString& transferSyntaxUID,
                 const RWCString& implementationClassUID, const RWCString& implementationVersionName);
    // ... and the source AE title.
    Part10Header(const RWCString& sopClassUID, const RWCString& sopInstanceUID, const RWCString& transferSyntaxUID,
                 const RWCString& implementationClassUID, const RWCString& implementationVersionName,
                 const RWCString& sourceAETitle);
    // A preamble of 128 bytes (taken over; null for none) and the six values.
    Part10Header(unsigned char* preamble, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                 const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                 const RWCString& implementationVersionName, const RWCString& sourceAETitle);
    // The six values, the private creator UID and the private information (taken over) with its length.
    Part10Header(const RWCString& sopClassUID, const RWCString& sopInstanceUID, const RWCString& transferSyntaxUID,
                 const RWCString& implementationClassUID, const RWCString& implementationVersionName,
                 const RWCString& sourceAETitle, const RWCString& privateCreatorUID, unsigned char* privateInformation,
                 unsigned int privateInformationLength);
    Part10Header(unsigned char* preamble, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
                 const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
                 const RWCString& implementationVersionName, const RWCString& sourceAETitle,
                 const RWCString& privateCreatorUID, unsigned char* privateInformation,
                 unsigned int privateInformationLength);
    // From a parsed group 0002; the preamble (128 bytes, may be null) is copied. versionOptional takes
    // version 00 01 whatever the object holds; lenient accepts missing SOP class, SOP instance and
    // implementation class UIDs and missing private information. Throws ConstructorError.
    Part10Header(const unsigned char* preamble, const DICOMDataObject& object, int versionOptional, int lenient);
    // A deep copy.
    Part10Header(const Part10Header& other);
    Part10Header& operator=(const Part10Header& other);
    ~Part10Header();

    const unsigned char* GetPreamble() const { return itsPreamble; }
    // Takes the 128-byte block over (null: none) and frees the one it replaces.
    void SetPreamble(unsigned char* preamble);
    static unsigned int GetPreambleLength() { return 128; }
    const RWCString& GetSOPClassUID() const { return itsSOPClassUID; }
    void SetSOPClassUID(const RWCString& uid) { itsSOPClassUID = uid; }
    const RWCString& GetSOPInstanceUID() const { return itsSOPInstanceUID; }
    void SetSOPInstanceUID(const RWCString& uid) { itsSOPInstanceUID = uid; }
    const RWCString& GetTransferSyntaxUID() const { return itsTransferSyntaxUID; }
    void SetTransferSyntaxUID(const RWCString& uid) { itsTransferSyntaxUID = uid; }
    const RWCString& GetImplementationClassUID() const { return itsImplementationClassUID; }
    void SetImplementationClassUID(const RWCString& uid) { itsImplementationClassUID = uid; }
    const RWCString& GetImplementationVersionName() const { return itsImplementationVersionName; }
    void SetImplementationVersionName(const RWCString& name) { itsImplementationVersionName = name; }
    const RWCString& GetSourceAETitle() const { return itsSourceAETitle; }
    void SetSourceAETitle(const RWCString& title) { itsSourceAETitle = title; }
    const RWCString& GetPrivateCreatorUID() const { return itsPrivateCreatorUID; }
    void SetPrivateCreatorUID(const RWCString& uid) { itsPrivateCreatorUID = uid; }
    unsigned int GetPrivateInformationLength() const { return itsPrivateInformationLength; }
    // Sets the length only.
    void SetPrivateInformationLength(unsigned int length) { itsPrivateInformationLength = length; }
    const unsigned char* GetPrivateInformation() const { return itsPrivateInformation; }
    // Takes the block over and frees the one it replaces.
    void SetPrivateInformation(unsigned char* information);

    // The version, first byte high (00 01 gives 1).
    unsigned short GetVersion() const;
    static unsigned short GetSupportedVersions() { return 0x0001; }
    // 1 when the version has no bit outside the supported ones.
    static int IsSupported(unsigned short version);

    // A new little-endian data set of the group 0002 elements (without group length), owned by the caller;
    // null when required values are missing (all four UIDs, or only the transfer syntax UID when lenient).
    DICOMDataObject* AsDICOMDataObject(int lenient) const;

private:
    void Init(unsigned char* preamble, const RWCString& sopClassUID, const RWCString& sopInstanceUID,
              const RWCString& transferSyntaxUID, const RWCString& implementationClassUID,
              const RWCString& implementationVersionName, const RWCString& sourceAETitle,
              const RWCString& privateCreatorUID, unsigned char* privateInformation,
              unsigned int privateInformationLength);
    void CopyFrom(const Part10Header& other);
    void SetDefaultVersion();
    void SetVersion(unsigned short version);

    unsigned char itsVersion[2];
    unsigned char* itsPreamble;
    RWCString itsSOPClassUID;
    RWCString itsSOPInstanceUID;
    RWCString itsTransferSyntaxUID;
    RWCString itsImplementationClassUID;
    RWCString itsImplementationVersionName;
    RWCString itsSourceAETitle;
    RWCString itsPrivateCreatorUID;
    unsigned int itsPrivateInformationLength;
    unsigned char* itsPrivateInformation;
};
