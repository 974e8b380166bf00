#pragma once

#include "tagcore/dimse/AbstractPrintLeaf.h"
#include "tagcore/foundation/TagcoreApi.h"

// A presentation LUT box of an image box. Its SOP class comes from the meta object's message of that class.
class TAGCORE_API AbstractPresentationLUTBox : public AbstractPrintLeaf {
public:
    explicit AbstractPresentationLUTBox(AbstractPrintManagementMeta& meta) : AbstractPrintLeaf(meta) {}
    // New UIDs: the class of the meta's message, an instance from GetNewSOPInstanceUID; 0 (both empty) when
    // the meta has no such message.
    int ProtoGen();
};
