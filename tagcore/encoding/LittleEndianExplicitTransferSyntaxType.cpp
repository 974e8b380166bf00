/*
 * Describes explicit VR little endian to code that picks a syntax at run time, and acts as the
 * factory for its element reader and writer. The reader and writer headers are included here and
 * not in the class's header, because they include that header themselves.
 */
#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"

#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"

LittleEndianExplicitTransferSyntaxType::~LittleEndianExplicitTransferSyntaxType() = default;

// The copy is on the heap and belongs to the caller.
TransferSyntaxType* LittleEndianExplicitTransferSyntaxType::Copy() const { return new LittleEndianExplicitTransferSyntaxType(*this); }
int LittleEndianExplicitTransferSyntaxType::IsLittleEndian() const { return 1; }
TCEndian::EndianType LittleEndianExplicitTransferSyntaxType::GetEndian() const { return TCEndian::LittleEndian; }
TransferSyntaxType::BasicTransferSyntaxType LittleEndianExplicitTransferSyntaxType::GetBasicTransferSyntaxType() const { return TSLEE; }
const RWCString& LittleEndianExplicitTransferSyntaxType::GetUID() const { return TSLEExplicitUID; }

// The reader takes over this stream and deletes it; with the reference overload the stream stays
// the caller's.
InputTransferSyntax* LittleEndianExplicitTransferSyntaxType::CreateInputTransferSyntax(InputStream* stream) const { return new LittleEndianExplicitInputTransferSyntax(stream); }
InputTransferSyntax* LittleEndianExplicitTransferSyntaxType::CreateInputTransferSyntax(InputStream& stream) const { return new LittleEndianExplicitInputTransferSyntax(stream); }
OutputTransferSyntax* LittleEndianExplicitTransferSyntaxType::CreateOutputTransferSyntax(OutputStream& stream) const { return new LittleEndianExplicitOutputTransferSyntax(stream); }
