/*
 * Declares an advanced print box message that differs by its SOP class UID.
 */
#pragma once

#include "tagcore/dimse/StandardAdvancedBox.h"
#include "tagcore/foundation/TagcoreApi.h"

// The SOP class "1.2.840.10008.5.1.1.23".
class TAGCORE_API PresentationLUTBox : public StandardAdvancedBox {
public:
    int uGetUID(UID& uid) const override;
};
