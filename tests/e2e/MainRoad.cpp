// The system's main road, driven end to end as far as the system has been built.
#include <cstdio>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/VR.h"
#include "tagcore/foundation/BE_UINT32.h"
#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TCRuntimeException.h"

int main(int argc, char** argv) {
    std::printf("Result code texts: %s / %s\n", TCResult::Describe(TCNoError).data(),
                TCResult::Describe(TCErrorStatus).data());

    const MAttributeTag pixelData(0x7FE0, 0x0010);
    std::printf("Tag (%s) hash %u\n", pixelData.AsNumericString().data(), pixelData.Hash());

    const BE_UINT32 length(258);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&length);
    std::printf("Big-endian 258: %02x %02x %02x %02x\n", bytes[0], bytes[1], bytes[2], bytes[3]);

    ByteBuffer buffer(4);
    try {
        const unsigned char data[5] = {};
        buffer.CopyIn(data, sizeof data);
        std::printf("Byte buffer overflow not detected\n");
        return 1;
    } catch (const ByteBuffer::ByteBufferException& overflow) {
        StreamIOException failure("read of the element value failed", TCEndOfFile, 0);
        failure.SetException(overflow);
        TCRuntimeException top("load failed");
        top.SetException(failure);
        std::printf("%s\n  caused by %s\n", top.ToString().data(), top.GetException()->ToString().data());
    }

    // A data set in memory: elements pushed out of order, a reference item, a copy, a walk with group lengths.
    DICOMDataObject dataSet;
    const char* name = "DOE^JOHN";
    const char* uid = "1.2.840.10008.5.1.4.1.1.7";
    dataSet.Push(new VR(0x0010, 0x0010, name, 0));
    dataSet.Push(new VR(0x0008, 0x0016, uid, 0));
    dataSet.AddReferenceSequence(0x0008, 0x1140, uid, "1.2.3.4");
    DICOMDataObject copy(dataSet);
    DICOMObjectIterator walk(copy, ExplicitAllGroups);
    for (VR* element = walk.First(); element; element = walk.Next())
        std::printf("  (%04x,%04x) length %u\n", element->GetGroup(), element->GetElement(), element->GetLength());
    if (!copy.ValueEquals(dataSet)) {
        std::printf("The copy of a data set differs from it\n");
        return 1;
    }

    std::printf("Main road: OK\n");
    return 0;
}
