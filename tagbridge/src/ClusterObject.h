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

    // The cluster of a ClusterObject; null for null or any other object.
    static DICOMCluster* Of(void* object);

private:
    DICOMCluster itsCluster;
};
