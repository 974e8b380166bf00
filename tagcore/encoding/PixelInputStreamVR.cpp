/*
 * Fixes the tag at (7FE0,0010) and records type and length for pixel data still in a stream,
 * leaving the reading itself to a derived class.
 */
#include "tagcore/encoding/PixelInputStreamVR.h"

#include "tagcore/foundation/TCRuntimeException.h"

PixelInputStreamVR::PixelInputStreamVR(TCEndian::EndianType endian, unsigned int length, unsigned short typeCode,
                                       MemoryAllocater& allocater)
    : VR(0x7FE0, 0x0010, endian, allocater) {
    // Taken as given, even when odd; PixelInputStreamVRImpl sets it again afterwards, so 5 becomes
    // 6 to count the pad byte.
    SetLength(length);
    SetTypeCode(typeCode);
}

PixelInputStreamVR::PixelInputStreamVR(const PixelInputStreamVR& other) : VR(other), InputStream(other) {}

PixelInputStreamVR& PixelInputStreamVR::operator=(const PixelInputStreamVR&) {
    throw TCRuntimeException("PixelInputStreamVR::operator=(): assignment not supported");
}

PixelInputStreamVR::~PixelInputStreamVR() = default;

PixelInputStreamVR* PixelInputStreamVR::GetAsPixelInputStreamVR() { return this; }
const PixelInputStreamVR* PixelInputStreamVR::GetAsPixelInputStreamVR() const { return this; }
int PixelInputStreamVR::IsStreamBuffered() const { return 1; }
