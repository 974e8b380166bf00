#pragma once

#include "tagcore/datamodel/DICOMNode.h"
#include "tagcore/foundation/TagcoreApi.h"

// A node that shares the study and series attributes of many objects: attaching an object's node
// moves its study attributes into one node per study and its series attributes into one node per
// series below it, and makes the object's node a child of its series node. Objects whose data came in
// different byte orders get study and series nodes of their own (each object reads what it shares in its own
// byte order), so a series of mixed files keeps one pair of nodes per byte order. The cluster owns the
// study and series nodes; when it goes, every attached node first takes copies of the elements it
// inherits and leaves, so no object loses any of its elements.
class TAGCORE_API DICOMCluster : public DICOMNode {
public:
    DICOMCluster();
    ~DICOMCluster() override;

    // Attaches the node below its study and series nodes, making them when needed. 0 when the node
    // lacks a Study or Series Instance UID, or is already attached; the node is then unchanged.
    int Normalize(DICOMNode* node);
    // Prints the tree to standard output, one line per node.
    void List();

private:
    static void TearDown(DICOMNode* node);
    static void ListNode(DICOMNode* node, int level);
};
