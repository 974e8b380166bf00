#pragma once

#include <cstdint>
#include <memory>

#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"
#include "rastro/image/QNImage.h"

class QNLUTNode;
class QNPresentationState;

// A linear window over every stored value of an image: one entry per possible stored value (2^bits stored,
// from -2^(bits stored - 1) for signed images) giving its display value 0 to 255 for a window width and
// centre, the rescale slope and intercept, inversion and the pixel padding value. A table is built once per
// distinct set of parameters in the process and shared between renderers through the lookup-table cache
// (QNLUTCache) by reference count; the table object holds at most one node, the one its last get answered.
//
// The cache key is the text "<width>#<centre>#<slope>#<intercept>#<invert>#<model>#<signed>#<bits stored>#
// <high bit>#<padding>", the four numbers with six decimals under the C locale whatever the process locale.
class QNWLLookupTable : public QNObject {
public:
    QNWLLookupTable();
    QNWLLookupTable(const QNWLLookupTable&) = delete;
    QNWLLookupTable& operator=(const QNWLLookupTable&) = delete;
    // Gives up the node in use (left in the cache for freeLUTCache when no other table uses it).
    ~QNWLLookupTable() override;

    // The table for the presentation state's window (or the given one), built or found in the cache; null
    // when it cannot be had. Afterwards the values, levels, size and display table describe it. With
    // unchanged parameters nothing is looked up or allocated.
    const std::int32_t* get(QNImage* theSource, const QNPresentationState* thePresentationState);
    const std::int32_t* get(QNImage* theSource, const QNPresentationState* thePresentationState, double theWidth,
                            double theCentre);
    // Builds the values, levels and display table of the table object's parameters for the image into a
    // new node (not yet cached); false when they cannot be had.
    bool createLookUpTable(QNImage* theSource);

    const std::int32_t* getValues() const { return itsValues; }
    const std::int32_t* getLevels() const { return itsLevels; }
    int getSize() const { return itsSize; }
    // The table over every sample value of the image's layout (see QNDisplayTable), or null.
    const std::uint8_t* getDisplayTable() const;
    const QNLUTNode* getCurrentNode() const { return itsCurrentNode; }
    const RWCString& getKey() const { return itsKey; }
    bool isInvert() const { return itsInvert; }

    // The entry of an index: the first below 0, the last at or beyond the size.
    std::int32_t valueAt(std::int64_t theIndex) const {
        return itsValues[theIndex < 0 ? 0 : theIndex >= itsSize ? itsSize - 1 : theIndex];
    }

private:
    // Gives up the current node: deleted when this table was its last user and theDeleteUnused is set.
    void releaseCurrentNode(bool theDeleteUnused);
    void useNode(QNLUTNode* theNode);

    double itsWidth;
    double itsCentre;
    double itsSlope;
    double itsIntercept;
    bool itsInvert;
    const std::int32_t* itsValues;
    const std::int32_t* itsLevels;
    int itsSize;
    QNCOLORMODEL itsColorModel;
    QNLUTNode* itsCurrentNode;
    // The node just built by createLookUpTable, until get stores it.
    std::unique_ptr<QNLUTNode> itsBuiltNode;
    // A node of this table's own when the process cache cannot be had.
    std::unique_ptr<QNLUTNode> itsOwnNode;
    RWCString itsKey;
};
