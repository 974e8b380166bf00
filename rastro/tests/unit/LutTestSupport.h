#pragma once

// Images, presentation states and lookup-table items for the grey lookup-table steps' tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "rastro/presentation/QNPresentationState.h"
#include "rastro/tests/unit/RastroTestSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"

namespace lut_test {

// One row of samples as an image of the model (16-bit models take 16-bit samples), bits stored as given.
inline ImagePtr Row(const std::vector<int>& values, QNCOLORMODEL model, bool isSigned, int bitsStored) {
    const bool wide = model == MONOCHROME1_16 || model == MONOCHROME2_16;
    const int width = static_cast<int>(values.size());
    auto value = [&](int x, int) { return values[static_cast<std::size_t>(x)]; };
    ImagePtr image = wide ? MakeImage<std::uint16_t>(width, 1, model, isSigned, value)
                          : MakeImage<std::uint8_t>(width, 1, model, isSigned, value);
    image->setBitsAllocated(wide ? 16 : 8);
    image->setBitsStored(bitsStored);
    image->setHighBit(bitsStored - 1);
    return image;
}

// Every display value of an 8-bit image's first row.
inline std::vector<int> Display(const QNImage& image) {
    std::vector<int> row;
    for (int x = 0; x < image.getWidth(); ++x)
        row.push_back(PixelAt<std::uint8_t>(image, x, 0));
    return row;
}

inline std::unique_ptr<QNPresentationState> State(double width, double centre, bool invert = false) {
    auto state = std::make_unique<QNPresentationState>();
    state->setWindow(width, centre);
    state->setInvert(invert);
    return state;
}

inline VR* Element(unsigned short group, unsigned short element, const char* type, const void* bytes,
                   unsigned length) {
    VR* vr = new VR(group, element, length, 1);
    if (length)
        std::memcpy(vr->GetData(), bytes, length);
    vr->SetTypeCode(VR::MakeTypeCode(type[0], type[1]));
    return vr;
}

// A lookup-table item: LUT Descriptor and LUT Data (words or bytes), optionally a Modality LUT Type.
inline DICOMDataObject* Item(std::vector<std::uint16_t> descriptor, const char* dataType,
                             const std::vector<std::uint16_t>& words, const std::vector<std::uint8_t>& bytes = {},
                             bool modalityType = false) {
    auto* item = new DICOMDataObject();
    item->Push(Element(0x0028, 0x3002, "US", descriptor.data(), static_cast<unsigned>(descriptor.size() * 2)));
    if (!bytes.empty())
        item->Push(Element(0x0028, 0x3006, dataType, bytes.data(), static_cast<unsigned>(bytes.size())));
    else
        item->Push(Element(0x0028, 0x3006, dataType, words.data(), static_cast<unsigned>(words.size() * 2)));
    if (modalityType)
        item->Push(Element(0x0028, 0x3004, "LO", "HU", 2));
    return item;
}

// Adds a sequence of the items to the data set (which then owns them).
inline void Sequence(DICOMDataObject& set, unsigned short group, unsigned short element,
                     std::vector<DICOMDataObject*> items) {
    auto* sequence = new SequenceVR(group, element);
    for (DICOMDataObject* item : items)
        sequence->AddSequenceItem(item);
    set.Push(sequence);
}

inline void Text(DICOMDataObject& set, unsigned short group, unsigned short element, const char* type,
                 std::string value) {
    if (value.size() % 2)
        value += ' ';
    set.Push(Element(group, element, type, value.data(), static_cast<unsigned>(value.size())));
}

} // namespace lut_test
