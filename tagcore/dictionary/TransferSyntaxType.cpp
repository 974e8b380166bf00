/*
 * Gives the default answers of a transfer syntax that is neither encapsulated nor compressed, and
 * converts the three basic encodings to and from text. The static tests derive explicitness and
 * byte order from the encoding alone.
 */
#include "tagcore/dictionary/TransferSyntaxType.h"


TransferSyntaxType::~TransferSyntaxType() = default;

int TransferSyntaxType::IsEncapsulated() const { return 0; }
int TransferSyntaxType::IsCompressed() const { return 0; }
int TransferSyntaxType::IsLosslessCompressed() const { return 0; }
RWCString TransferSyntaxType::GetLossyImageCompressionMethod() const { return RWCString(); }

TransferSyntaxType::BasicTransferSyntaxType TransferSyntaxType::StringToBasicTransferSyntaxType(const RWCString& text) {
    if (text == "TSLEI")
        return TSLEI;
    if (text == "TSLEE")
        return TSLEE;
    if (text == "TSBEE")
        return TSBEE;
    return TSUnknown;
}

RWCString TransferSyntaxType::BasicTransferSyntaxTypeToString(BasicTransferSyntaxType type) {
    switch (type) {
    case TSLEI:
        return RWCString("TSLEI");
    case TSLEE:
        return RWCString("TSLEE");
    case TSBEE:
        return RWCString("TSBEE");
    // TSUnknown has no name of its own, so it ends here.
    default:
        return RWCString();
    }
}

// TSUnknown also gives 0, so 0 alone does not prove the encoding is implicit.
int TransferSyntaxType::IsExplicit(BasicTransferSyntaxType type) { return type == TSLEI || type == TSUnknown ? 0 : 1; }

// Here 0 covers both TSBEE and TSUnknown.
int TransferSyntaxType::IsLittleEndian(BasicTransferSyntaxType type) { return type == TSLEI || type == TSLEE ? 1 : 0; }

// Exact match against three UIDs; any other gives 0.
int TransferSyntaxType::IsUncompressed(const RWCString& uid) {
    return uid == TSLEImplicitUID || uid == TSLEExplicitUID || uid == TSBEExplicitUID ? 1 : 0;
}
