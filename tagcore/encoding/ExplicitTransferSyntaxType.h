#pragma once

#include "tagcore/dictionary/TransferSyntaxType.h"

// The syntaxes whose elements carry their value representation.
class TAGCORE_API ExplicitTransferSyntaxType : public TransferSyntaxType {
public:
    ~ExplicitTransferSyntaxType() override;
    int IsExplicit() const override;

    // 1 for the value representations encoded with two reserved bytes and a 32-bit length: OB, OF, OW, SQ,
    // UN, UT and the newer OD, OL, OV, SV, UC, UR, UV. Every other pair of letters has a 16-bit length.
    static int HasLongLengthForm(unsigned short typeCode);
};
