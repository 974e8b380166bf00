#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The table of disc recorders this machine simulates, one recorder per line of a text file named by the
// environment variable QN_DISC_RECORDERS (default /etc/quorin/disc-recorders):
//
//   # device          mount folder        medium         free and next blocks   where images go
//   device=/dev/sr0   mount=/media/cdrom  media=present  free=359847 next=0     out=/var/tmp/discs
//
// Fields are key=value words in any order; blank lines and lines starting with '#' are skipped. device,
// mount (an absolute folder), media (present or absent) and out (an absolute folder) are required; free and
// next are block counts (2048 bytes each), 0 when left out. A line with an unknown, repeated or malformed
// field, or a device or mount folder that another line names already, makes the whole table unusable.
// Burning a disc writes its ISO 9660 + Joliet image into the out folder and marks the medium written
// (free 0) in the file.
struct RecorderEntry {
    std::string device;
    std::string mount;
    bool present = false;
    std::uint64_t freeBlocks = 0;
    std::uint64_t nextBlock = 0;
    std::string out;
};

class RecorderTable {
public:
    // The path of the table file.
    static std::string path();

    // Reads the table; false with the reason (naming the line) when the file cannot be read or is malformed.
    bool load(const std::string& path, std::string& error);

    const std::vector<RecorderEntry>& entries() const { return itsEntries; }

    const RecorderEntry* findByDevice(const std::string& device) const;

    // Writes the medium of a recorder as written (free 0, next block after the image) into the table file,
    // replacing the file whole; false with the reason when that fails.
    static bool markWritten(const std::string& path, const std::string& device, std::uint64_t usedBlocks,
                            std::string& error);

private:
    std::vector<RecorderEntry> itsEntries;
};
