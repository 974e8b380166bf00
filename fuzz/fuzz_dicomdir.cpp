// The DICOMDIR library's reader over DICOMDIR bytes: the file loaded with its record offsets and the
// record chains checked (a cycle, a record reached twice or an offset that names no record is a refusal,
// never a loop), and the referenced files of every study read from the file in a scratch folder. Every
// referenced path must stay below that folder.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzSupport.h"
#include "mediaindex/DicomDir.h"
#include "mediaindex/DicomDirRequest.h"
#include "mediaindex/DicomDirResult.h"
#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "platform/rw/RWInteger.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10InputStreamInputStream.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

std::string gLocation;

void Initialize() {
    fuzz::Init();
    gLocation = fuzz::MakeTargetFolder("dicomdir");
}

struct Offsets {
    RWTPtrOrderedVector<RWInteger> list;
    ~Offsets() { list.clearAndDestroy(); }
};

void CheckChains(const uint8_t* data, size_t size) {
    DICOMDataObject dataSet;
    Offsets offsets;
    TCResultCode code = TCNoError;
    int systemError = 0;
    try {
        MemoryInputStream memory(data, static_cast<unsigned>(size));
        Part10InputStreamInputStream part10;
        part10.Open(memory, 0, 0);
        if (!DICOMDirUtilities::LoadFromStream(dataSet, part10, code, systemError, offsets.list))
            return;
    } catch (const ExceptionBase&) {
        return;
    }
    std::unique_ptr<BasicDirectoryCompositeIOD> iod;
    try {
        iod.reset(BasicDirectoryCompositeIOD::create(dataSet));
    } catch (const ExceptionBase&) {
        return;
    }
    try {
        DicomDir().VerifyOffsetValues(iod.get(), &offsets.list);
    } catch (const ExceptionBase&) {
    }
}

void ReadReferencedFiles(const uint8_t* data, size_t size) {
    const std::string& location = gLocation;
    if (!fuzz::WriteFile(location + "/DICOMDIR", data, size))
        std::abort();
    DicomDirRequest request;
    request.SetDDRLocation(location);
    DicomDirResult result;
    DicomDir().GetReferencedFiles(&request, &result, "");
    unlink((location + "/DICOMDIR").c_str());
    for (const std::string& path : result.GetReferencedFiles()) {
        // Below the folder: "<location>/" then components none of which is empty, "." or "..".
        if (path.compare(0, location.size() + 1, location + "/") != 0)
            std::abort();
        size_t at = location.size() + 1;
        while (true) {
            const size_t end = path.find('/', at);
            const std::string component = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (component.empty() || component == "." || component == ".." ||
                component.find('\0') != std::string::npos)
                std::abort();
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
    }
}

void Run(const uint8_t* data, size_t size) {
    CheckChains(data, size);
    ReadReferencedFiles(data, size);
}

} // namespace

QN_FUZZ_ENTRY(dicomdir, Initialize, Run)
