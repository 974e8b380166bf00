/*
 * Writes through one little-endian writer on the borrowed stream; Clone passes the same type on,
 * so nested items report the same syntax as their parent.
 */
#include "tagcore/encoding/JPEGOutputTransferSyntax.h"

JPEGOutputTransferSyntax::JPEGOutputTransferSyntax(const JPEGTransferSyntaxType& type, OutputStream& stream)
    : LittleEndianEncapsulatedOutputTransferSyntax(stream), itsWriter(stream, TCEndian::LittleEndian), itsType(type) {}

JPEGOutputTransferSyntax::~JPEGOutputTransferSyntax() = default;

unsigned char JPEGOutputTransferSyntax::GetPixelDataEncapsulationPadByte() const { return 0xFF; }

OutputTransferSyntax* JPEGOutputTransferSyntax::Clone(OutputStream& stream) { return new JPEGOutputTransferSyntax(itsType, stream); }
