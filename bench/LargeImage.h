/*
 * Builds a data set in memory and writes it to disk. Two helpers each return a newly allocated
 * element for a short text or a 16-bit number, which the saving function pushes straight into the
 * data set; the pixel element is built there, since its length follows from the size. Pixel values
 * depend only on position and column count, so equal sizes give equal pixels.
 */
#pragma once

// The large image the file benchmarks load and save: a mammogram-sized 16-bit image (rows x columns) with
// the attributes of a digital mammography object, saved in explicit VR little endian.

#include <cstring>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"

namespace bench_image {

inline VR* Text(unsigned short group, unsigned short element, const char* text) {
    const char* value = text;
    return new VR(group, element, value, static_cast<unsigned>(std::strlen(text)), TCEndian::LittleEndian);
}

// Copies the number's bytes as they lie in memory, which agrees with the little endian label on a
// little endian host.
inline VR* US(unsigned short group, unsigned short element, unsigned short value) {
    VR* made = new VR(group, element, TCEndian::LittleEndian);
    made->SetData(reinterpret_cast<const unsigned char*>(&value), 2, '\0');
    made->SetTypeCode(VR::MakeTypeCode('U', 'S'));
    return made;
}

// Saves the image at the path; 1 on success.
inline int SaveLargeImage(const std::string& path, int rows, int columns) {
    DICOMDataObject image;
    image.Push(Text(0x0008, 0x0016, "1.2.840.10008.5.1.4.1.1.1.2"));
    image.Push(Text(0x0008, 0x0018, "1.2.840.987654.1.2.3"));
    image.Push(Text(0x0008, 0x0060, "MG"));
    image.Push(Text(0x0010, 0x0010, "BENCH^MARK"));
    image.Push(Text(0x0020, 0x000D, "1.2.840.987654.1.2"));
    image.Push(Text(0x0020, 0x000E, "1.2.840.987654.1.2.1"));
    image.Push(Text(0x0028, 0x0004, "MONOCHROME2"));
    image.Push(US(0x0028, 0x0002, 1));
    // Rows and columns are narrowed to 16 bits, so each must stay within 65535.
    image.Push(US(0x0028, 0x0010, static_cast<unsigned short>(rows)));
    image.Push(US(0x0028, 0x0011, static_cast<unsigned short>(columns)));
    image.Push(US(0x0028, 0x0100, 16));
    image.Push(US(0x0028, 0x0101, 12));
    image.Push(US(0x0028, 0x0102, 11));
    image.Push(US(0x0028, 0x0103, 0));
    std::vector<unsigned short> pixels(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    // Adding the row number shifts the pattern from row to row, and the mask keeps values within
    // the 12 stored bits. With 1000 columns, i = 1000 gives 7000 + 1 = 7001, masked to 2905.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned short>((i * 7 + i / static_cast<size_t>(columns)) & 0x0FFF);
    VR* data = new VR(0x7FE0, 0x0010, TCEndian::LittleEndian);
    data->SetData(reinterpret_cast<const unsigned char*>(pixels.data()), static_cast<unsigned>(pixels.size() * 2),
                  '\0');
    data->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    image.Push(data);
    return image.SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian, 0, nullptr);
}

} // namespace bench_image
