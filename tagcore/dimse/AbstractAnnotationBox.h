#pragma once

#include "tagcore/dimse/AbstractPrintLeaf.h"
#include "tagcore/foundation/TagcoreApi.h"

// An annotation box of a film box: its text and position. Its SOP class comes from the meta object's message
// of that class.
class TAGCORE_API AbstractAnnotationBox : public AbstractPrintLeaf {
public:
    explicit AbstractAnnotationBox(AbstractPrintManagementMeta& meta) : AbstractPrintLeaf(meta) {}
    // New UIDs: the class of the meta's message, an instance from GetNewSOPInstanceUID; 0 (both empty) when
    // the meta has no such message.
    int ProtoGen();
};
