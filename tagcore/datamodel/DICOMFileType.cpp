/*
 * One switch turns a file type number into the transfer syntax UID to write, and assigns the
 * result only for a known type.
 */
#include "tagcore/datamodel/DICOMFileType.h"

#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"

bool TransferSyntaxOfFileType(int type, const UID* transferSyntax, RWCString& syntax) {
    switch (type) {
    // Types 1 and 3 have fixed syntaxes; one passed by the caller is ignored.
    case DICOMFileImplicitLittleEndian:
        syntax = TransferSyntaxType::TSLEImplicitUID;
        return true;
    case DICOMFileExplicitLittleEndian:
        syntax = transferSyntax ? RWCString(static_cast<const char*>(*transferSyntax)) : TransferSyntaxType::TSLEExplicitUID;
        return true;
    case DICOMFileExplicitBigEndian:
        syntax = TransferSyntaxType::TSBEExplicitUID;
        return true;
    default:
        return false;
    }
}
