#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/disc/DiscResult.h"
#include "platform/disc/DiscStorage.h"

// Writes a tree as an ISO 9660 image with a Joliet directory (no Rock Ridge) through libisofs. The image is
// written under a temporary name in the output folder and renamed to "disc-NNN.iso" (the first number not
// taken, never replacing a file) only when every byte of every file was read and written; anything less
// leaves no image behind. Names must already suit a Joliet directory. Folders deeper than the eight levels
// of ISO 9660 are moved, in the ISO 9660 tree alone, into a folder "RR_MOVED" at the root ("RR_MOVE1",
// "RR_MOVE2" ... when an entry of the root takes that name in the ISO 9660 tree, which keeps its own name).
class IsoImageWriter {
public:
    // Asked once the image's size is known: whether that many 2048-byte blocks fit on the medium.
    using Fits = std::function<bool(std::uint64_t blocks)>;
    // Blocks written so far and in all, after every piece written.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    static DiscResult write(const DiscStorage::Node& root, const std::string& outFolder, const Fits& fits,
                            const Progress& progress, std::string& imagePath, std::uint64_t& blocks,
                            std::string& error);
};
