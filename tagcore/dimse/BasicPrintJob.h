/*
 * Adds nothing to StandardStatus except the SOP class UID given by uGetUID.
 */
#pragma once

#include "tagcore/dimse/StandardStatus.h"
#include "tagcore/foundation/TagcoreApi.h"

// The SOP class "1.2.840.10008.5.1.1.14".
class TAGCORE_API BasicPrintJob : public StandardStatus {
public:
    int uGetUID(UID& uid) const override;
};
