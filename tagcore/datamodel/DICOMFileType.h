#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

class UID;

// The encodings DICOMObject::SaveToFile writes: implicit VR little endian, explicit VR little endian (or the
// transfer syntax the caller names), explicit VR big endian.
enum DICOMFileType : int {
    DICOMFileImplicitLittleEndian = 1,
    DICOMFileExplicitLittleEndian = 2,
    DICOMFileExplicitBigEndian = 3,
};

// The transfer syntax UID a file type writes (for type 2 the given syntax when not null); false for a value
// that is no file type, syntax then untouched.
TAGCORE_API bool TransferSyntaxOfFileType(int type, const UID* transferSyntax, RWCString& syntax);
