/*
 * Supplies the explicit VR element reader of the base class with a big-endian number reader and
 * the matching syntax type. Base and reader work on the same stream, so they share its position.
 */
#include "tagcore/encoding/BigEndianExplicitInputTransferSyntax.h"

const BigEndianExplicitTransferSyntaxType BigEndianExplicitInputTransferSyntax::itsTransferSyntaxType;

BigEndianExplicitInputTransferSyntax::BigEndianExplicitInputTransferSyntax(InputStream& stream)
    : ExplicitInputTransferSyntax(stream), itsReader(stream, TCEndian::BigEndian), itsOwnedStream(nullptr) {}

// Dereferenced at once, so the pointer must not be null.
BigEndianExplicitInputTransferSyntax::BigEndianExplicitInputTransferSyntax(InputStream* stream)
    : ExplicitInputTransferSyntax(*stream), itsReader(*stream, TCEndian::BigEndian), itsOwnedStream(stream) {}

// Null for a borrowed stream, which makes the delete do nothing.
BigEndianExplicitInputTransferSyntax::~BigEndianExplicitInputTransferSyntax() { delete itsOwnedStream; }

const TransferSyntaxType& BigEndianExplicitInputTransferSyntax::GetTransferSyntaxType() const { return itsTransferSyntaxType; }

EndianHandlingReader& BigEndianExplicitInputTransferSyntax::GetEndianHandlingReader() { return itsReader; }
