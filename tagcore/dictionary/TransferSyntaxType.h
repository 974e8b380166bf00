#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class InputStream;
class OutputStream;
class InputTransferSyntax;
class OutputTransferSyntax;

// One transfer syntax's identity and the factory of its element reader and writer. The objects have no
// state: a type answers how its syntax encodes (explicit or implicit VR, byte order, encapsulated pixel
// data) and makes readers and writers for streams.
class TAGCORE_API TransferSyntaxType {
public:
    enum BasicTransferSyntaxType {
        TSUnknown = 0,
        TSLEI = 1, // little-endian implicit VR
        TSLEE = 2, // little-endian explicit VR
        TSBEE = 3  // big-endian explicit VR
    };

    TransferSyntaxType() = default;
    TransferSyntaxType(const TransferSyntaxType&) = default;
    // Types have no state: assignment changes nothing.
    TransferSyntaxType& operator=(const TransferSyntaxType&) { return *this; }

    // A new object of the same class, owned by the caller.
    virtual TransferSyntaxType* Copy() const = 0;
    virtual ~TransferSyntaxType();
    virtual int IsExplicit() const = 0;
    virtual int IsLittleEndian() const = 0;
    virtual TCEndian::EndianType GetEndian() const = 0;
    virtual int IsEncapsulated() const;
    virtual int IsCompressed() const;
    virtual int IsLosslessCompressed() const;
    virtual RWCString GetLossyImageCompressionMethod() const;
    virtual BasicTransferSyntaxType GetBasicTransferSyntaxType() const = 0;
    virtual const RWCString& GetUID() const = 0;
    // A reader that owns the stream and deletes it with itself; the caller owns the reader.
    virtual InputTransferSyntax* CreateInputTransferSyntax(InputStream* stream) const = 0;
    // A reader that borrows the stream; the caller owns the reader.
    virtual InputTransferSyntax* CreateInputTransferSyntax(InputStream& stream) const = 0;
    // A writer that borrows the stream; the caller owns the writer.
    virtual OutputTransferSyntax* CreateOutputTransferSyntax(OutputStream& stream) const = 0;

    int operator==(const TransferSyntaxType& other) const { return GetUID() == other.GetUID() ? 1 : 0; }
    int operator<(const TransferSyntaxType& other) const { return GetUID() < other.GetUID() ? 1 : 0; }
    unsigned hash() const { return GetUID().hash(); }

    // "TSLEI", "TSLEE", "TSBEE" (exact); anything else is TSUnknown.
    static BasicTransferSyntaxType StringToBasicTransferSyntaxType(const RWCString& text);
    // The text form of TSLEI, TSLEE and TSBEE; empty for any other value.
    static RWCString BasicTransferSyntaxTypeToString(BasicTransferSyntaxType type);
    static int IsExplicit(BasicTransferSyntaxType type);
    static int IsLittleEndian(BasicTransferSyntaxType type);
    // 1 for the three uncompressed syntaxes' UIDs.
    static int IsUncompressed(const RWCString& uid);

    static const RWCString TSLEImplicitUID;
    static const RWCString TSLEExplicitUID;
    static const RWCString TSBEExplicitUID;
    static const RWCString TSJPEG50UID;
    static const RWCString TSJPEG51UID;
    static const RWCString TSJPEG52UID;
    static const RWCString TSJPEG53UID;
    static const RWCString TSJPEG54UID;
    static const RWCString TSJPEG55UID;
    static const RWCString TSJPEG56UID;
    static const RWCString TSJPEG57UID;
    static const RWCString TSJPEG58UID;
    static const RWCString TSJPEG59UID;
    static const RWCString TSJPEG60UID;
    static const RWCString TSJPEG61UID;
    static const RWCString TSJPEG62UID;
    static const RWCString TSJPEG63UID;
    static const RWCString TSJPEG64UID;
    static const RWCString TSJPEG65UID;
    static const RWCString TSJPEG66UID;
    static const RWCString TSJPEG70UID;
    static const RWCString TSJPEGLSUID;
    static const RWCString TSJPEGNLSUID;
    static const RWCString TSJPEG2KLosslessUID;
    static const RWCString TSJPEG2KUID;
    static const RWCString TSRLEUID;
    // Not the deflated syntax of the standard, and no type answers to it.
    static const RWCString TSDeflatedUID;
};
