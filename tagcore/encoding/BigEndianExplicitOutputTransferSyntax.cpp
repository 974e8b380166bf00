/*
 * Gives the explicit VR writer of the base class a big-endian number writer on the same stream.
 * The stream is borrowed and must outlive this object.
 */
#include "tagcore/encoding/BigEndianExplicitOutputTransferSyntax.h"

const BigEndianExplicitTransferSyntaxType BigEndianExplicitOutputTransferSyntax::itsTransferSyntaxType;

BigEndianExplicitOutputTransferSyntax::BigEndianExplicitOutputTransferSyntax(OutputStream& stream) : ExplicitOutputTransferSyntax(stream), itsWriter(stream, TCEndian::BigEndian) {}

BigEndianExplicitOutputTransferSyntax::~BigEndianExplicitOutputTransferSyntax() = default;

const TransferSyntaxType& BigEndianExplicitOutputTransferSyntax::GetTransferSyntaxType() const { return itsTransferSyntaxType; }

EndianHandlingWriter& BigEndianExplicitOutputTransferSyntax::GetEndianHandlingWriter() { return itsWriter; }

// Takes over only the syntax, not the current stream; the caller owns the new object.
OutputTransferSyntax* BigEndianExplicitOutputTransferSyntax::Clone(OutputStream& stream) { return new BigEndianExplicitOutputTransferSyntax(stream); }

