#pragma once

#include "tagcore/encoding/JPEGTransferSyntaxType.h"
#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"
#include "tagcore/io/EndianHandlingReader.h"

// The element reader of a JPEG-family syntax (JPEG, JPEG-LS and JPEG 2000): reads as explicit VR little endian and reports the type that created
// it, which also reads the data set's sequences and items. Encapsulated pixel data comes back as a lazily
// read element; native pixel data of defined length is accepted as well. The type must outlive the reader.
class TAGCORE_API JPEGInputTransferSyntax : public LittleEndianExplicitInputTransferSyntax {
public:
    // Borrows the stream.
    JPEGInputTransferSyntax(const JPEGTransferSyntaxType& type, InputStream& stream);
    // Owns the stream and deletes it with itself.
    JPEGInputTransferSyntax(const JPEGTransferSyntaxType& type, InputStream* stream);
    ~JPEGInputTransferSyntax() override;

    const TransferSyntaxType& GetTransferSyntaxType() const override { return itsType; }

protected:
    EndianHandlingReader& GetEndianHandlingReader() override { return itsReader; }

private:
    EndianHandlingReader itsReader;
    const JPEGTransferSyntaxType& itsType;
    InputStream* itsOwnedStream;
};
