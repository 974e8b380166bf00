// A bare data set (no meta information) in one of the transfer syntaxes, chosen by the first byte
// (modulo 6): 0 implicit little endian, 1 explicit little endian, 2 explicit big endian, 3 JPEG baseline
// (encapsulated pixel data), 4 RLE, 5 JPEG 2000; from the first byte's value 6 on the data come through a
// stream that cannot tell its size, as from a network message. Read element by element into a data set,
// walked, written back through the same syntax and through explicit little endian.

#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {
const char* const kSyntaxes[] = {
    "1.2.840.10008.1.2",      "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2",
    "1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.5", "1.2.840.10008.1.2.4.91",
};
}

namespace {

void Initialize() {
    fuzz::Init();
}

void Run(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x7FFFFFFF)
        return;
    const TransferSyntaxType* type =
        fuzz::Syntax(kSyntaxes[data[0] % (sizeof kSyntaxes / sizeof kSyntaxes[0])]);
    if (!type)
        return;
    try {
        MemoryInputStream memory(data + 1, static_cast<unsigned int>(size - 1));
        fuzz::UnsizedInputStream unsized(data + 1, static_cast<unsigned int>(size - 1));
        InputStream& stream = data[0] % 12 >= 6 ? static_cast<InputStream&>(unsized) : memory;
        fuzz::ReadWalkWriteBack(stream, *type);
    } catch (const StreamIOException&) {
    }
}

} // namespace

QN_FUZZ_ENTRY(dataset, Initialize, Run)
