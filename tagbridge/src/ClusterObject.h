#pragma once

#include "tagcore/datamodel/DICOMCluster.h"
#include "tagcore/datamodel/DICOMDataObject.h"

// What a DICOMClusterProxy handle names: a cluster kept inside an (empty) object, so that every object
// handle, a cluster's too, is freed the same way through the object's virtual destructor.
class ClusterObject : public DICOMDataObject {
public:
    ClusterObject() = default;
    ~ClusterObject() override = default;

    DICOMCluster& GetCluster() { return itsCluster; }

    // The cluster of a handle that names a ClusterObject; null for 0 or any other object.
    static DICOMCluster* FromObjectHandle(long long handle);

private:
    DICOMCluster itsCluster;
};
