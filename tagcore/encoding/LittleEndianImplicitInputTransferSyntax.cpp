/*
 * Combines the implicit VR element reader with a little-endian number reader, both working on one
 * stream that is either borrowed or owned.
 */
#include "tagcore/encoding/LittleEndianImplicitInputTransferSyntax.h"

const LittleEndianImplicitTransferSyntaxType LittleEndianImplicitInputTransferSyntax::itsTransferSyntaxType;

LittleEndianImplicitInputTransferSyntax::LittleEndianImplicitInputTransferSyntax(InputStream& stream)
    : ImplicitInputTransferSyntax(stream), itsReader(stream, TCEndian::LittleEndian), itsOwnedStream(nullptr) {}

// Both initialisers dereference the pointer before it is stored, so it must not be null.
LittleEndianImplicitInputTransferSyntax::LittleEndianImplicitInputTransferSyntax(InputStream* stream)
    : ImplicitInputTransferSyntax(*stream), itsReader(*stream, TCEndian::LittleEndian), itsOwnedStream(stream) {}

// itsOwnedStream is null after the reference constructor, which makes this delete a no-op.
LittleEndianImplicitInputTransferSyntax::~LittleEndianImplicitInputTransferSyntax() { delete itsOwnedStream; }

const TransferSyntaxType& LittleEndianImplicitInputTransferSyntax::GetTransferSyntaxType() const { return itsTransferSyntaxType; }

EndianHandlingReader& LittleEndianImplicitInputTransferSyntax::GetEndianHandlingReader() { return itsReader; }
