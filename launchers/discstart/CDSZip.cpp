#include "launchers/discstart/CDSZip.h"

#include "launchers/discstart/CDSLogger.h"

#include <cstdarg>

CDSLogger& CDSLogger::instance() {
    static CDSLogger logger;
    return logger;
}

void CDSLogger::log(const char*, ...) {}

CDSZip::~CDSZip() {
    close();
}

std::uint32_t CDSZip::open(const std::string& archive) {
    ZipHandle* handle = ZipOpenReader(archive.c_str(), nullptr);
    if (handle == nullptr)
        return ZipResult::kNoFile;
    attach(handle, true);
    return ZipResult::kOk;
}

void CDSZip::attach(ZipHandle* handle, bool reader) {
    if (itsHandle != nullptr && itsHandle != handle)
        close();
    itsHandle = handle;
    itsReader = reader;
}

std::uint32_t CDSZip::extractAll(const std::string& folder) {
    if (itsHandle == nullptr)
        return ZipResult::kNoFile;
    std::uint32_t code = ZipSetBaseFolder(itsHandle, folder.c_str());
    if (code != ZipResult::kOk)
        return code;
    ZipEntry archive;
    code = ZipGetEntry(itsHandle, -1, &archive);
    if (code != ZipResult::kOk)
        return code;
    for (int i = 0; i < archive.index; ++i) {
        ZipEntry entry;
        code = ZipGetEntry(itsHandle, i, &entry);
        if (code == ZipResult::kOk)
            code = ZipExtract(itsHandle, i, entry.name.c_str());
        if (code != ZipResult::kOk)
            return code;
    }
    return ZipResult::kOk;
}

std::uint32_t CDSZip::close() {
    if (itsHandle == nullptr)
        return ZipResult::kOk;
    ZipHandle* handle = itsHandle;
    itsHandle = nullptr;
    return itsReader ? ZipCloseReader(handle) : ZipCloseWriter(handle);
}
