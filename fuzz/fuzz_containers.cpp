// The composite IODs over a bare data set read from the input: the first byte chooses the transfer syntax
// (modulo 3: implicit little endian, explicit little endian, explicit big endian); what the reader takes
// before it refuses the rest is used as it is. Then create, save, toString and copies of the grayscale, color
// and pseudo-color presentation-state IODs and of the basic directory IOD.

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "modulon/tests/PresentationStateExercise.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"

namespace {

void InitializeContainers() {
    fuzz::Init();
}

void RunContainers(const uint8_t* data, size_t size) {
    if (size < 1)
        return;
    const TransferSyntaxType* type = fuzz::UncompressedSyntax(data[0]);
    if (!type)
        return;
    DICOMDataObject object(type->GetEndian());
    fuzz::ReadDataSet(data + 1, size - 1, *type, object);
    exercise::PresentationStates(object);
}

} // namespace

QN_FUZZ_ENTRY(containers, InitializeContainers, RunContainers)
