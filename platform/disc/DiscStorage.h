#pragma once

#include <ctime>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/disc/CompoundFile.h"
#include "platform/disc/DiscResult.h"

// A storage handed to the disc master: a folder of this machine or a compound file, whose contents go to
// the disc as folders and files. A folder is walked without following symbolic links; an entry that is
// neither a folder nor a regular file (a link, a device, a pipe, a socket) fails the snapshot, named.
class DiscStorage {
public:
    // One entry of the tree a storage holds.
    struct Node {
        std::string name;
        bool folder = false;
        std::uint64_t size = 0;
        std::time_t modified = 0;
        std::vector<Node> children;
        std::string path;                            // a file of a folder storage
        std::shared_ptr<CompoundFileReader> compound; // a stream of a compound file storage
        const CompoundFileReader::Entry* stream = nullptr;
    };

    // Binds a path: a folder, or a regular file that is a compound file; kNotStorage for anything else,
    // kFileNotFound when nothing is there.
    static DiscResult bind(const std::string& path, std::shared_ptr<DiscStorage>& storage);

    const std::string& path() const { return itsPath; }
    bool isFolder() const { return !itsCompound; }

    // The tree the storage holds now; a failure names what could not be read.
    DiscResult snapshot(Node& root, std::string& error) const;

private:
    std::string itsPath;
    std::shared_ptr<CompoundFileReader> itsCompound;
};
