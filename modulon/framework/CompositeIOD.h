#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeHandler.h"

class DICOMDataObject;

// Layer of every IOD: owns its information entities (null when absent) and is their parent; it
// reports their changes with its class name and a dot in front of the path.
class MODULON_API CompositeIOD : public PSChangeHandler {
public:
    CompositeIOD() = default;
    // No parent and no listeners.
    CompositeIOD(const CompositeIOD&) : PSChangeHandler() {}
    // Leaves the parent; keeps the listeners.
    CompositeIOD& operator=(const CompositeIOD& other);
    ~CompositeIOD() override;

    RWCString toString(int indent) const override;

    virtual void save(DICOMDataObject& dataSet) const = 0;
};
