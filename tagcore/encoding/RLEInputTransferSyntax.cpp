/*
 * Pairs the explicit VR little endian base with a reader over the same stream and, in one of two
 * constructors, takes the stream over.
 */
#include "tagcore/encoding/RLEInputTransferSyntax.h"

RLEInputTransferSyntax::RLEInputTransferSyntax(const RLETransferSyntaxType& type, InputStream& stream)
    : LittleEndianExplicitInputTransferSyntax(stream), itsReader(stream, TCEndian::LittleEndian), itsType(type),
      itsOwnedStream(nullptr) {}

RLEInputTransferSyntax::RLEInputTransferSyntax(const RLETransferSyntaxType& type, InputStream* stream)
    : LittleEndianExplicitInputTransferSyntax(*stream), itsReader(*stream, TCEndian::LittleEndian), itsType(type),
      itsOwnedStream(stream) {}

// Null for a borrowed stream, which makes the delete a no-op.
RLEInputTransferSyntax::~RLEInputTransferSyntax() { delete itsOwnedStream; }
