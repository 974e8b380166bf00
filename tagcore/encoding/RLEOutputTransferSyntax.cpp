/*
 * Binds a little-endian writer to a borrowed stream and supplies the base class with its pad byte
 * and clones.
 */
#include "tagcore/encoding/RLEOutputTransferSyntax.h"

RLEOutputTransferSyntax::RLEOutputTransferSyntax(const RLETransferSyntaxType& type, OutputStream& stream)
    : LittleEndianEncapsulatedOutputTransferSyntax(stream), itsWriter(stream, TCEndian::LittleEndian), itsType(type) {}

RLEOutputTransferSyntax::~RLEOutputTransferSyntax() = default;

unsigned char RLEOutputTransferSyntax::GetPixelDataEncapsulationPadByte() const { return 0x00; }

// The clone refers to the same type object but has its own writer.
OutputTransferSyntax* RLEOutputTransferSyntax::Clone(OutputStream& stream) { return new RLEOutputTransferSyntax(itsType, stream); }
