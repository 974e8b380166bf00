#include "tagcore/datamodel/DICOMCluster.h"

#include <cstdio>
#include <string>

#include "tagcore/element/VR.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {

constexpr unsigned Tag(unsigned group, unsigned element) { return (group << 16) | element; }

// One level a row: the number of tags moved, the key tag, then the tags (at most 50); n = 0 ends.
const unsigned kLevels[3][52] = {
    {27,
     Tag(0x0020, 0x000D),
     Tag(0x0008, 0x0020), Tag(0x0008, 0x0030), Tag(0x0008, 0x0050), Tag(0x0008, 0x1060), Tag(0x0008, 0x0090),
     Tag(0x0008, 0x1030), Tag(0x0008, 0x1032), Tag(0x0008, 0x1048), Tag(0x0008, 0x1080), Tag(0x0008, 0x1110),
     Tag(0x0008, 0x1120), Tag(0x0010, 0x0010), Tag(0x0010, 0x0020), Tag(0x0010, 0x0021), Tag(0x0010, 0x0030),
     Tag(0x0010, 0x0032), Tag(0x0010, 0x0040), Tag(0x0010, 0x1000), Tag(0x0010, 0x1001), Tag(0x0010, 0x1010),
     Tag(0x0010, 0x1020), Tag(0x0010, 0x1030), Tag(0x0010, 0x2160), Tag(0x0010, 0x2180), Tag(0x0010, 0x21B0),
     Tag(0x0010, 0x4000), Tag(0x0020, 0x000D)},
    {42,
     Tag(0x0020, 0x000E),
     Tag(0x0008, 0x0021), Tag(0x0008, 0x0031), Tag(0x0008, 0x0060), Tag(0x0008, 0x0070), Tag(0x0008, 0x0080),
     Tag(0x0008, 0x0081), Tag(0x0008, 0x1010), Tag(0x0008, 0x103E), Tag(0x0008, 0x1040), Tag(0x0008, 0x1050),
     Tag(0x0008, 0x1070), Tag(0x0008, 0x1090), Tag(0x0008, 0x1111), Tag(0x0008, 0x1250), Tag(0x0018, 0x0015),
     Tag(0x0018, 0x1000), Tag(0x0018, 0x1020), Tag(0x0018, 0x1030), Tag(0x0018, 0x1050), Tag(0x0018, 0x1200),
     Tag(0x0018, 0x1201), Tag(0x0018, 0x5100), Tag(0x0020, 0x000E), Tag(0x0020, 0x0011), Tag(0x0020, 0x0060),
     Tag(0x0028, 0x0108), Tag(0x0028, 0x0109), Tag(0x0028, 0x0120), Tag(0x0040, 0x0241), Tag(0x0040, 0x0242),
     Tag(0x0040, 0x0243), Tag(0x0040, 0x0244), Tag(0x0040, 0x0245), Tag(0x0040, 0x0250), Tag(0x0040, 0x0251),
     Tag(0x0040, 0x0252), Tag(0x0040, 0x0253), Tag(0x0040, 0x0254), Tag(0x0040, 0x0255), Tag(0x0040, 0x0260),
     Tag(0x0040, 0x0275), Tag(0x0040, 0x0280)},
    {0},
};

// The key value of a node for a level: its text without trailing blanks and NULs; false when the
// node has no such element or it is empty.
bool KeyOf(const DICOMNode& node, unsigned keyTag, RWCString& key) {
    const VR* element = node.Find(keyTag);
    if (!element || element->GetLength() == 0 || element->GetLength() == 0xFFFFFFFFu || !element->GetData())
        return false;
    std::string text(reinterpret_cast<const char*>(element->GetData()), element->GetLength());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    key = RWCString(text);
    return true;
}

// The byte order of the node's key element: the order the object's data came in. Each attached object reads
// the elements it shares through its own accessor, so a study or series node serves objects of one order only.
TCEndian::EndianType OrderOf(const DICOMNode& node, unsigned keyTag) {
    VR* element = node.Find(keyTag);
    return element ? element->GetEndian() : TCEndian::LittleEndian;
}

} // namespace

DICOMCluster::DICOMCluster() = default;

DICOMCluster::~DICOMCluster() { TearDown(this); }

void DICOMCluster::TearDown(DICOMNode* node) {
    std::vector<DICOMNode*> children;
    {
        CriticalSectionWhileInScope hold(node->itsLock);
        if (node->itsChildren)
            children = *node->itsChildren;
    }
    for (DICOMNode* child : children) {
        if (child->itsMadeByCluster) {
            TearDown(child);
            delete child;
        } else {
            // An attached object's node keeps its view: it copies what it inherits and leaves.
            child->AdoptInherited();
        }
    }
}

int DICOMCluster::Normalize(DICOMNode* node) {
    if (!node || node == this)
        return 0;
    {
        CriticalSectionWhileInScope hold(node->itsLock);
        if (node->itsParent)
            return 0;
    }
    // Every level's key must be there before anything moves, so that a refused node keeps all it had.
    RWCString keys[2];
    TCEndian::EndianType orders[2] = {TCEndian::LittleEndian, TCEndian::LittleEndian};
    int levels = 0;
    for (; kLevels[levels][0] != 0; ++levels) {
        if (!KeyOf(*node, kLevels[levels][1], keys[levels]))
            return 0;
        orders[levels] = OrderOf(*node, kLevels[levels][1]);
    }

    DICOMNode* current = this;
    for (int level = 0;; ++level) {
        CriticalSectionWhileInScope hold(current->itsLock);
        const unsigned* row = kLevels[level];
        unsigned n = row[0];
        if (n == 0) {
            current->AddChild(node);
            return 1;
        }
        const RWCString& key = keys[level];
        DICOMNode* match = nullptr;
        if (current->itsChildren)
            for (DICOMNode* child : *current->itsChildren)
                if (child->itsMadeByCluster && child->itsKey == key && child->itsKeyOrder == orders[level]) {
                    match = child;
                    break;
                }
        if (match) {
            for (unsigned i = 0; i < n; ++i)
                delete node->Remove(row[2 + i]);
        } else {
            match = new DICOMNode();
            match->itsKey = key;
            match->itsMadeByCluster = 1;
            match->itsKeyOrder = orders[level];
            for (unsigned i = 0; i < n; ++i)
                if (VR* element = node->Remove(row[2 + i]))
                    match->Insert(element);
            current->AddChild(match);
        }
        current = match;
    }
}

void DICOMCluster::List() {
    ListNode(this, 0);
    std::fflush(stdout);
}

void DICOMCluster::ListNode(DICOMNode* node, int level) {
    std::vector<DICOMNode*> children;
    {
        CriticalSectionWhileInScope hold(node->itsLock);
        if (node->itsChildren)
            children = *node->itsChildren;
    }
    std::string spaces(static_cast<size_t>(level) * 3, ' ');
    std::printf("%sLevel %d - %d children\n", spaces.c_str(), level, static_cast<int>(children.size()));
    for (DICOMNode* child : children)
        ListNode(child, level + 1);
}
