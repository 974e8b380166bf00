/*
 * Adds nothing to StandardBox except the SOP class UID given by uGetUID.
 */
#pragma once

#include "tagcore/dimse/StandardBox.h"
#include "tagcore/foundation/TagcoreApi.h"

// The SOP class "1.2.840.10008.5.1.1.4.1".
class TAGCORE_API BasicColorImageBox : public StandardBox {
public:
    int uGetUID(UID& uid) const override;
};
