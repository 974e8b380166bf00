/*
 * Answers what a caller asks about explicit VR big endian with fixed values, and builds the
 * matching reader or writer around a given stream.
 */
#include "tagcore/encoding/BigEndianExplicitTransferSyntaxType.h"

#include "tagcore/encoding/BigEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/BigEndianExplicitOutputTransferSyntax.h"

BigEndianExplicitTransferSyntaxType::~BigEndianExplicitTransferSyntaxType() = default;

// The copy is made with new and handed out as a raw pointer, so it is the caller's to delete.
TransferSyntaxType* BigEndianExplicitTransferSyntaxType::Copy() const { return new BigEndianExplicitTransferSyntaxType(*this); }
int BigEndianExplicitTransferSyntaxType::IsLittleEndian() const { return 0; }
TCEndian::EndianType BigEndianExplicitTransferSyntaxType::GetEndian() const { return TCEndian::BigEndian; }
TransferSyntaxType::BasicTransferSyntaxType BigEndianExplicitTransferSyntaxType::GetBasicTransferSyntaxType() const { return TSBEE; }
const RWCString& BigEndianExplicitTransferSyntaxType::GetUID() const { return TSBEExplicitUID; }

// The stream is passed on in the form it came, so the choice of overload decides which reader
// constructor runs.
InputTransferSyntax* BigEndianExplicitTransferSyntaxType::CreateInputTransferSyntax(InputStream* stream) const { return new BigEndianExplicitInputTransferSyntax(stream); }
InputTransferSyntax* BigEndianExplicitTransferSyntaxType::CreateInputTransferSyntax(InputStream& stream) const { return new BigEndianExplicitInputTransferSyntax(stream); }
// The writer only borrows the stream, so the stream has to outlive it.
OutputTransferSyntax* BigEndianExplicitTransferSyntaxType::CreateOutputTransferSyntax(OutputStream& stream) const { return new BigEndianExplicitOutputTransferSyntax(stream); }
