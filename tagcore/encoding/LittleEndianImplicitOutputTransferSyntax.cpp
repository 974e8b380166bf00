/*
 * Completes the implicit VR writer with little-endian number output and with the hook that makes
 * further writers of the same syntax.
 */
#include "tagcore/encoding/LittleEndianImplicitOutputTransferSyntax.h"

const LittleEndianImplicitTransferSyntaxType LittleEndianImplicitOutputTransferSyntax::itsTransferSyntaxType;

LittleEndianImplicitOutputTransferSyntax::LittleEndianImplicitOutputTransferSyntax(OutputStream& stream) : ImplicitOutputTransferSyntax(stream), itsWriter(stream, TCEndian::LittleEndian) {}

LittleEndianImplicitOutputTransferSyntax::~LittleEndianImplicitOutputTransferSyntax() = default;

const TransferSyntaxType& LittleEndianImplicitOutputTransferSyntax::GetTransferSyntaxType() const { return itsTransferSyntaxType; }

EndianHandlingWriter& LittleEndianImplicitOutputTransferSyntax::GetEndianHandlingWriter() { return itsWriter; }

// Nothing of this writer's state goes into the clone; ItemWriter uses it to get a separate writer
// for a sequence item.
OutputTransferSyntax* LittleEndianImplicitOutputTransferSyntax::Clone(OutputStream& stream) { return new LittleEndianImplicitOutputTransferSyntax(stream); }

