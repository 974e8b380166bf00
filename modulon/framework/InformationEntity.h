#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeHandler.h"

class DICOMDataObject;

// Layer of every information entity: owns its modules (null when absent) and is their parent;
// it reports their changes with its class name and a dot in front of the path.
class MODULON_API InformationEntity : public PSChangeHandler {
public:
    InformationEntity() = default;
    // No parent and no listeners.
    InformationEntity(const InformationEntity&) : PSChangeHandler() {}
    // Leaves the parent; keeps the listeners.
    InformationEntity& operator=(const InformationEntity& other);
    ~InformationEntity() override;

    RWCString toString(int indent) const override;

    virtual void save(DICOMDataObject& dataSet) const = 0;
};
