#pragma once

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/dimse/PrintObjectState.h"
#include "tagcore/foundation/TagcoreApi.h"

class AbstractPrintManagementMeta;

// The printer: the well-known instance "1.2.840.10008.5.1.1.17" of the printer SOP class. Its attributes
// are those of the printer's N-EVENT-REPORTs and N-GET responses. Made and deleted by the meta object.
class TAGCORE_API AbstractPrinter : public DICOMDataObject {
public:
    explicit AbstractPrinter(AbstractPrintManagementMeta& meta);
    AbstractPrinter(const AbstractPrinter& other);
    AbstractPrinter& operator=(const AbstractPrinter& other);
    ~AbstractPrinter() override;

    virtual int GetSOPInstanceUID(UID& uid);
    virtual int SetSOPInstanceUID(const UID& uid);

    PrintObjectState& State() { return itsState; }
    const PrintObjectState& State() const { return itsState; }

private:
    PrintObjectState itsState;
};
