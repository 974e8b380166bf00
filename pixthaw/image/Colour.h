#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DICOMDataObject;

// Colour forms of a frame into 8-bit RGB pixels.

// Interleaved Y, Cb, Cr of full range (partial: Y 16-235, Cb and Cr 16-240) into R, G, B, in place.
void YbrToRgb(std::uint8_t* thePixels, std::size_t theCount, bool thePartial);
// Horizontally subsampled pairs Y1 Y2 Cb Cr (two pixels sharing their colour) into R, G, B.
void Ybr422ToRgb(const std::uint8_t* theIn, std::uint8_t* theOut, std::size_t thePairs, bool thePartial);
// Three planes of theCount samples into interleaved pixels.
void PlanesToPixels(const std::uint8_t* theIn, std::uint8_t* theOut, std::size_t theCount);

// The three palette colour lookup tables of a data set, each mapping a stored index to an 8-bit level:
// plain tables, or segmented ones (discrete, linear and indirect segments). Indices below the first
// mapped value take the first entry, those past the last the last entry.
class PaletteTables {
public:
    // False with the reason when a table is missing, damaged or disagrees with its descriptor.
    bool read(const DICOMDataObject& theDataSet, std::string& theError);
    // theCount indices (8 or 16 bits, signed when the data set's are, only the bits up to the high bit
    // counted) into RGB pixels.
    void map(const std::uint8_t* theIndices, int theBytes, int theHighBit, bool theSigned,
             std::size_t theCount, std::uint8_t* theOut) const;

private:
    int itsFirst = 0;
    std::vector<std::uint8_t> itsLevels[3];
};
