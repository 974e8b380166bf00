// A Part 10 file from memory: meta information, then the data set in the syntax it names, loaded as
// DICOMObject::LoadFromFile loads a file, walked, and written back through the same syntax and through
// explicit little endian.

#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/files/Part10MemoryInputStream.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {

void Initialize() {
    fuzz::Init();
}

void Run(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return;
    try {
        const unsigned char* bytes = data;
        Part10MemoryInputStream stream(static_cast<unsigned int>(size), bytes, 1, 1);
        const TransferSyntaxType* type = fuzz::Syntax(stream.GetTransferSyntaxUID().data());
        if (!type)
            return;
        fuzz::ReadWalkWriteBack(stream, *type);
    } catch (const StreamIOException&) {
        // Refused input: the expected outcome for most of it.
    }
}

} // namespace

QN_FUZZ_ENTRY(part10, Initialize, Run)
