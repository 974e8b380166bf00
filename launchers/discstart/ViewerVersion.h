#pragma once

#include <cstdint>
#include <string>

// The version a viewer's "version.txt" names: the first line that begins with "product.version=" (any
// case; empty lines and lines beginning with "#" are skipped; lines are read in pieces of at most 99
// characters) holds four numbers separated by dots ("7.0.1.2").
struct ViewerVersion {
    std::int32_t parts[4] = {0, 0, 0, 0};

    // Reads the file into this version. False when the file cannot be read, names no version or one of
    // other than four parts; the parts read before that stay stored.
    bool read(const std::string& file);
    // Whether this version is newer than the other: the first part that differs decides.
    bool newerThan(const ViewerVersion& other) const;
};
