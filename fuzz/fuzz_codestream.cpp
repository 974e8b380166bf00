// The codestream locators, chosen by the first byte: 0 the JPEG marker walk (start, then end of the
// codestream), 1 a JP2 file (the contiguous codestream box, then the end of its codestream), 2 a bare JPEG
// 2000 codestream, 3 and 4 the frames of encapsulated pixel data (fragment items after the element
// header) under JPEG baseline and JPEG 2000, for 1 to 4 frames (second byte, whose bit 2 makes the source
// one that cannot seek or tell its size, and whose bit 3 claims 2^26 frames).

#include <memory>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/ImageFrameInputStream.h"
#include "tagcore/encoding/JP2FileInputStream.h"
#include "tagcore/encoding/JPEGFileInputStream.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingReader.h"
#include "tagcore/io/MemoryInputStream.h"

namespace {

void ReadFrames(const uint8_t* data, unsigned size, const char* syntax, int frames, bool unsized) {
    MemoryInputStream memory(data, size);
    fuzz::UnsizedInputStream unsizedSource(data, size);
    EndianHandlingReader reader(unsized ? static_cast<InputStream&>(unsizedSource) : memory, TCEndian::LittleEndian);
    PixelDataFragmentInputStreamVR element(reader, 0xFFFFFFFFu, VR::MakeTypeCode('O', 'B'),
                                           VR::GetDefaultMemoryAllocater());
    const RWCString uid(syntax);
    ImageFrameInputStream framesIn(element, uid, frames, 0);
    unsigned char buffer[1024];
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<InputStream> frame(framesIn.NextFrame());
        if (!frame)
            break;
        while (frame->Read(buffer, sizeof buffer) != 0) {
        }
    }
}

} // namespace

namespace {

void Initialize() {
    fuzz::Init();
}


void Run(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0x7FFFFFFF)
        return;
    const uint8_t* body = data + 2;
    const unsigned length = static_cast<unsigned>(size - 2);
    try {
        switch (data[0] % 5) {
        case 0: {
            MemoryInputStream source(body, length);
            JPEGFileInputStream jpeg(source);
            if (jpeg.seekToStartOfCodestream() >= 0)
                jpeg.seekToEndOfCodestream();
            break;
        }
        case 1: {
            MemoryInputStream source(body, length);
            JP2FileInputStream jp2(source, length);
            long long boxLength = 0;
            if (jp2.seekToStartOfCodestream(boxLength) >= 0)
                jp2.seekToEndOfCodestream(0, boxLength);
            break;
        }
        case 2: {
            MemoryInputStream source(body, length);
            JP2FileInputStream jp2(source, length);
            jp2.seekToEndOfCodestream(0, data[1] & 1 ? length : 0);
            break;
        }
        case 3:
            ReadFrames(body, length, "1.2.840.10008.1.2.4.50", data[1] & 8 ? 1 << 26 : 1 + data[1] % 4, (data[1] & 4) != 0);
            break;
        default:
            ReadFrames(body, length, "1.2.840.10008.1.2.4.90", data[1] & 8 ? 1 << 26 : 1 + data[1] % 4, (data[1] & 4) != 0);
            break;
        }
    } catch (const StreamIOException&) {
    }
}

} // namespace

QN_FUZZ_ENTRY(codestream, Initialize, Run)
