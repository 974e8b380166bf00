#pragma once

#include "tagcore/encoding/ImplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianImplicitTransferSyntaxType.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/EndianHandlingReader.h"

// The element reader of implicit VR little endian.
class TAGCORE_API LittleEndianImplicitInputTransferSyntax : public ImplicitInputTransferSyntax {
public:
    // Borrows the stream.
    explicit LittleEndianImplicitInputTransferSyntax(InputStream& stream);
    // Owns the stream and deletes it with itself.
    explicit LittleEndianImplicitInputTransferSyntax(InputStream* stream);
    ~LittleEndianImplicitInputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override;

    static const LittleEndianImplicitTransferSyntaxType itsTransferSyntaxType;

protected:
    EndianHandlingReader& GetEndianHandlingReader() override;

private:
    EndianHandlingReader itsReader;
    InputStream* itsOwnedStream;
};
