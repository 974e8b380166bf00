#pragma once

#include "launchers/discstart/zip/ZipArchive.h"

#include <cstdint>
#include <string>

// The launcher's zip archive: a reader over the archive extraction layer, extracted whole into a folder.
// Answers are the layer's result codes.
class CDSZip {
public:
    CDSZip() = default;
    virtual ~CDSZip();
    CDSZip(const CDSZip&) = delete;
    CDSZip& operator=(const CDSZip&) = delete;

    // Opens the archive for reading (no password); kNoFile when it cannot be.
    std::uint32_t open(const std::string& archive);
    // Takes over a handle (closing a different current one first).
    void attach(ZipHandle* handle, bool reader);
    // Extracts every entry, in order, below the folder; stops at the first failure and answers its code.
    // Writes nothing and answers kWriteFailed when the sizes the entries declare add up to more than the
    // free space of the folder's volume (or that cannot be told).
    std::uint32_t extractAll(const std::string& folder);
    std::uint32_t close();

private:
    ZipHandle* itsHandle = nullptr;
    bool itsReader = false;
};
