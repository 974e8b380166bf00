#pragma once

#include "tagcore/encoding/ExplicitInputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitTransferSyntaxType.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/io/EndianHandlingReader.h"

// The element reader of explicit VR little endian.
class TAGCORE_API LittleEndianExplicitInputTransferSyntax : public ExplicitInputTransferSyntax {
public:
    // Borrows the stream.
    explicit LittleEndianExplicitInputTransferSyntax(InputStream& stream);
    // Owns the stream and deletes it with itself.
    explicit LittleEndianExplicitInputTransferSyntax(InputStream* stream);
    ~LittleEndianExplicitInputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override;

    static const LittleEndianExplicitTransferSyntaxType itsTransferSyntaxType;

protected:
    EndianHandlingReader& GetEndianHandlingReader() override;

private:
    EndianHandlingReader itsReader;
    InputStream* itsOwnedStream;
};
