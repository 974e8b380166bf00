#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class EncapsulatedPixelVR;

// The codestream of one frame of encapsulated pixel data: where its bytes are, joined into a copy of its
// own when the frame spans several fragments.
struct FrameCodestream {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::vector<std::uint8_t> joined;
};

// Finds frame theFrame (0 first) of an image of theFrames frames: from the basic offset table; without
// one, one fragment per frame when the counts agree (always for RLE), all fragments for a single frame,
// and otherwise each frame starting at a fragment that starts a codestream. False with the reason, which
// numbers the frame as its caller does, from theFirst.
bool LocateFrame(const EncapsulatedPixelVR& thePixels, int theFrame, int theFrames, bool theRle, int theFirst,
                 FrameCodestream& theCodestream, std::string& theError);
