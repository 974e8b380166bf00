#include "tagbridge/src/ClusterObject.h"

#include <cstdint>

#include "tagcore/foundation/HandleRegistry.h"

DICOMCluster* ClusterObject::FromObjectHandle(long long handle) {
    if (!HandleRegistry::Has(reinterpret_cast<const void*>(static_cast<std::intptr_t>(handle)), HandleRegistry::DataObject))
        return nullptr;
    DICOMObject* object = reinterpret_cast<DICOMObject*>(static_cast<std::intptr_t>(handle));
    ClusterObject* cluster = dynamic_cast<ClusterObject*>(object);
    return cluster ? &cluster->GetCluster() : nullptr;
}
