#pragma once

#include <cstdint>

// One lookup table as the imaging facade holds it while applying it: the LUT Descriptor's three values
// and the LUT Data's entries. The record also knows how many entries the data really holds, which may be
// fewer than the descriptor claims. The data block is owned (array delete).
class QNLUTData {
public:
    QNLUTData();
    QNLUTData(const QNLUTData&) = delete;
    QNLUTData& operator=(const QNLUTData&) = delete;
    virtual ~QNLUTData();

    // The descriptor's first value, with 0 standing for 65536.
    int getNumberOfEntries() const { return itsNumberOfEntries; }
    void setNumberOfEntries(int theEntries) { itsNumberOfEntries = theEntries; }
    int getFirstStoredValueMapped() const { return itsFirstStoredValueMapped; }
    void setFirstStoredValueMapped(int theValue) { itsFirstStoredValueMapped = theValue; }
    int getBitsPerEntry() const { return itsBitsPerEntry; }
    void setBitsPerEntry(int theBits) { itsBitsPerEntry = theBits; }
    const std::uint16_t* getData() const { return itsData; }
    // The number of entries getData holds.
    int getDataEntries() const { return itsDataEntries; }
    // Takes the block (frees the old one).
    void setData(std::uint16_t* theData, int theDataEntries);

private:
    int itsNumberOfEntries;
    int itsFirstStoredValueMapped;
    int itsBitsPerEntry;
    std::uint16_t* itsData;
    int itsDataEntries;
};
