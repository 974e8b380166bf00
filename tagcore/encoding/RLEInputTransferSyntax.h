#pragma once

#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"
#include "tagcore/encoding/RLETransferSyntaxType.h"
#include "tagcore/io/EndianHandlingReader.h"

// The element reader of RLE lossless: reads as explicit VR little endian and reports the type that created
// it, which also reads the data set's sequences and items. Encapsulated pixel data comes back as a lazily
// read element; native pixel data of defined length is accepted as well. The type must outlive the reader.
class TAGCORE_API RLEInputTransferSyntax : public LittleEndianExplicitInputTransferSyntax {
public:
    // Borrows the stream.
    RLEInputTransferSyntax(const RLETransferSyntaxType& type, InputStream& stream);
    // Owns the stream and deletes it with itself.
    RLEInputTransferSyntax(const RLETransferSyntaxType& type, InputStream* stream);
    ~RLEInputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override { return itsType; }

protected:
    EndianHandlingReader& GetEndianHandlingReader() override { return itsReader; }

private:
    EndianHandlingReader itsReader;
    const RLETransferSyntaxType& itsType;
    InputStream* itsOwnedStream;
};
