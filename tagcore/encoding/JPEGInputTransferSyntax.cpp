/*
 * Binds the base and the little-endian reader to the same stream. The two constructors differ in
 * ownership: the pointer form dereferences its argument at once, so it must not be null, and the
 * destructor deletes it.
 */
#include "tagcore/encoding/JPEGInputTransferSyntax.h"

JPEGInputTransferSyntax::JPEGInputTransferSyntax(const JPEGTransferSyntaxType& type, InputStream& stream)
    : LittleEndianExplicitInputTransferSyntax(stream), itsReader(stream, TCEndian::LittleEndian), itsType(type),
      itsOwnedStream(nullptr) {}

JPEGInputTransferSyntax::JPEGInputTransferSyntax(const JPEGTransferSyntaxType& type, InputStream* stream)
    : LittleEndianExplicitInputTransferSyntax(*stream), itsReader(*stream, TCEndian::LittleEndian), itsType(type),
      itsOwnedStream(stream) {}

JPEGInputTransferSyntax::~JPEGInputTransferSyntax() { delete itsOwnedStream; }
