/*
 * Owns the arrays and display table of one cached window-level table and describes them in a line
 * of text.
 */
#include "rastro/lut/QNLUTNode.h"

#include <utility>

#include "rastro/base/QNFormat.h"

// The count starts at 0; the cache sets or raises it when a table takes the node.
QNLUTNode::QNLUTNode(const RWCString& theKey, std::int32_t* theValues, std::int32_t* theLevels, int theSize,
                     std::unique_ptr<std::uint8_t[]> theDisplayTable)
    : itsValues(theValues), itsLevels(theLevels), itsSize(theSize), itsCount(0), itsKey(theKey),
      itsDisplayTable(std::move(theDisplayTable)) {}

QNLUTNode::~QNLUTNode() {
    delete[] itsValues;
    delete[] itsLevels;
}

RWCString QNLUTNode::toString() const {
    char text[512];
    QNFormat::print(text, sizeof text, "Key = %s Table Size = %d Count = %d", itsKey.data(), itsSize, itsCount);
    return RWCString(text);
}
