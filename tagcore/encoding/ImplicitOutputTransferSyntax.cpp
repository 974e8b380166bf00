#include "tagcore/encoding/ImplicitOutputTransferSyntax.h"

#include <cstring>
#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/OutputStream.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"

#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#define TAGCORE_HAS_FRAGMENT_STREAMS 1

namespace {

constexpr unsigned short kOB = VR::MakeTypeCode('O', 'B');
constexpr unsigned short kOF = VR::MakeTypeCode('O', 'F');
constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');
constexpr unsigned short kUI = VR::MakeTypeCode('U', 'I');
constexpr unsigned short kUN = VR::MakeTypeCode('U', 'N');
const char kSaveVR[] = "ImplicitOutputTransferSyntax::SaveVR";

[[noreturn]] void Fail(const std::string& message, TCResultCode code) {
    throw StreamIOException(message.c_str(), code, 0);
}

} // namespace

ImplicitOutputTransferSyntax::ImplicitOutputTransferSyntax(OutputStream& stream)
    : OutputTransferSyntax(stream), itsNullOutputTransferSyntax(nullptr) {}

ImplicitOutputTransferSyntax::~ImplicitOutputTransferSyntax() { delete itsNullOutputTransferSyntax; }

OutputTransferSyntax& ImplicitOutputTransferSyntax::GetNullOutputTransferSyntax() {
    if (!itsNullOutputTransferSyntax)
        itsNullOutputTransferSyntax = Clone(itsNullOutputStream);
    return *itsNullOutputTransferSyntax;
}

void ImplicitOutputTransferSyntax::SaveDICOMObject(DICOMObject& object) { SaveObjectElements(object, ImplicitGroups0To2); }

void ImplicitOutputTransferSyntax::SaveVR(VR* element) {
    std::unique_ptr<VR> owned(element);
    if (owned)
        SaveVR(*owned);
}

void ImplicitOutputTransferSyntax::SaveVR(VR& element) {
    unsigned short number;
    if (!PassesPrivateElementRule(element, number)) {
        if (element.IsStreamBuffered())
            GetNullOutputTransferSyntax().SaveVR(element);
        return;
    }
    bool consuming = &GetStream() == &itsNullOutputStream;
    if (!consuming)
        RefuseEncapsulatedPixelData(element, kSaveVR);
    if (element.IsStreamBuffered()) {
        SaveStreamBufferedVR(element);
        return;
    }
    OutputStream& stream = GetStream();
    if (SequenceVR* sequence = element.GetAsSequenceVR()) {
        WriteTagAndLength(element.GetGroup(), number, VR::UndefinedLength);
        SaveSequenceItems(*sequence);
        return;
    }
    unsigned int length = element.GetLength();
    unsigned int odd = length & 1u;
    unsigned short code = element.GetTypeCode();
    EndianHandlingWriter& writer = GetEndianHandlingWriter();
    unsigned char small[8 + 256 + 1];
    small[0] = static_cast<unsigned char>(element.GetGroup());
    small[1] = static_cast<unsigned char>(element.GetGroup() >> 8);
    small[2] = static_cast<unsigned char>(number);
    small[3] = static_cast<unsigned char>(number >> 8);
    unsigned int written = length + odd;
    small[4] = static_cast<unsigned char>(written);
    small[5] = static_cast<unsigned char>(written >> 8);
    small[6] = static_cast<unsigned char>(written >> 16);
    small[7] = static_cast<unsigned char>(written >> 24);
    if (length <= 256 && element.GetData() && element.GetEndian() == writer.GetEndian() &&
        !(odd && (code == kOF || code == kOW))) {
        std::memcpy(small + 8, element.GetData(), length);
        unsigned int total = 8 + length;
        if (odd)
            small[total++] = (code == kOB || code == kUI || code == kUN) ? 0x00 : 0x20;
        stream.Write(small, total);
        return;
    }
    stream.Write(small, 8);
    if (length == 0)
        return;
    WriteValue(element);
    if (odd)
        WritePadByte(element, kSaveVR);
}

void ImplicitOutputTransferSyntax::SaveStreamBufferedVR(VR& element) {
    if (!element.IsStreamBuffered())
        Fail("ImplicitOutputTransferSyntax::SaveStreamBufferedVR called to save non-stream-buffered VR",
             TCInternalError);
    if (DICOMDataObjectInputStreamVR* sequence = element.GetAsDICOMDataObjectInputStreamVR()) {
        SaveDICOMDataObjectInputStreamVR(*sequence);
        return;
    }
    if (PixelDataFragmentInputStreamVR* fragments = element.GetAsPixelDataFragmentInputStreamVR()) {
        SavePixelDataFragmentInputStreamVR(*fragments);
        return;
    }
    if (PixelInputStreamVR* pixels = element.GetAsPixelInputStreamVR()) {
        SavePixelInputStreamVR(*pixels);
        return;
    }
    Fail("ImplicitOutputTransferSyntax::SaveStreamBufferedVR called to save unknown type of stream-buffered VR",
         TCInternalError);
}

void ImplicitOutputTransferSyntax::SaveDICOMDataObjectInputStreamVR(DICOMDataObjectInputStreamVR& element) {
    WriteTagAndLength(element.GetGroup(), element.GetElement(), element.GetLength());
    CopySequenceItems(element);
}

void ImplicitOutputTransferSyntax::SavePixelInputStreamVR(PixelInputStreamVR& element) {
    WriteTagAndLength(element.GetGroup(), element.GetElement(), element.GetLength());
    CopyPixelValue(element, "ImplicitOutputTransferSyntax::SavePixelInputStreamVR");
}

void ImplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR(PixelDataFragmentInputStreamVR& element) {
    if (&GetStream() == &itsNullOutputStream) {
        // Only consumed: the fragments are read past without being written anywhere.
#ifdef TAGCORE_HAS_FRAGMENT_STREAMS
        element.SkipToEOF();
        return;
#else
        (void)element;
#endif
    }
    Fail("ImplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR: Encapsulated pixel format with implicit "
         "transfer syntax not allowed",
         TCEncapsulatedOverNative);
}
