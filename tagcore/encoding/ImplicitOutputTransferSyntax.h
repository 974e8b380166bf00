#pragma once

#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObjectInputStreamVR;
class PixelDataFragmentInputStreamVR;
class PixelInputStreamVR;

// The element writer of implicit VR: every length is 32-bit; sequences and items are written with
// undefined lengths and delimiters. Encapsulated pixel data is refused before any of it is written.
class TAGCORE_API ImplicitOutputTransferSyntax : public OutputTransferSyntax {
public:
    explicit ImplicitOutputTransferSyntax(OutputStream& stream);
    ~ImplicitOutputTransferSyntax() override;

    void SaveDICOMObject(DICOMObject& object) override;
    void SaveVR(VR* element) override;
    void SaveVR(VR& element) override;

protected:
    void SaveStreamBufferedVR(VR& element);
    void SaveDICOMDataObjectInputStreamVR(DICOMDataObjectInputStreamVR& element);
    void SavePixelInputStreamVR(PixelInputStreamVR& element);
    void SavePixelDataFragmentInputStreamVR(PixelDataFragmentInputStreamVR& element);

private:
    OutputTransferSyntax& GetNullOutputTransferSyntax();

    OutputTransferSyntax* itsNullOutputTransferSyntax;
};
