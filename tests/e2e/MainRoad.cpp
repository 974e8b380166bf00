// The system's main road, driven end to end as far as the system has been built.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/BE_UINT32.h"
#include "tagcore/foundation/ByteBuffer.h"
#include "tagcore/foundation/MAttributeTag.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/toolkit/TCKInitializer.h"

namespace {

// Exercises the toolkit from its small building blocks up to whole files, printing what it sees
// and ending with exit code 1 at the first failed check. The early steps in main stay in memory:
// result texts, a tag, a big-endian integer, a buffer overflow wrapped in nested exceptions, and a
// data set that is copied and walked. FileRoad then builds one large image, writes it in three
// encodings and loads each file back. The little-endian explicit file is written first because the
// big-endian pass is checked against it. main creates the work folder before FileRoad, which
// expects it to exist.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The four-iterator form of std::equal also compares the lengths, so a file that is merely a
// prefix of the other counts as different.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

// A mammogram-sized image (4096 x 3328, 16 bits) saved as a Part 10 file in each uncompressed syntax and
// loaded back: the road every viewer, bridge and exporter takes.
bool FileRoad(const std::string& workFolder) {
    // The dictionaries come before any element is built or loaded. An implicit VR file does not
    // carry its elements' types, so the loader has to look them up by tag.
    if (!TCKInitializer::SetDataDictionary(RWCString(QN_SOURCE_DIR "/data/datadict.txt")) ||
        !TCKInitializer::SetUIDDictionary(RWCString(QN_SOURCE_DIR "/data/uiddict.txt"))) {
        std::printf("The shipped dictionaries did not load\n");
        return false;
    }
    const unsigned rows = 4096, columns = 3328;
    DICOMDataObject image;
    MVRFactory<VR> factory(image);
    // The last argument matches DICOM's padding characters: null for UIDs, space for person names.
    image.Push(factory.GetVR(0x0008, 0x0016, RWCString("1.2.840.10008.5.1.4.1.1.1.2"), '\0'));
    image.Push(factory.GetVR(0x0008, 0x0018, RWCString("1.2.840.987654.1.1"), '\0'));
    image.Push(factory.GetVR(0x0010, 0x0010, RWCString("ROAD^MAMMO"), ' '));
    // Builds a two-byte US element by copying the value as the host holds it, so the bytes are in
    // the host's order. The caller passes the new element straight to Push.
    auto unsignedShort = [](unsigned short group, unsigned short element, unsigned short value) {
        VR* made = new VR(group, element, 2, 1);
        made->SetTypeCode(VR::MakeTypeCode('U', 'S'));
        std::memcpy(made->GetData(), &value, 2);
        return made;
    };
    image.Push(unsignedShort(0x0028, 0x0010, rows));
    image.Push(unsignedShort(0x0028, 0x0011, columns));
    image.Push(unsignedShort(0x0028, 0x0100, 16));
    image.Push(unsignedShort(0x0028, 0x0101, 14));
    // 4096 x 3328 samples of two bytes make 27,262,976 bytes, which fits the 32-bit unsigned
    // arithmetic used here.
    VR* pixels = new VR(0x7FE0, 0x0010, rows * columns * 2, 1);
    pixels->SetTypeCode(VR::MakeTypeCode('O', 'W'));
    unsigned short* values = reinterpret_cast<unsigned short*>(pixels->GetData());
    // The mask keeps each sample within the 14 bits stored declared above: sample 2340 is 16380,
    // and sample 2341 would be 16387 but wraps to 3. The changing values let shifted or swapped
    // samples show up in the comparison.
    for (unsigned i = 0; i < rows * columns; ++i)
        values[i] = static_cast<unsigned short>((i * 7u) & 0x3FFF);
    image.Push(pixels);

    // Keep explicit-le ahead of explicit-be: the big-endian pass reads explicit-le.dcm as its
    // reference.
    const struct {
        DICOMFileType type;
        const char* name;
    } kinds[] = {{DICOMFileExplicitLittleEndian, "explicit-le"},
                 {DICOMFileImplicitLittleEndian, "implicit-le"},
                 {DICOMFileExplicitBigEndian, "explicit-be"}};
    for (const auto& kind : kinds) {
        const std::string path = workFolder + "/" + kind.name + ".dcm";
        TCResultCode result = TCNoError;
        int systemError = 0;
        auto start = std::chrono::steady_clock::now();
        if (!image.SaveToFile(path.c_str(), kind.type, RWCString("ROAD"), result, systemError, 0u, nullptr)) {
            std::printf("Saving %s failed: %s\n", path.c_str(), TCResult::Describe(result).data());
            return false;
        }
        const double saved = MillisecondsSince(start);
        DICOMDataObject loaded;
        start = std::chrono::steady_clock::now();
        if (!loaded.LoadFromFile(RWCString(path.c_str()), result, systemError)) {
            std::printf("Loading %s failed: %s\n", path.c_str(), TCResult::Describe(result).data());
            return false;
        }
        const double read = MillisecondsSince(start);
        // Values keep the byte order they were read in: a big-endian file is compared through its
        // little-endian re-encoding, which must equal the first file byte for byte.
        bool same = kind.type != DICOMFileExplicitBigEndian ? loaded.ValueEquals(image) != 0 : false;
        // Sample 1 has the value 7, held as 07 00 in a little-endian image but as 00 07 after a
        // big-endian load, so comparing values directly would report a difference.
        if (kind.type == DICOMFileExplicitBigEndian) {
            const std::string again = workFolder + "/explicit-be-as-le.dcm";
            // The comparison runs only if the second save succeeded; a failed save leaves same
            // false and is reported as a file that does not load back.
            same = loaded.SaveToFile(again.c_str(), DICOMFileExplicitLittleEndian, RWCString("ROAD"), result,
                                     systemError, 0u, nullptr) &&
                   SameBytes(again, workFolder + "/explicit-le.dcm");
        }
        if (!same) {
            std::printf("%s does not load back as it was saved\n", path.c_str());
            return false;
        }
        std::printf("%s: %ju bytes, saved in %.0f ms, loaded in %.0f ms, equal\n", kind.name,
                    static_cast<uintmax_t>(std::filesystem::file_size(path)), saved, read);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::printf("Result code texts: %s / %s\n", TCResult::Describe(TCNoError).data(),
                TCResult::Describe(TCErrorStatus).data());

    const MAttributeTag pixelData(0x7FE0, 0x0010);
    std::printf("Tag (%s) hash %u\n", pixelData.AsNumericString().data(), pixelData.Hash());

    const BE_UINT32 length(258);
    // Looks at the object's own memory instead of its value. As 258 is 0x0102, big-endian storage
    // prints 00 00 01 02.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&length);
    std::printf("Big-endian 258: %02x %02x %02x %02x\n", bytes[0], bytes[1], bytes[2], bytes[3]);

    ByteBuffer buffer(4);
    try {
        // Five bytes into a buffer made for four: CopyIn has to throw. If it returns, the next
        // lines report the missed overflow and end the program.
        const unsigned char data[5] = {};
        buffer.CopyIn(data, sizeof data);
        std::printf("Byte buffer overflow not detected\n");
        return 1;
    } catch (const ByteBuffer::ByteBufferException& overflow) {
        // Builds a chain of causes, from the overflow through the stream error to the load
        // failure. It is linked and printed inside the handler, while the caught exception is
        // still alive.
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
    // The walk goes over the copy before the comparison below, so ValueEquals sees the copy as the
    // walk left it.
    DICOMObjectIterator walk(copy, ExplicitAllGroups);
    for (VR* element = walk.First(); element; element = walk.Next())
        std::printf("  (%04x,%04x) length %u\n", element->GetGroup(), element->GetElement(), element->GetLength());
    if (!copy.ValueEquals(dataSet)) {
        std::printf("The copy of a data set differs from it\n");
        return 1;
    }

    const std::string workFolder = argc > 1 ? argv[1] : "road-work";
    // Creates missing parent folders too, and an existing folder is not an error, so the program
    // can be run repeatedly with the same folder.
    std::filesystem::create_directories(workFolder);
    if (!FileRoad(workFolder))
        return 1;

    std::printf("Main road: OK\n");
    return 0;
}
