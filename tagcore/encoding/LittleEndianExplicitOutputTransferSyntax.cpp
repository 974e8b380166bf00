/*
 * Supplies the little-endian writer, the syntax type and the cloning that the shared writing code
 * builds on.
 */
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"

const LittleEndianExplicitTransferSyntaxType LittleEndianExplicitOutputTransferSyntax::itsTransferSyntaxType;

LittleEndianExplicitOutputTransferSyntax::LittleEndianExplicitOutputTransferSyntax(OutputStream& stream) : ExplicitOutputTransferSyntax(stream), itsWriter(stream, TCEndian::LittleEndian) {}

LittleEndianExplicitOutputTransferSyntax::~LittleEndianExplicitOutputTransferSyntax() = default;

const TransferSyntaxType& LittleEndianExplicitOutputTransferSyntax::GetTransferSyntaxType() const { return itsTransferSyntaxType; }

EndianHandlingWriter& LittleEndianExplicitOutputTransferSyntax::GetEndianHandlingWriter() { return itsWriter; }

// The caller owns the new writer, which starts with fresh state; a derived class that does not
// override this gets a plain explicit writer for its items.
OutputTransferSyntax* LittleEndianExplicitOutputTransferSyntax::Clone(OutputStream& stream) { return new LittleEndianExplicitOutputTransferSyntax(stream); }

// SaveFragmentSequence does not ask this method and pads with a zero of its own.
unsigned char LittleEndianExplicitOutputTransferSyntax::GetPixelDataEncapsulationPadByte() const { return 0x00; }
