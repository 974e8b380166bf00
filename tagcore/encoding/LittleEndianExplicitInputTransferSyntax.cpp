/*
 * Binds the explicit VR element reader to little-endian byte order by giving the base class a
 * reader made over the same stream.
 */
#include "tagcore/encoding/LittleEndianExplicitInputTransferSyntax.h"

const LittleEndianExplicitTransferSyntaxType LittleEndianExplicitInputTransferSyntax::itsTransferSyntaxType;

LittleEndianExplicitInputTransferSyntax::LittleEndianExplicitInputTransferSyntax(InputStream& stream)
    : ExplicitInputTransferSyntax(stream), itsReader(stream, TCEndian::LittleEndian), itsOwnedStream(nullptr) {}

// The base and the reader both bind to *stream, so the pointer must not be null.
LittleEndianExplicitInputTransferSyntax::LittleEndianExplicitInputTransferSyntax(InputStream* stream)
    : ExplicitInputTransferSyntax(*stream), itsReader(*stream, TCEndian::LittleEndian), itsOwnedStream(stream) {}

// Deleting null does nothing, so a borrowed stream is left alone.
LittleEndianExplicitInputTransferSyntax::~LittleEndianExplicitInputTransferSyntax() { delete itsOwnedStream; }

const TransferSyntaxType& LittleEndianExplicitInputTransferSyntax::GetTransferSyntaxType() const { return itsTransferSyntaxType; }

EndianHandlingReader& LittleEndianExplicitInputTransferSyntax::GetEndianHandlingReader() { return itsReader; }
