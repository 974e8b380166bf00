#pragma once

#include <cstdint>
#include <memory>

#include "platform/rw/RWCString.h"

// One window-level table as the lookup-table cache keeps it: the output per stored value, the input level
// of every entry plus one closing level, the number of entries, how many window-level tables use it, and
// the text key naming all of its parameters. Beside the two arrays the node holds the same table as a
// display table over every sample value of the image layout it was built for (256 entries for 8-bit and
// colour samples, 65536 for 16-bit ones, indexed by the sample's bit pattern), so that a window change maps
// an image in one pass.
//
// A node never changes after it is made; its count is changed only by the cache, under the cache's lock.
class QNLUTNode {
public:
    // Takes the arrays over (array delete).
    QNLUTNode(const RWCString& theKey, std::int32_t* theValues, std::int32_t* theLevels, int theSize,
              std::unique_ptr<std::uint8_t[]> theDisplayTable);
    QNLUTNode(const QNLUTNode&) = delete;
    QNLUTNode& operator=(const QNLUTNode&) = delete;
    virtual ~QNLUTNode();

    const std::int32_t* getValues() const { return itsValues; }
    const std::int32_t* getLevels() const { return itsLevels; }
    int getSize() const { return itsSize; }
    const std::uint8_t* getDisplayTable() const { return itsDisplayTable.get(); }
    const RWCString& getKey() const { return itsKey; }
    int getCount() const { return itsCount; }
    void setCount(int theCount) { itsCount = theCount; }

    // "Key = <key> Table Size = <size> Count = <count>".
    RWCString toString() const;

private:
    std::int32_t* itsValues;
    std::int32_t* itsLevels;
    int itsSize;
    int itsCount;
    RWCString itsKey;
    std::unique_ptr<std::uint8_t[]> itsDisplayTable;
};
