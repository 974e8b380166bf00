/*
 * Writes compressed pixel data as one element of undefined length whose value is a run of items,
 * one per fragment. The first SavePixelDataFragment call opens the element through
 * StartEncapsulation, later calls append items, and FinishEncapsulation writes the sequence
 * delimiter and returns the writer to ordinary use. itsEncapsulationInProgress links these calls
 * and makes SaveVR throw in between.
 */
#include "tagcore/encoding/LittleEndianEncapsulatedOutputTransferSyntax.h"

#include <memory>

#include "tagcore/encoding/PixelDataFragment.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/EndianHandlingWriter.h"
#include "tagcore/io/OutputStream.h"

LittleEndianEncapsulatedOutputTransferSyntax::LittleEndianEncapsulatedOutputTransferSyntax(OutputStream& stream)
    : LittleEndianExplicitOutputTransferSyntax(stream), itsEncapsulationInProgress(0) {}

LittleEndianEncapsulatedOutputTransferSyntax::~LittleEndianEncapsulatedOutputTransferSyntax() = default;

void LittleEndianEncapsulatedOutputTransferSyntax::SaveVR(VR& element) {
    if (itsEncapsulationInProgress)
        throw StreamIOException("LittleEndianExplicitOutputTransferSyntax::SaveVR(VR&): an encapsulation is in "
                                "progress. The encapsulation must be completed before SaveVR can be called.",
                                TCInvalidEncoding, 0);
    LittleEndianExplicitOutputTransferSyntax::SaveVR(element);
}

void LittleEndianEncapsulatedOutputTransferSyntax::StartEncapsulation() {
    if (itsEncapsulationInProgress)
        return;
    static const unsigned char header[12] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    GetStream().Write(header, sizeof header);
    // Set after the write, so a write that throws leaves the writer outside an encapsulation.
    itsEncapsulationInProgress = 1;
}

void LittleEndianEncapsulatedOutputTransferSyntax::SavePixelDataFragment(PixelDataFragment& fragment, int padToEven) {
    StartEncapsulation();
    const unsigned int length = fragment.GetLength();
    // With padding asked for, a 5-byte fragment gets an item length of 6, its 5 bytes and one pad
    // byte; an empty one gets just the 8-byte item header.
    const bool pad = padToEven != 0 && (length & 1u) != 0;
    // An odd fragment of the largest length cannot grow by its pad byte.
    WriteTagAndLength(0xFFFE, 0xE000, pad && length != 0xFFFFFFFFu ? length + 1 : length);
    if (length != 0)
        fragment.WriteData(GetEndianHandlingWriter());
    if (pad && length != 0xFFFFFFFFu) {
        unsigned char byte = GetPixelDataEncapsulationPadByte();
        GetStream().Write(&byte, 1);
    }
}

void LittleEndianEncapsulatedOutputTransferSyntax::SavePixelDataFragment(PixelDataFragment* fragment, int padToEven) {
    // Takes ownership, so the fragment is deleted even if saving throws; a null pointer writes
    // nothing and opens no encapsulation.
    std::unique_ptr<PixelDataFragment> owned(fragment);
    if (owned)
        SavePixelDataFragment(*owned, padToEven);
}

void LittleEndianEncapsulatedOutputTransferSyntax::FinishEncapsulation() {
    if (!itsEncapsulationInProgress)
        return;
    WriteTagAndLength(0xFFFE, 0xE0DD, 0);
    itsEncapsulationInProgress = 0;
}
