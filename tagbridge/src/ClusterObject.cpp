/*
 * Recovers the cluster behind an untyped address, which must be that of the DICOMObject base, by a
 * checked downcast.
 */
#include "tagbridge/src/ClusterObject.h"

DICOMCluster* ClusterObject::Of(void* object) {
    ClusterObject* cluster = object ? dynamic_cast<ClusterObject*>(static_cast<DICOMObject*>(object)) : nullptr;
    return cluster ? &cluster->GetCluster() : nullptr;
}
