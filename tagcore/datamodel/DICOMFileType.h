#pragma once

// The encodings DICOMObject::SaveToFile writes: implicit VR little endian, explicit VR little endian (or the
// transfer syntax the caller names), explicit VR big endian.
enum DICOMFileType : int {
    DICOMFileImplicitLittleEndian = 1,
    DICOMFileExplicitLittleEndian = 2,
    DICOMFileExplicitBigEndian = 3,
};
