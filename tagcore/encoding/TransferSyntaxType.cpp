/*
 * Holds the UID constants of the transfer syntaxes, the default answers of the type base class and
 * the helpers on the three basic encodings. The virtual defaults describe a plain uncompressed
 * syntax. The static helpers need no type object: they work from a UID or from a
 * BasicTransferSyntaxType value alone, and treat what they do not know as neither explicit,
 * little-endian nor uncompressed.
 */
#include "tagcore/encoding/TransferSyntaxType.h"

// The registry looks types up by exact UID, so these strings must carry no padding or trailing
// characters. They are built at start-up, so static initialisers in other source files must not
// count on them.
const RWCString TransferSyntaxType::TSLEImplicitUID("1.2.840.10008.1.2");
const RWCString TransferSyntaxType::TSLEExplicitUID("1.2.840.10008.1.2.1");
const RWCString TransferSyntaxType::TSBEExplicitUID("1.2.840.10008.1.2.2");
const RWCString TransferSyntaxType::TSJPEG50UID("1.2.840.10008.1.2.4.50");
const RWCString TransferSyntaxType::TSJPEG51UID("1.2.840.10008.1.2.4.51");
const RWCString TransferSyntaxType::TSJPEG52UID("1.2.840.10008.1.2.4.52");
const RWCString TransferSyntaxType::TSJPEG53UID("1.2.840.10008.1.2.4.53");
const RWCString TransferSyntaxType::TSJPEG54UID("1.2.840.10008.1.2.4.54");
const RWCString TransferSyntaxType::TSJPEG55UID("1.2.840.10008.1.2.4.55");
const RWCString TransferSyntaxType::TSJPEG56UID("1.2.840.10008.1.2.4.56");
const RWCString TransferSyntaxType::TSJPEG57UID("1.2.840.10008.1.2.4.57");
const RWCString TransferSyntaxType::TSJPEG58UID("1.2.840.10008.1.2.4.58");
const RWCString TransferSyntaxType::TSJPEG59UID("1.2.840.10008.1.2.4.59");
const RWCString TransferSyntaxType::TSJPEG60UID("1.2.840.10008.1.2.4.60");
const RWCString TransferSyntaxType::TSJPEG61UID("1.2.840.10008.1.2.4.61");
const RWCString TransferSyntaxType::TSJPEG62UID("1.2.840.10008.1.2.4.62");
const RWCString TransferSyntaxType::TSJPEG63UID("1.2.840.10008.1.2.4.63");
const RWCString TransferSyntaxType::TSJPEG64UID("1.2.840.10008.1.2.4.64");
const RWCString TransferSyntaxType::TSJPEG65UID("1.2.840.10008.1.2.4.65");
const RWCString TransferSyntaxType::TSJPEG66UID("1.2.840.10008.1.2.4.66");
const RWCString TransferSyntaxType::TSJPEG70UID("1.2.840.10008.1.2.4.70");
const RWCString TransferSyntaxType::TSJPEGLSUID("1.2.840.10008.1.2.4.80");
const RWCString TransferSyntaxType::TSJPEGNLSUID("1.2.840.10008.1.2.4.81");
const RWCString TransferSyntaxType::TSJPEG2KLosslessUID("1.2.840.10008.1.2.4.90");
const RWCString TransferSyntaxType::TSJPEG2KUID("1.2.840.10008.1.2.4.91");
const RWCString TransferSyntaxType::TSRLEUID("1.2.840.10008.1.2.5");
const RWCString TransferSyntaxType::TSDeflatedUID("1.2.840.10008.1.2.4.99");

TransferSyntaxType::~TransferSyntaxType() = default;

// A compressed syntax has to override these defaults; a type that does not is taken as neither
// encapsulated nor compressed, and names no lossy method.
int TransferSyntaxType::IsEncapsulated() const { return 0; }
int TransferSyntaxType::IsCompressed() const { return 0; }
int TransferSyntaxType::IsLosslessCompressed() const { return 0; }
RWCString TransferSyntaxType::GetLossyImageCompressionMethod() const { return RWCString(); }

// Only the three exact names match, and case counts: "TSLEE" gives TSLEE, while "tslee" gives
// TSUnknown.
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
    default:
        return RWCString();
    }
}

// TSUnknown gives 0 as implicit VR does, so 0 alone does not prove an implicit encoding. TSLEE and
// TSBEE give 1.
int TransferSyntaxType::IsExplicit(BasicTransferSyntaxType type) { return type == TSLEI || type == TSUnknown ? 0 : 1; }

// TSBEE and TSUnknown both give 0, so a caller that must tell them apart has to test for TSUnknown
// first.
int TransferSyntaxType::IsLittleEndian(BasicTransferSyntaxType type) { return type == TSLEI || type == TSLEE ? 1 : 0; }

// Compares the whole UID, not a prefix: TSRLEUID begins with the implicit UID's text and still
// gives 0.
int TransferSyntaxType::IsUncompressed(const RWCString& uid) {
    return uid == TSLEImplicitUID || uid == TSLEExplicitUID || uid == TSBEExplicitUID ? 1 : 0;
}
