// The overlay reader: the first graphics overlay plane (repeating group 60xx) of a fuzzed data set read by
// the overlay processor and burnt into a ramp image of the size and sample layout the input chooses, as the
// grey pipeline burns it into the display image; the plane is read a second time over the same processor.
//
// Input: syntax byte (modulo 3: implicit little endian, explicit little endian, explicit big endian), image
// byte (the ramp image's sample layout, fuzz::RampImage), size byte (columns 1 + 4 x the low four bits,
// rows 1 + 4 x the high four bits), then the bare data set.

#include <cstdint>
#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzRender.h"
#include "rastro/drawing/QNOverlayProcessor.h"
#include "tagcore/dictionary/TransferSyntaxType.h"

namespace {

void InitializeOverlay() {
    fuzz::InitRenderer();
}

void RunOverlay(const uint8_t* data, size_t size) {
    if (size < 3)
        return;
    const TransferSyntaxType* type = fuzz::UncompressedSyntax(data[0]);
    if (!type)
        return;
    DICOMDataObject dataSet(type->GetEndian());
    fuzz::ReadDataSet(data + 3, size - 3, *type, dataSet);
    std::unique_ptr<QNImage> image = fuzz::RampImage(data[1], 1 + 4 * (data[2] & 15), 1 + 4 * (data[2] >> 4));
    if (!image)
        return;
    QNOverlayProcessor overlay;
    overlay.initializeOverlayProcessor(&dataSet);
    std::unique_ptr<QNImage> burnt(overlay.apply(image.get()));
    overlay.initializeOverlayProcessor(&dataSet);
    burnt.reset(overlay.getOverlayAppliedImage(burnt ? burnt.get() : image.get()));
}

} // namespace

QN_FUZZ_ENTRY(overlay, InitializeOverlay, RunOverlay)
