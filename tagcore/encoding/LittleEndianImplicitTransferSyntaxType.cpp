/*
 * Answers questions about implicit VR little endian and creates the matching element reader or
 * writer, so that callers can work through the base type alone. The includes of the reader and
 * writer stand here because their headers need the full definition of this class for their static
 * members.
 */
#include "tagcore/encoding/LittleEndianImplicitTransferSyntaxType.h"

#include "tagcore/encoding/LittleEndianImplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianImplicitOutputTransferSyntax.h"

LittleEndianImplicitTransferSyntaxType::~LittleEndianImplicitTransferSyntaxType() = default;

// The caller must delete the copy.
TransferSyntaxType* LittleEndianImplicitTransferSyntaxType::Copy() const { return new LittleEndianImplicitTransferSyntaxType(*this); }
int LittleEndianImplicitTransferSyntaxType::IsLittleEndian() const { return 1; }
TCEndian::EndianType LittleEndianImplicitTransferSyntaxType::GetEndian() const { return TCEndian::LittleEndian; }
TransferSyntaxType::BasicTransferSyntaxType LittleEndianImplicitTransferSyntaxType::GetBasicTransferSyntaxType() const { return TSLEI; }
const RWCString& LittleEndianImplicitTransferSyntaxType::GetUID() const { return TSLEImplicitUID; }

// Passing a pointer gives the stream to the new reader; the reference overload leaves it with the
// caller, who must keep it alive.
InputTransferSyntax* LittleEndianImplicitTransferSyntaxType::CreateInputTransferSyntax(InputStream* stream) const { return new LittleEndianImplicitInputTransferSyntax(stream); }
InputTransferSyntax* LittleEndianImplicitTransferSyntaxType::CreateInputTransferSyntax(InputStream& stream) const { return new LittleEndianImplicitInputTransferSyntax(stream); }
OutputTransferSyntax* LittleEndianImplicitTransferSyntaxType::CreateOutputTransferSyntax(OutputStream& stream) const { return new LittleEndianImplicitOutputTransferSyntax(stream); }
