#pragma once

// Part 10 files of the container benchmarks: loaded into a new data set and written back, a failure ending
// the program with a line saying which file.

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/foundation/TCResult.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

inline std::unique_ptr<DICOMDataObject> LoadPart10(const char* path) {
    auto dataSet = std::make_unique<DICOMDataObject>();
    TCResultCode result;
    int systemError = 0;
    if (!dataSet->LoadFromFile(RWCString(path), result, systemError)) {
        std::fprintf(stderr, "could not load %s\n", path);
        std::exit(1);
    }
    return dataSet;
}

// Explicit VR little endian, with the SOP class and instance given (the data set's own when empty).
inline void WritePart10(DICOMDataObject& dataSet, const char* path, const RWCString& sopClass = RWCString(),
                        const RWCString& sopInstance = RWCString()) {
    TCResultCode result;
    int systemError = 0;
    if (!dataSet.SaveToFile(path, DICOMFileExplicitLittleEndian, RWCString("QUORIN"), result, systemError, sopClass,
                            sopInstance, nullptr)) {
        std::fprintf(stderr, "could not write %s\n", path);
        std::exit(1);
    }
}
