// Tissue edge data: the edge record, its little-endian edge file byte for byte, the private attribute in
// both byte orders, and data that is short, odd, oversized or of another version.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "rastro/regions/QNTissueRegionData.h"
#include "rastro/tests/unit/DataSetSupport.h"
#include "rastro/tests/unit/RastroTestSupport.h"

namespace {

using rastro_test::DataSet;
using Bytes = std::vector<unsigned char>;

class TissueRegionDataTest : public RecordedLogTest {
protected:
    void SetUp() override {
        LoadShippedDictionaries();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        itsFolder = std::string(QN_BINARY_DIR) + "/rastro-edges/" + info->name();
        std::filesystem::create_directories(itsFolder);
    }
    std::string file(const char* name) const { return itsFolder + "/" + name; }
    static Bytes read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string itsFolder;
};

// Three rows: starts 0, 1, 2; ends 10, 11, 258.
QNTissueRegionData ThreeRows() {
    QNTissueRegionData data;
    data.setVersion(8);
    data.setStatus(0);
    data.setRegion(1, 2, 300, 400);
    data.setRowCount(3);
    const std::uint16_t starts[3] = {0, 1, 2};
    const std::uint16_t ends[3] = {10, 11, 258};
    data.setRowwiseEdgeStartPoints(starts);
    data.setRowwiseEdgeEndPoints(ends);
    return data;
}

// The hand-built edge file of ThreeRows: 13 values, two bytes each, low byte first.
const Bytes kThreeRowsFile = {0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x2C, 0x01, 0x90, 0x01, 0x03,
                              0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x02, 0x01};

void ExpectThreeRows(QNTissueRegionData& data) {
    EXPECT_EQ(data.getVersion(), 8);
    EXPECT_EQ(data.getStatus(), 0);
    const RECT region = data.getRegion();
    EXPECT_EQ(region.left, 1);
    EXPECT_EQ(region.top, 2);
    EXPECT_EQ(region.right, 300);
    EXPECT_EQ(region.bottom, 400);
    ASSERT_EQ(data.getRowCount(), 3);
    std::unique_ptr<std::uint16_t[]> starts(data.takeRowwiseEdgeStartPoints());
    std::unique_ptr<std::uint16_t[]> ends(data.takeRowwiseEdgeEndPoints());
    ASSERT_TRUE(starts && ends);
    EXPECT_EQ(std::vector<int>(starts.get(), starts.get() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(std::vector<int>(ends.get(), ends.get() + 3), (std::vector<int>{10, 11, 258}));
    // Handed over: the object keeps no pointer to them.
    EXPECT_EQ(data.takeRowwiseEdgeStartPoints(), nullptr);
}

TEST_F(TissueRegionDataTest, EdgeFileIsTheValuesLittleEndianByteForByte) {
    QNTissueRegionData data = ThreeRows();
    EXPECT_EQ(data.getDataSize(), 13);
    ASSERT_TRUE(data.saveEdgeFile(file("three.edge").c_str()));
    EXPECT_EQ(read(file("three.edge")), kThreeRowsFile);

    QNTissueRegionData back;
    ASSERT_TRUE(back.readEdgeFile(file("three.edge").c_str()));
    ExpectThreeRows(back);

    // An existing, longer file is truncated.
    write(file("long.edge"), Bytes(100, 0x55));
    ASSERT_TRUE(ThreeRows().saveEdgeFile(file("long.edge").c_str()));
    EXPECT_EQ(read(file("long.edge")), kThreeRowsFile);
    expectNone();

    QNTissueRegionData rows;
    rows.setRowCount(3000);
    EXPECT_EQ(rows.getDataSize(), 6007);
}

// A failed detection: seven values, no rows.
TEST_F(TissueRegionDataTest, FailedDetectionIsSevenValues) {
    QNTissueRegionData data;
    data.setVersion(8);
    data.setStatus(6);
    data.setRegion(0, 0, 0, 0);
    data.setRowCount(0);
    int size = 0;
    std::unique_ptr<std::uint16_t[]> values(data.getData(size));
    ASSERT_TRUE(values);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(std::vector<int>(values.get(), values.get() + 7), (std::vector<int>{8, 6, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(data.saveEdgeFile(file("failed.edge").c_str()));
    EXPECT_EQ(read(file("failed.edge")), (Bytes{8, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    for (auto endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        DataSet set(endian);
        ASSERT_TRUE(data.saveEdgeData(set.get()));
        const VR* element = set->GetVR(RWCString("QUORIN0"), RWCString("QUORINMammoEdges"));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->GetLength(), 14u);
        EXPECT_EQ(element->GetTypeCode(), VR::MakeTypeCode('U', 'S'));
        QNTissueRegionData back;
        EXPECT_TRUE(back.readEdgeData(set.get()));
        EXPECT_EQ(back.getStatus(), 6);
        EXPECT_EQ(back.getRowCount(), 0);
    }
    expectNone();
}

// The attribute in both byte orders: US values in the data set's order, read back to the same values;
// a second save replaces the first.
TEST_F(TissueRegionDataTest, AttributeRoundTripInBothByteOrders) {
    for (auto endian : {TCEndian::LittleEndian, TCEndian::BigEndian}) {
        SCOPED_TRACE(endian == TCEndian::BigEndian ? "big-endian" : "little-endian");
        DataSet set(endian);
        ASSERT_TRUE(ThreeRows().saveEdgeData(set.get()));
        const VR* element = set->GetVR(RWCString("QUORIN0"), RWCString("QUORINMammoEdges"));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->GetGroup(), 0x0023);
        EXPECT_EQ(element->GetElement() & 0xFF, 0x40);
        ASSERT_EQ(element->GetLength(), 26u);
        Bytes stored(element->GetData(), element->GetData() + 26);
        Bytes expected = kThreeRowsFile;
        if (endian == TCEndian::BigEndian)
            for (std::size_t i = 0; i < expected.size(); i += 2)
                std::swap(expected[i], expected[i + 1]);
        EXPECT_EQ(stored, expected);

        QNTissueRegionData back;
        ASSERT_TRUE(back.readEdgeData(set.get()));
        ExpectThreeRows(back);

        QNTissueRegionData failed;
        failed.setVersion(8);
        failed.setStatus(8);
        ASSERT_TRUE(failed.saveEdgeData(set.get()));
        EXPECT_EQ(set->GetVR(RWCString("QUORIN0"), RWCString("QUORINMammoEdges"))->GetLength(), 14u);
        EXPECT_EQ(set->Entries(), 2u); // the creator element and the one attribute
    }
    expectNone();
}

// Short, odd, oversized and other-version data: a clear false, nothing half taken.
TEST_F(TissueRegionDataTest, BadDataReadsAsFalse) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error; // the error line, or null for none
    };
    Bytes shortRows = kThreeRowsFile;
    shortRows.resize(22); // 11 values: the header names 3 rows, 13 values are needed
    Bytes oversized(2 * (7 + 2 * 65535) + 2, 0);
    oversized[0] = 8;
    const Case cases[] = {
        {"fewer values than the rows need", shortRows,
         "QNTissueRegionData::setData: Caught exception Invalid Argument theDataSize."},
        {"fewer than seven values", Bytes{8, 0, 0, 0, 1, 0}, "QNTissueRegionData::setData: Caught exception Invalid "
                                                             "Argument theDataSize < 7."},
        {"odd size (15 bytes)", Bytes(15, 0), "QNTissueRegionData::readEdgeFile: Caught exception Invalid Edge File.. File Name: "},
        {"version 7", Bytes{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"larger than any edge data", oversized, "QNTissueRegionData::readEdgeFile: Caught exception Invalid Edge File.. File Name: "},
        {"empty", Bytes{}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(file("bad.edge"), c.bytes);
        QNTissueRegionData data = ThreeRows();
        EXPECT_FALSE(data.readEdgeFile(file("bad.edge").c_str()));
        std::vector<LogLine> taken = lines();
        if (c.error) {
            ASSERT_FALSE(taken.empty());
            EXPECT_EQ(taken[0].level, 2);
            EXPECT_EQ(taken[0].text.rfind(c.error, 0), 0u) << taken[0].text;
        }
        // The rows and the header are those from before (only a version is taken over).
        EXPECT_EQ(data.getRowCount(), 3);
        EXPECT_EQ(data.getRegion().right, 300);
        int size = 0;
        std::unique_ptr<std::uint16_t[]> values(data.getData(size));
        ASSERT_TRUE(values);
        EXPECT_EQ(values[9], 2);
        lines();

        // The same values as an attribute (the odd and empty cases aside, which an element cannot hold).
        if (c.bytes.size() % 2 || c.bytes.empty() || c.bytes.size() > 0xFFFE)
            continue;
        DataSet set;
        set.quorin("QUORINMammoEdges", c.bytes);
        QNTissueRegionData attribute = ThreeRows();
        EXPECT_FALSE(attribute.readEdgeData(set.get()));
        EXPECT_EQ(attribute.getRowCount(), 3);
        lines();
    }
    // A file that is not there: false, no line.
    QNTissueRegionData data;
    EXPECT_FALSE(data.readEdgeFile(file("missing.edge").c_str()));
    expectNone();
    EXPECT_FALSE(data.saveEdgeFile((itsFolder + "/no/such/folder/x.edge").c_str()));
    std::vector<LogLine> taken = lines();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, "QNTissueRegionData::saveEdgeFile: Caught exception Failed to open the file.. File Name: " +
                                 itsFolder + "/no/such/folder/x.edge");
}

// Argument faults, missing arrays, copies and the attribute's length limit.
TEST_F(TissueRegionDataTest, ArgumentsArraysAndCopies) {
    QNTissueRegionData data;
    EXPECT_FALSE(data.saveEdgeFile(nullptr));
    EXPECT_FALSE(data.readEdgeFile(nullptr));
    EXPECT_FALSE(data.saveEdgeData(nullptr));
    EXPECT_FALSE(data.readEdgeData(nullptr));
    EXPECT_FALSE(data.setData(nullptr, 7));
    const std::uint16_t one[1] = {8};
    EXPECT_FALSE(data.setData(one, 0));
    EXPECT_EQ(lines(), (std::vector<LogLine>{{1, "QNTissueRegionData::saveEdgeFile: Invalid Argument theEdgeFileName == NULL"},
                                             {1, "QNTissueRegionData::readEdgeFile: Invalid Argument theEdgeFileName == NULL"},
                                             {1, "QNTissueRegionData::saveEdgeData: Invalid Argument theDDO == NULL"},
                                             {1, "QNTissueRegionData::readEdgeData: Invalid Argument theDDO == NULL"},
                                             {1, "QNTissueRegionData::setData: Invalid Argument theData == NULL"},
                                             {1, "QNTissueRegionData::setData: Invalid Argument theDataSize < 1"}}));

    // A row count without arrays, or with arrays of fewer rows, makes no data.
    data.setRowCount(2);
    int size = 0;
    EXPECT_EQ(data.getData(size), nullptr);
    expectOnly(1, "QNTissueRegionData::getData: Invalid Data itsImageHeight > 0 && itsRowwiseEdgeStartPoints == NULL");
    QNTissueRegionData grown = ThreeRows();
    grown.setRowCount(4);
    EXPECT_EQ(grown.getData(size), nullptr);
    lines();

    // Copies own arrays of their own.
    QNTissueRegionData original = ThreeRows();
    QNTissueRegionData copy(original);
    QNTissueRegionData assigned;
    assigned = original;
    EXPECT_STREQ(copy.getClassName(), "QNTissueRegionData");
    ExpectThreeRows(original);
    ExpectThreeRows(copy);
    ExpectThreeRows(assigned);

    // More rows than a US attribute written with a 16-bit length can hold: refused, the data set unchanged.
    QNTissueRegionData tall;
    tall.setVersion(8);
    tall.setRowCount(16384);
    std::vector<std::uint16_t> columns(16384, 7);
    tall.setRowwiseEdgeStartPoints(columns.data());
    tall.setRowwiseEdgeEndPoints(columns.data());
    DataSet set;
    EXPECT_FALSE(tall.saveEdgeData(set.get()));
    EXPECT_EQ(set->Entries(), 0u);
    expectOnly(2, "QNTissueRegionData::saveEdgeDataT: Caught exception The Tissue Region data is too long for a US "
                  "attribute..");
    ASSERT_TRUE(tall.saveEdgeFile(file("tall.edge").c_str()));
    QNTissueRegionData back;
    EXPECT_TRUE(back.readEdgeFile(file("tall.edge").c_str()));
    EXPECT_EQ(back.getRowCount(), 16384);
}

} // namespace
