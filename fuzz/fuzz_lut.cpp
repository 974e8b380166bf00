// The grey lookup-table steps over tables taken from a fuzzed data set: the modality table (Modality LUT
// Sequence), the VOI table (VOI LUT Sequence, VOI LUT Function) or else the window level with its
// process-wide table cache, the presentation table (Presentation LUT Sequence, from the image and from the
// presentation state), and every table item read and applied on its own. The image is a fixed ramp through
// every stored value of the sample layout the input chooses, so that each table is met over its whole range.
//
// Input: syntax byte (modulo 3: implicit little endian, explicit little endian, explicit big endian), image
// byte, state byte, then the bare data set.
//   image byte: bits 0-6 the ramp image's sample layout (fuzz::RampImage), bit 7 the state's own
//               presentation table (the data set's first Presentation LUT Sequence item)
//   state byte: bit 0 invert, bit 1 auto-invert (tissue edges from the data set or detected), bit 2 window
//               level instead of a VOI table, bits 3-4 VOI table index, bit 5 the data set's window (else
//               the stored range), bits 6-7 the window's width divided by 1, 3, 17 or 1024

#include <cstdint>
#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzRender.h"
#include "platform/rw/RWTPtrOrderedVector.h"
#include "rastro/base/QNFormat.h"
#include "rastro/image/QNLUTData.h"
#include "rastro/image/QNProcessor.h"
#include "rastro/lut/QNModalityLUT.h"
#include "rastro/lut/QNPresentationLUT.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/lut/QNWLProcessor.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;

void Discard(QNImage* image) {
    delete image;
}

void InitializeLut() {
    fuzz::InitRenderer();
}

// The first value of a decimal-string element, as the image model reads a window.
bool FirstDecimal(const DICOMDataObject& dataSet, unsigned short element, double& value) {
    RWCString text;
    if (!dataSet.GetString(0x0028, element, text))
        return false;
    const std::string all = text.std();
    return QNFormat::parseDecimal(all.substr(0, all.find('\\')).c_str(), value);
}

// Every table item of a sequence of the data set, read and applied on its own, as a modality and as a
// presentation table.
void EveryItem(DICOMDataObject& dataSet, unsigned short group, unsigned short element, const QNImage& image,
               const QNImage* display, const QNPresentationState& state) {
    VR* found = dataSet.GetVR(group, element);
    SequenceVR* sequence = found ? found->GetAsSequenceVR() : nullptr;
    if (!sequence)
        return;
    const RWTPtrOrderedVector<DICOMDataObject>* items = sequence->GetSequenceArray();
    for (size_t i = 0; items && i < items->entries() && i < 4; ++i) {
        const DICOMDataObject* item = (*items)[i];
        if (!item)
            continue;
        try {
            QNLUTData table;
            QNProcessor::readLUTDescriptor(*item, image.isSigned(), table);
            QNProcessor::readLUTData(*item, table);
            Discard(QNProcessor::applyLUTToImage(&image, &table));
        } catch (const ExceptionBase&) {
            // A table the reader refuses.
        }
        Discard(QNProcessor::applyLUT(&image, item, QNProcessor::kModalityLUT, &state));
        if (display)
            Discard(QNProcessor::applyLUT(display, item, QNProcessor::kPresentationLUT, &state));
    }
}

void ApplyTables(const uint8_t* data, size_t size) {
    if (size < 3)
        return;
    const TransferSyntaxType* type = fuzz::UncompressedSyntax(data[0]);
    if (!type)
        return;
    const uint8_t kind = data[1];
    const uint8_t flags = data[2];
    DICOMDataObject dataSet(type->GetEndian());
    fuzz::ReadDataSet(data + 3, size - 3, *type, dataSet);
    std::unique_ptr<QNImage> image = fuzz::RampImage(kind, kWidth, kHeight);
    if (!image)
        return;

    QNGrayscalePresentationState state;
    double width = static_cast<double>(image->getMaxPixelValue()) - image->getMinPixelValue() + 1.0;
    double centre = (static_cast<double>(image->getMaxPixelValue()) + image->getMinPixelValue()) / 2.0;
    if (flags & 0x20) {
        FirstDecimal(dataSet, 0x1050, centre);
        FirstDecimal(dataSet, 0x1051, width);
    }
    static const double kDivisors[] = {1.0, 3.0, 17.0, 1024.0};
    state.setWindow(width / kDivisors[flags >> 6], centre);
    state.setInvert(flags & 0x01);
    state.setAutoInvert(flags & 0x02);
    state.setWindowLevelInsteadOfVOILUT(flags & 0x04);
    state.setVOILUTIndex((flags >> 3) & 3);
    if (kind & 0x80)
        state.setPresentationLUTItem(&dataSet);

    QNModalityLUT modality;
    modality.initializeModalityLUT(&dataSet);
    std::unique_ptr<QNImage> modalityImage(modality.applyModalityLUT(image.get(), &state));
    QNImage* values = modalityImage ? modalityImage.get() : image.get();

    QNValuesOfInterestLUT voi;
    voi.initializeValuesOfInterestLUT(&dataSet);
    std::unique_ptr<QNImage> display(voi.applyVoiLUT(values, &state));
    QNWLProcessor windowLevel;
    windowLevel.initializeWLProcessor(&dataSet);
    if (!display)
        display.reset(windowLevel.apply(values, &state));

    QNPresentationLUT presentation;
    presentation.initializePresentationLUT(&dataSet);
    if (display)
        Discard(presentation.applyPresentationLUT(display.get(), &state));

    EveryItem(dataSet, 0x0028, 0x3000, *image, display.get(), state);
    EveryItem(dataSet, 0x0028, 0x3010, *image, display.get(), state);
    EveryItem(dataSet, 0x2050, 0x0010, *image, display.get(), state);
}

void RunLut(const uint8_t* data, size_t size) {
    ApplyTables(data, size);
    fuzz::EndStudy();
}

} // namespace

QN_FUZZ_ENTRY(lut, InitializeLut, RunLut)
