#pragma once

#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeHandler.h"

class DICOMDataObject;

// Layer of every module. A module is the parent of the sequences it embeds and reports their
// changes, and those of its attributes, as elementUpdated with paths that start with its class name.
class MODULON_API Module : public PSChangeHandler {
public:
    Module() = default;
    // No parent and no listeners.
    Module(const Module&) : PSChangeHandler() {}
    // Leaves the parent; keeps the listeners.
    Module& operator=(const Module& other);
    ~Module() override;

    RWCString toString(int indent) const override;

    virtual int isEmpty() const = 0;
    virtual void save(DICOMDataObject& dataSet) const = 0;

protected:
    // The report of an attribute setter: elementUpdated(path, null) ("<Module>.<Attr>Element").
    void reportAttributeChange(const char* path) { PSChangeHandler::elementUpdated(path, nullptr); }
    // The four list reports of an embedded sequence: "<Module>." + name + "Element".
    void reportSequenceChange(const char* module, const RWCString& name, const ReferencedImageSequence* images);
    // An item of an embedded sequence changed: "<Module>." + path.
    void reportSequenceUpdate(const char* module, const RWCString& path, const ReferencedImageSequence* images) {
        reportPrefixed(module, path, images);
    }
};
