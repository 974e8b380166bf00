#pragma once

// Part 10 files of the container benchmarks: loaded into a new data set and written back, a failure ending
// the program with a line saying which file.

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/foundation/TCResult.h"

#include "bench/BenchMedian.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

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

// The size of a file in bytes (-1 when it cannot be opened).
inline long long FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : -1;
}

// dcmtk's dcmconv reading `source` and writing `target` with its default options, one process per run:
// medians of `runs` wall and CPU times in ms (its start-up included). False, after saying so, when dcmconv
// fails: nothing is compared then.
struct DcmconvTimes {
    double wall;
    double cpu;
};
inline bool TimeDcmconv(const char* source, const char* target, int runs, DcmconvTimes& times) {
    const std::string command = std::string("dcmconv ") + source + " " + target;
    if (std::system(command.c_str()) != 0) {
        std::printf("dcmconv failed: no comparison\n");
        return false;
    }
    const auto convert = [&] {
        if (std::system(command.c_str()) != 0)
            std::exit(1);
    };
    times.wall = Median(runs, convert);
    times.cpu = MedianCpu(runs, true, convert);
    return true;
}
