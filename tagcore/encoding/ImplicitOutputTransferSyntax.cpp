/*
 * Writes elements as a tag, a 32-bit length and a value, with no type code. SaveVR is the centre:
 * it applies the private element rule, turns away what this syntax cannot hold, and then picks the
 * path for stream-backed elements, sequences or plain values. Stream-backed elements are sent on
 * to the method for their kind. A second writer over a null stream serves to read past elements
 * that are left out.
 */
#include "tagcore/encoding/ImplicitOutputTransferSyntax.h"

#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/OutputStream.h"

namespace {

const char kSaveVR[] = "ImplicitOutputTransferSyntax::SaveVR";

[[noreturn]] void Fail(const std::string& message, TCResultCode code) {
    throw StreamIOException(message.c_str(), code, 0);
}

} // namespace

ImplicitOutputTransferSyntax::ImplicitOutputTransferSyntax(OutputStream& stream)
    : OutputTransferSyntax(stream), itsNullOutputTransferSyntax(nullptr) {}

// The null writer belongs to this object; the pointer stays null when it was never needed, and
// deleting null is harmless.
ImplicitOutputTransferSyntax::~ImplicitOutputTransferSyntax() { delete itsNullOutputTransferSyntax; }

OutputTransferSyntax& ImplicitOutputTransferSyntax::GetNullOutputTransferSyntax() {
    return NullWriter(itsNullOutputTransferSyntax);
}

void ImplicitOutputTransferSyntax::SaveDICOMObject(DICOMObject& object) { SaveObjectElements(object, ImplicitGroups0To2); }

// Takes ownership: the element is deleted after writing, also when writing throws. Null is
// ignored.
void ImplicitOutputTransferSyntax::SaveVR(VR* element) {
    std::unique_ptr<VR> owned(element);
    if (owned)
        SaveVR(*owned);
}

void ImplicitOutputTransferSyntax::SaveVR(VR& element) {
    unsigned short number;
    if (!PassesPrivateElementRule(element, number)) {
        // A left-out element whose value still sits in the input stream must be consumed all the
        // same, or the next read would start inside that value.
        if (element.IsStreamBuffered())
            GetNullOutputTransferSyntax().SaveVR(element);
        return;
    }
    RefuseFileMetaElement(element, kSaveVR);
    // True when this writer is itself the one that discards. Encapsulated pixel data is then let
    // through, because it is only read past and never lands in an implicit VR output.
    bool consuming = &GetStream() == &itsNullOutputStream;
    if (!consuming)
        RefuseEncapsulatedPixelData(element, kSaveVR);
    if (element.IsStreamBuffered()) {
        SaveStreamBufferedVR(element);
        return;
    }
    // Sequences are handled before the plain path because their content is a list of items, not a
    // block of value bytes. The undefined length spares working out the size of the items
    // beforehand.
    if (SequenceVR* sequence = element.GetAsSequenceVR()) {
        WriteTagAndLength(element.GetGroup(), number, VR::UndefinedLength);
        SaveSequenceItems(*sequence);
        return;
    }
    unsigned int length = element.GetLength();
    unsigned char small[8 + 256 + 1];
    // The written length is rounded up to even, as DICOM requires: a 5-byte value is announced as
    // 6, and a 6-byte value stays 6.
    unsigned int header = ComposeTagAndLength(small, element.GetGroup(), number, length + (length & 1u));
    WriteHeaderAndValue(small, header, element, kSaveVR);
}

void ImplicitOutputTransferSyntax::SaveStreamBufferedVR(VR& element) {
    // The three member pointers are the writers for nested data sets, encapsulated fragments and
    // native pixel data.
    SaveStreamBuffered(*this, element, "ImplicitOutputTransferSyntax::SaveStreamBufferedVR",
                       &ImplicitOutputTransferSyntax::SaveDICOMDataObjectInputStreamVR,
                       &ImplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR,
                       &ImplicitOutputTransferSyntax::SavePixelInputStreamVR);
}

void ImplicitOutputTransferSyntax::SaveDICOMDataObjectInputStreamVR(DICOMDataObjectInputStreamVR& element) {
    WriteTagAndLength(element.GetGroup(), element.GetElement(), CopiedLengthOf(element));
    CopySequenceItems(element);
}

void ImplicitOutputTransferSyntax::SavePixelInputStreamVR(PixelInputStreamVR& element) {
    // The length goes out before the value is copied, so the element has to know its full length
    // up front.
    WriteTagAndLength(element.GetGroup(), element.GetElement(), element.GetLength());
    CopyPixelValue(element, "ImplicitOutputTransferSyntax::SavePixelInputStreamVR");
}

void ImplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR(PixelDataFragmentInputStreamVR& element) {
    if (&GetStream() == &itsNullOutputStream) {
        // Only consumed: the fragments are read past without being written anywhere.
        element.SkipToEOF();
        return;
    }
    Fail("ImplicitOutputTransferSyntax::SavePixelDataFragmentInputStreamVR: Encapsulated pixel format with implicit "
         "transfer syntax not allowed",
         TCEncapsulatedOverNative);
}
