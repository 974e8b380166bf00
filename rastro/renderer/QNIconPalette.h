#pragma once

#include <cstdint>

// The fixed 256-colour palette of the icons the thumbnail writer stores, and the nearest entry of a colour.
//   0-9:     (0,0,0) (0,0,128) (0,128,0) (0,128,128) (128,0,0) (128,0,128) (128,128,0) (192,192,192)
//            (192,220,192) (240,202,166)
//   10-213:  every colour of components 0, 51, 102, 153, 204, 255 (blue slowest, red fastest) but the eight
//            of only 0 and 255 and the greys 51, 102, 153, 204
//   214-242: greys 8 to 248 in steps of 8 but 128 and 192
//   243-245: (153,153,0) three times
//   246-255: (240,251,255) (164,160,160) (128,128,128) (0,0,255) (0,255,0) (0,255,255) (255,0,0)
//            (255,0,255) (255,255,0) (255,255,255)
class QNIconPalette {
public:
    static constexpr int kEntries = 256;
    // Red, green and blue of each entry.
    static const std::uint8_t (&entries())[kEntries][3];
    // The entry closest to the centre of the colour's cell of 8 x 8 x 8 colours (least squared distance, the
    // lowest index on a tie).
    static std::uint8_t nearest(std::uint8_t theRed, std::uint8_t theGreen, std::uint8_t theBlue);
};
