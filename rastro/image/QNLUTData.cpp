/*
 * Keeps a lookup table's entry block under one owner, freeing the old block on replacement and the
 * last on destruction.
 */
#include "rastro/image/QNLUTData.h"

QNLUTData::QNLUTData()
    : itsNumberOfEntries(0), itsFirstStoredValueMapped(0), itsBitsPerEntry(0), itsData(nullptr), itsDataEntries(0) {}

QNLUTData::~QNLUTData() { delete[] itsData; }

void QNLUTData::setData(std::uint16_t* theData, int theDataEntries) {
    if (theData != itsData)
        delete[] itsData;
    itsData = theData;
    itsDataEntries = theData ? theDataEntries : 0;
}
