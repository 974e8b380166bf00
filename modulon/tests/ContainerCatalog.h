#pragma once

// Every generated container class with its attribute rows, as the generator read them from the tables
// (ContainerCatalog.cpp is generated into the test build), and plain functions that make, save, copy
// and print objects of each class, so that one test can walk all of them.

#include "modulon/framework/PSChangeHandler.h"
#include "platform/rw/RWCString.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/element/VR.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

struct CatalogRow {
    const char* name;   // as the class spells it: member its<name>Element
    unsigned short group;
    unsigned short element;
    const char* kind;   // the kind's name in the tables: "text", "texts", "decimal", "sequence", ...
    bool always;        // written, empty, when absent
    const char* item;   // the item class of a sequence row
    const char* creator = nullptr;  // of a private row: its creator; element is the byte in the block
};

struct CatalogOps {
    std::function<std::unique_ptr<PSChangeHandler>(const DICOMDataObject&)> create;
    std::function<void(const PSChangeHandler&, DICOMDataObject&)> save;
    std::function<int(const PSChangeHandler&)> isEmpty;
    std::function<std::unique_ptr<PSChangeHandler>(const PSChangeHandler&)> copy;
    // For an item class with a sequence class: reads the sequence (group, element) of the source into
    // a new object of the sequence class, writes it into the target and returns its toString(indent).
    std::function<RWCString(const DICOMDataObject&, DICOMDataObject&, unsigned short, unsigned short, int)>
        sequenceRoundTrip;
};

template <class T> struct CatalogOpsOf {
    static CatalogOps make() {
        CatalogOps ops;
        ops.create = [](const DICOMDataObject& dataSet) { return std::unique_ptr<PSChangeHandler>(T::create(dataSet)); };
        ops.save = [](const PSChangeHandler& object, DICOMDataObject& dataSet) {
            static_cast<const T&>(object).save(dataSet);
        };
        ops.copy = [](const PSChangeHandler& object) {
            return std::unique_ptr<PSChangeHandler>(new T(static_cast<const T&>(object)));
        };
        if constexpr (requires(const T& t) { t.isEmpty(); })
            ops.isEmpty = [](const PSChangeHandler& object) { return static_cast<const T&>(object).isEmpty(); };
        return ops;
    }

    // The same with the sequence class S of an item class.
    template <class S> static CatalogOps withSequence() {
        CatalogOps ops = make();
        ops.sequenceRoundTrip = [](const DICOMDataObject& source, DICOMDataObject& target, unsigned short group,
                                   unsigned short element, int indent) {
            S sequence;
            sequence.readFrom(source, group, element);
            sequence.writeTo(target, MVRFactory<VR>(target), group, element);
            return sequence.toString(indent);
        };
        return ops;
    }
};

struct CatalogClass {
    const char* name;
    const char* layer;     // "item", "module", "entity", "iod"
    const char* sequence;  // the sequence class of an item class, else ""
    CatalogOps ops;
    std::vector<CatalogRow> rows;
    std::vector<const char*> modules;  // of an entity (its modules) or an IOD (its entities)
    bool written = false;              // an item class written by hand: no rows, only its sequence generated
};

const std::vector<CatalogClass>& ContainerCatalog();
