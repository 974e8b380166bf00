#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNObject.h"

class DICOMDataObject;

// The result of a body-part detection in the form it is stored in: a version (8 for valid data), the
// detection status, the body-part rectangle and, per image row, the first and last tissue column.
//
// Stored form (edge data): 16-bit values, 7 + 2n of them for a row count n: version, status, left, top,
// right, bottom, n, then the n start columns, then the n end columns. The edge file holds exactly these
// values, two bytes each, little-endian; the private attribute QUORINMammoEdges of creator "QUORIN0" holds
// them as US values in the data set's byte order.
//
// The row arrays are always the object's own: the setters copy, the take operations hand an array over
// (the object forgets it), and copies of the object copy the arrays. Data too short for the row count it
// names is refused whole: reading it answers false and changes nothing but the version.
class QNTissueRegionData : public QNObject {
public:
    static constexpr int kVersion = 8;
    static constexpr int kHeaderSize = 7;

    QNTissueRegionData();
    QNTissueRegionData(const QNTissueRegionData& other);
    QNTissueRegionData& operator=(const QNTissueRegionData& other);
    ~QNTissueRegionData() override;

    void setVersion(int theVersion) { itsVersion = static_cast<std::uint16_t>(theVersion); }
    int getVersion() const { return static_cast<std::int16_t>(itsVersion); }
    void setStatus(int theStatus) { itsStatus = static_cast<std::uint16_t>(theStatus); }
    int getStatus() const { return static_cast<std::int16_t>(itsStatus); }
    void setRegion(int theLeft, int theTop, int theRight, int theBottom);
    RECT getRegion() const;
    void setRowCount(int theRowCount) { itsRowCount = static_cast<std::uint16_t>(theRowCount); }
    int getRowCount() const { return itsRowCount; }

    // Copy row count values into a new array of the object's (nothing when the row count is 0).
    void setRowwiseEdgeStartPoints(const std::uint16_t* thePoints);
    void setRowwiseEdgeEndPoints(const std::uint16_t* thePoints);
    // The array (delete[]), handed to the caller; null when there is none.
    std::uint16_t* takeRowwiseEdgeStartPoints();
    std::uint16_t* takeRowwiseEdgeEndPoints();

    // 7 + 2 x row count.
    int getDataSize() const;
    // A new array (delete[]) of the edge data with its size, or null.
    std::uint16_t* getData(int& theDataSize) const;
    // Takes edge data: the version always; the rest only when it is 8 and the data holds the header and
    // the rows it names. True when everything was taken.
    bool setData(const std::uint16_t* theData, int theDataSize);

    bool saveEdgeFile(const char* theEdgeFileName) const;
    bool readEdgeFile(const char* theEdgeFileName);
    bool saveEdgeData(DICOMDataObject* theDDO) const;
    bool readEdgeData(DICOMDataObject* theDDO);

private:
    void copyArrays(const QNTissueRegionData& other);

    std::uint16_t itsVersion;
    std::uint16_t itsStatus;
    std::uint16_t itsLeft;
    std::uint16_t itsTop;
    std::uint16_t itsRight;
    std::uint16_t itsBottom;
    std::uint16_t itsRowCount;
    // The arrays with the number of values each holds (they may differ from a row count set later).
    std::unique_ptr<std::uint16_t[]> itsRowwiseEdgeStartPoints;
    int itsStartPointCount;
    std::unique_ptr<std::uint16_t[]> itsRowwiseEdgeEndPoints;
    int itsEndPointCount;
};
