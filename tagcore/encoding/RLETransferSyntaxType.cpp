/*
 * Answers what kind of transfer syntax this is and acts as the factory for its readers and
 * writers, each of which keeps a reference to the type object that created it.
 */
#include "tagcore/encoding/RLETransferSyntaxType.h"

#include "tagcore/encoding/RLEInputTransferSyntax.h"
#include "tagcore/encoding/RLEOutputTransferSyntax.h"

RLETransferSyntaxType::~RLETransferSyntaxType() = default;

TransferSyntaxType* RLETransferSyntaxType::Copy() const { return new RLETransferSyntaxType(*this); }
const RWCString& RLETransferSyntaxType::GetUID() const { return TSRLEUID; }
int RLETransferSyntaxType::IsEncapsulated() const { return 1; }
int RLETransferSyntaxType::IsCompressed() const { return 1; }
int RLETransferSyntaxType::IsLosslessCompressed() const { return 1; }

// The pointer overload hands the stream over: the new reader deletes it.
InputTransferSyntax* RLETransferSyntaxType::CreateInputTransferSyntax(InputStream* stream) const {
    return new RLEInputTransferSyntax(*this, stream);
}

// Here the stream stays with the caller and must outlive the reader.
InputTransferSyntax* RLETransferSyntaxType::CreateInputTransferSyntax(InputStream& stream) const {
    return new RLEInputTransferSyntax(*this, stream);
}

OutputTransferSyntax* RLETransferSyntaxType::CreateOutputTransferSyntax(OutputStream& stream) const {
    return new RLEOutputTransferSyntax(*this, stream);
}
