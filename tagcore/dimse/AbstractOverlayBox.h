#pragma once

#include "tagcore/dimse/AbstractPrintLeaf.h"
#include "tagcore/foundation/TagcoreApi.h"

// An image overlay box of an image box. Its SOP class comes from the meta object's message of that class.
class TAGCORE_API AbstractOverlayBox : public AbstractPrintLeaf {
public:
    explicit AbstractOverlayBox(AbstractPrintManagementMeta& meta) : AbstractPrintLeaf(meta) {}
    // New UIDs: the class of the meta's message, an instance from GetNewSOPInstanceUID; 0 (both empty) when
    // the meta has no such message.
    int ProtoGen();
};
