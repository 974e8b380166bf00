/*
 * Reports 0 for explicitness, so elements carry no type code.
 */
#include "tagcore/encoding/ImplicitTransferSyntaxType.h"

ImplicitTransferSyntaxType::~ImplicitTransferSyntaxType() = default;

int ImplicitTransferSyntaxType::IsExplicit() const { return 0; }
