#pragma once

#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMDataObjectInputStreamVR;
class EncapsulatedPixelVR;
class PixelDataFragmentInputStream;
class PixelDataFragmentInputStreamVR;
class PixelInputStreamVR;

// The element writer of the explicit VR syntaxes. Sequences and items are written with undefined lengths
// and delimiters; elements still in an input stream are copied from it without being held in memory.
class TAGCORE_API ExplicitOutputTransferSyntax : public OutputTransferSyntax {
public:
    explicit ExplicitOutputTransferSyntax(OutputStream& stream);
    ExplicitOutputTransferSyntax(OutputStream& stream, const InstanceSpecificDataDictionary& dictionary);
    ~ExplicitOutputTransferSyntax() override;

    void SaveDICOMObject(DICOMObject& object) override;
    void SaveVR(VR* element) override;
    void SaveVR(VR& element) override;

    // The largest value a 16-bit length field carries (an even length).
    static constexpr unsigned int MaximumShortFormLength = 0xFFFE;

protected:
    // 1 when this writer can encode encapsulated pixel data: a little-endian writer of an encapsulated
    // syntax, or a writer that only consumes (over the process-wide null stream).
    virtual int AcceptsEncapsulatedPixelData();

    void SaveStreamBufferedVR(VR& element);
    void SaveDICOMDataObjectInputStreamVR(DICOMDataObjectInputStreamVR& element);
    void SavePixelInputStreamVR(PixelInputStreamVR& element);
    void SavePixelDataFragmentInputStreamVR(PixelDataFragmentInputStreamVR& element);
    void SavePixelDataFragmentInputStream(PixelDataFragmentInputStream& fragment);
    void SaveEncapsulatedPixelVR(EncapsulatedPixelVR& element);

private:
    OutputTransferSyntax& GetNullOutputTransferSyntax();
    // Group, element, letters and the length field: 8 bytes in the short form, 12 in the long one.
    unsigned int ComposeHeader(unsigned char* out, unsigned short group, unsigned short element, unsigned short code,
                               bool longForm, unsigned int length);

    OutputTransferSyntax* itsNullOutputTransferSyntax;
};
