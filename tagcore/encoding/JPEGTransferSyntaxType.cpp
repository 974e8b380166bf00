/*
 * Gives the family its shared answers and creates its readers and writers, each holding a
 * reference to the type that made it.
 */
#include "tagcore/encoding/JPEGTransferSyntaxType.h"

#include "tagcore/encoding/JPEGInputTransferSyntax.h"
#include "tagcore/encoding/JPEGOutputTransferSyntax.h"

JPEGTransferSyntaxType::~JPEGTransferSyntaxType() = default;

int JPEGTransferSyntaxType::IsEncapsulated() const { return 1; }
int JPEGTransferSyntaxType::IsCompressed() const { return 1; }
// Lossy is the default, so a lossless type has to override this.
int JPEGTransferSyntaxType::IsLosslessCompressed() const { return 0; }

// The reader created here takes over the stream and deletes it.
InputTransferSyntax* JPEGTransferSyntaxType::CreateInputTransferSyntax(InputStream* stream) const {
    return new JPEGInputTransferSyntax(*this, stream);
}

InputTransferSyntax* JPEGTransferSyntaxType::CreateInputTransferSyntax(InputStream& stream) const {
    return new JPEGInputTransferSyntax(*this, stream);
}

OutputTransferSyntax* JPEGTransferSyntaxType::CreateOutputTransferSyntax(OutputStream& stream) const {
    return new JPEGOutputTransferSyntax(*this, stream);
}
