#include "tagbridge/src/ClusterObject.h"

#include <cstdint>

DICOMCluster* ClusterObject::FromObjectHandle(long long handle) {
    if (handle == 0)
        return nullptr;
    DICOMObject* object = reinterpret_cast<DICOMObject*>(static_cast<std::intptr_t>(handle));
    ClusterObject* cluster = dynamic_cast<ClusterObject*>(object);
    return cluster ? &cluster->GetCluster() : nullptr;
}
