#pragma once

#include "tagcore/encoding/BigEndianExplicitTransferSyntaxType.h"
#include "tagcore/encoding/ExplicitInputTransferSyntax.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/EndianHandlingReader.h"

// The element reader of explicit VR big endian.
class TAGCORE_API BigEndianExplicitInputTransferSyntax : public ExplicitInputTransferSyntax {
public:
    // Borrows the stream.
    explicit BigEndianExplicitInputTransferSyntax(InputStream& stream);
    // Owns the stream and deletes it with itself.
    explicit BigEndianExplicitInputTransferSyntax(InputStream* stream);
    ~BigEndianExplicitInputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override;

    static const BigEndianExplicitTransferSyntaxType itsTransferSyntaxType;

protected:
    EndianHandlingReader& GetEndianHandlingReader() override;

private:
    EndianHandlingReader itsReader;
    InputStream* itsOwnedStream;
};
