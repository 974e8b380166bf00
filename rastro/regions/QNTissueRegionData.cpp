/*
 * Holds one detection record and converts it between its fields and a flat run of 16-bit values,
 * which is what both the edge file and the private attribute carry. Saving goes through getData,
 * which builds that run, and Bytes, which lays it out in a chosen byte order. Reading gathers the
 * values and hands them to setData, which checks version and length before it takes the rest. The
 * row count must be set before the row arrays, because the setters copy that many values. Expected
 * failures are logged and answered with false or null, while other exceptions are logged and
 * passed on.
 */
#include "rastro/regions/QNTissueRegionData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "rastro/base/QNException.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"

namespace {

// Saving and reading look the attribute up by this same creator and keyword, so changing either
// leaves attributes already written in data sets unfound.
const char* const kCreator = "QUORIN0";
const char* const kKeyword = "QUORINMammoEdges";

// The longest edge data there can be: the header and two columns for each of 65535 rows.
constexpr long kLongestFile = 2L * (QNTissueRegionData::kHeaderSize + 2L * 65535L);
// A US value is written with a 16-bit length in explicit transfer syntaxes.
constexpr long kLongestAttribute = 0xFFFE;

// Closes the file on every early return or exception. unique_ptr skips the deleter for a null
// pointer, so a failed fopen does not reach fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Returns null for a missing source or a count of 0, so callers derive the stored count from
// whether an array came back. A failed allocation throws std::bad_alloc.
std::unique_ptr<std::uint16_t[]> CopyOf(const std::uint16_t* values, int count) {
    if (!values || count <= 0)
        return nullptr;
    std::unique_ptr<std::uint16_t[]> copy(new std::uint16_t[static_cast<std::size_t>(count)]);
    std::memcpy(copy.get(), values, static_cast<std::size_t>(count) * sizeof(std::uint16_t));
    return copy;
}

// The values as bytes in the byte order, two each.
std::vector<unsigned char> Bytes(const std::uint16_t* values, int count, bool bigEndian) {
    // Shifting and masking make the result independent of the host's own byte order: 0x0102
    // becomes 02 01 in little-endian and 01 02 in big-endian.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const auto low = static_cast<unsigned char>(values[i] & 0xFF);
        const auto high = static_cast<unsigned char>(values[i] >> 8);
        bytes[2 * static_cast<std::size_t>(i)] = bigEndian ? high : low;
        bytes[2 * static_cast<std::size_t>(i) + 1] = bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

// The version starts at 0, which setData refuses. A caller filling a new object must set version 8
// before saving, or the record is written but cannot be read back.
QNTissueRegionData::QNTissueRegionData()
    : itsVersion(0), itsStatus(0), itsLeft(0), itsTop(0), itsRight(0), itsBottom(0), itsRowCount(0),
      itsStartPointCount(0), itsEndPointCount(0) {
    setClassName("QNTissueRegionData");
}

QNTissueRegionData::QNTissueRegionData(const QNTissueRegionData& other)
    : QNObject(other), itsVersion(other.itsVersion), itsStatus(other.itsStatus), itsLeft(other.itsLeft),
      itsTop(other.itsTop), itsRight(other.itsRight), itsBottom(other.itsBottom), itsRowCount(other.itsRowCount),
      itsStartPointCount(0), itsEndPointCount(0) {
    // The point counts start at 0 and are set here together with the arrays, so a count does not
    // claim values that are not held.
    copyArrays(other);
}

QNTissueRegionData& QNTissueRegionData::operator=(const QNTissueRegionData& other) {
    if (this != &other) {
        QNObject::operator=(other);
        itsVersion = other.itsVersion;
        itsStatus = other.itsStatus;
        itsLeft = other.itsLeft;
        itsTop = other.itsTop;
        itsRight = other.itsRight;
        itsBottom = other.itsBottom;
        itsRowCount = other.itsRowCount;
        copyArrays(other);
    }
    return *this;
}

QNTissueRegionData::~QNTissueRegionData() = default;

// Each array is copied by its own point count, not by the row count, since a row count raised
// later would make the copy read past the end of the source.
void QNTissueRegionData::copyArrays(const QNTissueRegionData& other) {
    itsRowwiseEdgeStartPoints = CopyOf(other.itsRowwiseEdgeStartPoints.get(), other.itsStartPointCount);
    itsStartPointCount = itsRowwiseEdgeStartPoints ? other.itsStartPointCount : 0;
    itsRowwiseEdgeEndPoints = CopyOf(other.itsRowwiseEdgeEndPoints.get(), other.itsEndPointCount);
    itsEndPointCount = itsRowwiseEdgeEndPoints ? other.itsEndPointCount : 0;
}

// Coordinates are cut to 16 bits, the width they are stored in, so they must lie in 0 to 65535;
// 70000 would be kept as 4464.
void QNTissueRegionData::setRegion(int theLeft, int theTop, int theRight, int theBottom) {
    itsLeft = static_cast<std::uint16_t>(theLeft);
    itsTop = static_cast<std::uint16_t>(theTop);
    itsRight = static_cast<std::uint16_t>(theRight);
    itsBottom = static_cast<std::uint16_t>(theBottom);
}

// The unsigned fields widen without a sign, so a stored 40000 comes back as 40000.
RECT QNTissueRegionData::getRegion() const { return RECT{itsLeft, itsTop, itsRight, itsBottom}; }

// Reads as many values as the current row count, so call setRowCount first and pass at least that
// many. With a row count of 0 or a null pointer, the array held before is dropped.
void QNTissueRegionData::setRowwiseEdgeStartPoints(const std::uint16_t* thePoints) {
    itsRowwiseEdgeStartPoints = CopyOf(thePoints, itsRowCount);
    itsStartPointCount = itsRowwiseEdgeStartPoints ? itsRowCount : 0;
}

void QNTissueRegionData::setRowwiseEdgeEndPoints(const std::uint16_t* thePoints) {
    itsRowwiseEdgeEndPoints = CopyOf(thePoints, itsRowCount);
    itsEndPointCount = itsRowwiseEdgeEndPoints ? itsRowCount : 0;
}

// Only the array and its point count are given up; the row count stays. With rows still named,
// getData then answers null until the array is set again.
std::uint16_t* QNTissueRegionData::takeRowwiseEdgeStartPoints() {
    itsStartPointCount = 0;
    return itsRowwiseEdgeStartPoints.release();
}

std::uint16_t* QNTissueRegionData::takeRowwiseEdgeEndPoints() {
    itsEndPointCount = 0;
    return itsRowwiseEdgeEndPoints.release();
}

// Counted in 16-bit values, not bytes: 3 rows give 7 + 6 = 13 values, which take 26 bytes once
// written.
int QNTissueRegionData::getDataSize() const { return kHeaderSize + 2 * itsRowCount; }

std::uint16_t* QNTissueRegionData::getData(int& theDataSize) const {
    // The point count is compared too, because the row count may have been raised after the array
    // was set and the copy below would then run past its end. With no rows, missing arrays are
    // accepted and the header alone is built.
    if (itsRowCount > 0 && (!itsRowwiseEdgeStartPoints || itsStartPointCount < itsRowCount)) {
        logWarning("getData: Invalid Data itsImageHeight > 0 && itsRowwiseEdgeStartPoints == NULL");
        return nullptr;
    }
    if (itsRowCount > 0 && (!itsRowwiseEdgeEndPoints || itsEndPointCount < itsRowCount)) {
        logWarning("getData: Invalid Data itsImageHeight > 0 && itsRowwiseEdgeEndPoints == NULL");
        return nullptr;
    }
    try {
        const int size = getDataSize();
        // The non-throwing form turns lack of memory into a null pointer, so it is logged and
        // answered with null like other failures here.
        std::uint16_t* data = new (std::nothrow) std::uint16_t[static_cast<std::size_t>(size)];
        if (!data)
            throw QNException("Failed to allocate the memory.");
        const std::uint16_t header[kHeaderSize] = {itsVersion, itsStatus, itsLeft, itsTop, itsRight, itsBottom,
                                                   itsRowCount};
        std::copy(header, header + kHeaderSize, data);
        // For 3 rows the start columns fill positions 7 to 9 and the end columns 10 to 12.
        if (itsRowCount > 0) {
            std::copy(itsRowwiseEdgeStartPoints.get(), itsRowwiseEdgeStartPoints.get() + itsRowCount,
                      data + kHeaderSize);
            std::copy(itsRowwiseEdgeEndPoints.get(), itsRowwiseEdgeEndPoints.get() + itsRowCount,
                      data + kHeaderSize + itsRowCount);
        }
        // The size is set on success only; after a null result the caller's variable keeps its old
        // value.
        theDataSize = size;
        return data;
    } catch (const QNException& e) {
        logError("getData: Caught exception %s.", e.why());
        return nullptr;
    }
}

bool QNTissueRegionData::setData(const std::uint16_t* theData, int theDataSize) {
    if (!theData) {
        logWarning("setData: Invalid Argument theData == NULL");
        return false;
    }
    if (theDataSize < 1) {
        logWarning("setData: Invalid Argument theDataSize < 1");
        return false;
    }
    try {
        // The version is taken before the length is known to cover the header, so one value is
        // enough to tell another version apart. That case is answered with false and no log entry.
        itsVersion = theData[0];
        if (itsVersion != kVersion)
            return false;
        if (theDataSize < kHeaderSize)
            throw QNException("Invalid Argument theDataSize < 7");
        // The 16-bit row count keeps the required length at 131077 values or fewer, so the sum
        // fits an int. A count of 3 needs 13 values; extra values after them are ignored.
        const int rows = theData[6];
        // Too short for its rows: nothing more is taken, so that no half record is ever used.
        if (theDataSize < kHeaderSize + 2 * rows)
            throw QNException("Invalid Argument theDataSize");
        itsStatus = theData[1];
        itsLeft = theData[2];
        itsTop = theData[3];
        itsRight = theData[4];
        itsBottom = theData[5];
        // Must come before the two setters, which copy as many values as the row count says.
        itsRowCount = static_cast<std::uint16_t>(rows);
        setRowwiseEdgeStartPoints(theData + kHeaderSize);
        // The end columns follow the start columns directly, so with 3 rows they begin at position
        // 10.
        setRowwiseEdgeEndPoints(theData + kHeaderSize + rows);
        return true;
    } catch (const QNException& e) {
        logError("setData: Caught exception %s.", e.why());
        return false;
    } catch (...) {
        // Reached, for example, when copying a row array runs out of memory; the exception goes on
        // to the caller.
        logFatal("setData: Caught unhandled exception while setting the data.");
        throw;
    }
}

// ---- Edge file ---------------------------------------------------------------------------------------------

bool QNTissueRegionData::saveEdgeFile(const char* theEdgeFileName) const {
    if (!theEdgeFileName) {
        logWarning("saveEdgeFile: Invalid Argument theEdgeFileName == NULL");
        return false;
    }
    try {
        File file(std::fopen(theEdgeFileName, "wb+"));
        if (!file)
            throw QNException("Failed to open the file.");
        int size = 0;
        // getData fills in the size, and the unique_ptr frees its array on each way out.
        std::unique_ptr<std::uint16_t[]> data(getData(size));
        if (!data)
            throw QNException("Failed to construct the Tissue Region data.");
        // The file is little-endian on every host, so it can be exchanged between machines.
        const std::vector<unsigned char> bytes = Bytes(data.get(), size, false);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
        // Buffered data may fail to reach the disk only when the file is closed, so the result of
        // fclose counts as well. It comes first in the condition so that the file is closed after
        // a short write too, and release keeps the deleter from closing it again.
        return std::fclose(file.release()) == 0 && written;
    } catch (const QNException& e) {
        logError("saveEdgeFile: Caught exception %s. File Name: %s", e.why(), theEdgeFileName);
        return false;
    } catch (...) {
        logFatal("saveEdgeFile: Caught unhandled exception while writting the Tissue Region data to the file.");
        throw;
    }
}

bool QNTissueRegionData::readEdgeFile(const char* theEdgeFileName) {
    if (!theEdgeFileName) {
        logWarning("readEdgeFile: Invalid Argument theEdgeFileName == NULL");
        return false;
    }
    // A file that cannot be opened is answered without a log entry, as an image not yet analysed
    // has none.
    File file(std::fopen(theEdgeFileName, "rb"));
    if (!file)
        return false;
    try {
        if (std::fseek(file.get(), 0, SEEK_END) != 0)
            throw QNException("Failed to get the file size.");
        // Seeking to the end and asking for the position gives the size in bytes. An empty file
        // passes the checks below and is refused by setData, which needs at least one value.
        const long size = std::ftell(file.get());
        if (size < 0)
            throw QNException("Failed to get the file size.");
        // No edge data is longer than its longest form: a bigger file is no edge file.
        if (size % 2 != 0 || size > kLongestFile)
            throw QNException("Invalid Edge File.");
        if (std::fseek(file.get(), 0, SEEK_SET) != 0)
            throw QNException("Failed to reset the file pointer.");
        std::vector<unsigned char> bytes;
        try {
            bytes.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            // Translated so that the handler below answers false; a bare std::bad_alloc would be
            // logged as fatal and rethrown.
            throw QNException("Failed to allocate the memory.");
        }
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
            return false;
        // Rebuilds the values from little-endian pairs whatever the host order: bytes 08 00 give
        // version 8.
        std::vector<std::uint16_t> values(bytes.size() / 2);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return setData(values.data(), static_cast<int>(values.size())) && itsVersion == kVersion;
    } catch (const QNException& e) {
        logError("readEdgeFile: Caught exception %s. File Name: %s", e.why(), theEdgeFileName);
        return false;
    } catch (...) {
        logFatal("readEdgeFile: Caught unhandled exception while reading the Tissue Region data from the file.");
        throw;
    }
}

// ---- Private attribute -----------------------------------------------------------------------------------

bool QNTissueRegionData::saveEdgeData(DICOMDataObject* theDDO) const {
    if (!theDDO) {
        logWarning("saveEdgeData: Invalid Argument theDDO == NULL");
        return false;
    }
    try {
        // The inner handlers turn a QNException into false. Anything else, such as the toolkit's
        // exception for a missing dictionary entry, is logged by both levels and reaches the
        // caller.
        try {
            int size = 0;
            std::unique_ptr<std::uint16_t[]> data(getData(size));
            if (!data)
                throw QNException("Failed to construct the Tissue Region data.");
            // The limit of 65534 bytes is reached at 16380 rows: 7 + 32760 = 32767 values. One row
            // more is refused here, though an edge file could still hold it.
            if (2L * size > kLongestAttribute)
                throw QNException("The Tissue Region data is too long for a US attribute.");
            const bool bigEndian = theDDO->GetEndian() == TCEndian::BigEndian;
            // The factory types the element from the data set's private dictionaries; a dictionary without
            // the entry makes it throw the toolkit's own exception.
            MVRFactory<VR> factory(*theDDO);
            std::unique_ptr<VR> element(factory.GetPrivateVR(RWCString(kCreator), RWCString(kKeyword),
                                                             static_cast<unsigned short>(0)));
            if (!element)
                throw QNException("Unable to create private attribute QUORINMammoEdges for creator QUORIN0 - check "
                                  "for presence of QUORINMammoEdges attribute in QUORIN0.dct");
            const std::vector<unsigned char> bytes = Bytes(data.get(), size, bigEndian);
            element->SetData(bytes.data(), static_cast<unsigned int>(bytes.size()), '\0');
            // The element is marked with the same order its bytes were laid out in; the two must
            // agree or its values would be read swapped.
            element->SetEndian(bigEndian ? TCEndian::BigEndian : TCEndian::LittleEndian);
            // The element's ownership is given up before Push runs, so this method does not delete
            // it afterwards.
            if (!theDDO->Push(RWCString(kCreator), RWCString(kKeyword), element.release()))
                throw QNException("Unable to create private attribute QUORINMammoEdges for creator QUORIN0 - check "
                                  "for presence of QUORINMammoEdges attribute in QUORIN0.dct");
            return true;
        } catch (const QNException& e) {
            logError("saveEdgeDataT: Caught exception %s.", e.why());
            return false;
        } catch (...) {
            logFatal("saveEdgeDataT: Caught unhandled exception while writting the Tissue Region data to the DDO.");
            throw;
        }
    } catch (const QNException& e) {
        logError("saveEdgeData: Caught exception %s.", e.why());
        return false;
    } catch (...) {
        logFatal("saveEdgeData: Caught unhandled exception while writting the Tissue Region data to the DDO.");
        throw;
    }
}

bool QNTissueRegionData::readEdgeData(DICOMDataObject* theDDO) {
    if (!theDDO) {
        logWarning("readEdgeData: Invalid Argument theDDO == NULL");
        return false;
    }
    try {
        const VR* element = theDDO->GetVR(RWCString(kCreator), RWCString(kKeyword));
        // A missing or practically empty attribute means there are no stored edges and is answered
        // without logging.
        if (!element || element->GetLength() <= 1)
            return false;
        unsigned short* words = nullptr;
        if (!theDDO->GetWordsCopy(RWCString(kCreator), RWCString(kKeyword), words) || !words)
            throw QNException("Failed to retrieve QUORINMammoEdges data from VR");
        // Takes over the copied words at once, so they are freed when a check below throws.
        std::unique_ptr<unsigned short[]> owned(words);
        const unsigned int length = element->GetLength();
        if (length % 2 != 0)
            throw QNException("Invalid Tissue Region data.");
        // The length is in bytes, so 26 bytes are 13 values. Capping it at the longest record
        // keeps the conversion to int in range, and setData would ignore values beyond that
        // anyway.
        const int count = static_cast<int>(std::min<unsigned int>(length / 2, kHeaderSize + 2u * 65535u));
        return setData(owned.get(), count) && itsVersion == kVersion;
    } catch (const QNException& e) {
        logError("readEdgeData: Caught exception %s.", e.why());
        return false;
    } catch (...) {
        logFatal("readEdgeData: Caught unhandled exception while reading the Tissue Region data from the DDO.");
        throw;
    }
}
