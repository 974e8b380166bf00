#pragma once

#include "tagcore/dictionary/TransferSyntaxType.h"

// The syntaxes whose elements take their value representation from the data dictionary.
class TAGCORE_API ImplicitTransferSyntaxType : public TransferSyntaxType {
public:
    ~ImplicitTransferSyntaxType() override;
    int IsExplicit() const override;
};
