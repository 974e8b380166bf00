// The composite IODs over a bare data set read from the input: the first byte chooses the transfer syntax
// (modulo 3: implicit little endian, explicit little endian, explicit big endian); what the reader takes
// before it refuses the rest is used as it is. Then create, save, toString and copies of the grayscale, color
// and pseudo-color presentation-state IODs and of the basic directory IOD.

#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "modulon/tests/PresentationStateExercise.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

const char* const kContainerSyntaxes[] = {"1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2"};

void InitializeContainers() {
    fuzz::Init();
}

void RunContainers(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x7FFFFFFF)
        return;
    const TransferSyntaxType* type = fuzz::Syntax(kContainerSyntaxes[data[0] % 3]);
    if (!type)
        return;
    DICOMDataObject object(type->GetEndian());
    try {
        MemoryInputStream stream(data + 1, static_cast<unsigned int>(size - 1));
        std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(stream));
        reader->SetDataDictionary(object.GetDataDictionary());
        while (VR* element = reader->NextVR())
            object.PushReading(element);
    } catch (const StreamIOException&) {
    }
    exercise::PresentationStates(object);
}

} // namespace

QN_FUZZ_ENTRY(containers, InitializeContainers, RunContainers)
