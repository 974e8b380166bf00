#pragma once

#include "tagcore/dimse/AbstractPrintLeaf.h"
#include "tagcore/foundation/TagcoreApi.h"

// The printer: the well-known instance "1.2.840.10008.5.1.1.17" of the printer SOP class. Its attributes
// are those of the printer's N-EVENT-REPORTs and N-GET responses. Made and deleted by the meta object;
// deleting it does not wait for its in-use counter.
class TAGCORE_API AbstractPrinter : public AbstractPrintLeaf {
public:
    explicit AbstractPrinter(AbstractPrintManagementMeta& meta);
    ~AbstractPrinter() override;

    virtual int GetSOPInstanceUID(UID& uid);
    virtual int SetSOPInstanceUID(const UID& uid);
};
