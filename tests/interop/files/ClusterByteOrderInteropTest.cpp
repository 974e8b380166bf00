// Objects of one series loaded into one cluster from files of different byte orders: every element an object
// shares through the cluster reads as dcmdump prints it for that object's own file, and saving the object in
// each syntax writes what its file held.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMCluster.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMNode.h"
#include "tests/interop/files/FilesInteropSupport.h"

using namespace filesinterop;

namespace {

// dcmdump's lines of the data set, by tag ("0028,0120"), without the meta group and the trailing padding.
std::map<std::string, std::string> DumpLines(const std::string& path) {
    std::string complaints;
    std::istringstream text(Dump(path, &complaints));
    EXPECT_EQ(complaints, "") << path;
    std::map<std::string, std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (line.size() > 14 && line[0] == '(' && line.compare(1, 4, "0002") != 0 &&
            line.compare(1, 4, "fffc") != 0)
            lines.emplace(line.substr(1, 9), line);
    return lines;
}

// The lines in which two dumps differ, as text ("" when they agree).
std::string Differences(const std::map<std::string, std::string>& ours, const std::map<std::string, std::string>& theirs) {
    std::string text;
    for (const auto& [tag, line] : ours) {
        auto other = theirs.find(tag);
        if (other == theirs.end() || other->second != line)
            text += "ours:   " + line + "\ntheirs: " + (other == theirs.end() ? "(none)" : other->second) + "\n";
    }
    for (const auto& [tag, line] : theirs)
        if (!ours.count(tag))
            text += "ours:   (none)\ntheirs: " + line + "\n";
    return text;
}

// What dcmdump prints as the value: the text in brackets, or the numbers after the VR.
std::string DumpedValue(const std::string& line) {
    const std::string value = line.substr(15);
    if (!value.empty() && value[0] == '[')
        return value.substr(1, value.find(']') - 1);
    if (value.rfind("(no value", 0) == 0)
        return "";
    return value.substr(0, value.find(' '));
}

// The object's value as dcmdump would print it, read through the typed getter of the dumped VR.
std::string TypedValue(const DICOMObject& object, unsigned short group, unsigned short element, const std::string& vr) {
    if (vr == "SS") {
        short v = 0;
        return object.GetINT16(group, element, v) ? std::to_string(v) : "(none)";
    }
    if (vr == "US") {
        unsigned short v = 0;
        return object.GetUINT16(group, element, v) ? std::to_string(v) : "(none)";
    }
    if (vr == "SQ")
        return "";
    RWCString v;
    if (!object.GetString(group, element, v))
        return "(none)";
    std::string text = v.data();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

class ClusterByteOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LoadDictionaries();
        // pydicom's image with series elements a renderer reads, in both byte orders, one series.
        little = WorkDir() + "/cluster-le.dcm";
        big = WorkDir() + "/cluster-be.dcm";
        const std::string script = WorkDir() + "/cluster-make.py";
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("import pydicom, sys\n"
                   "ds = pydicom.dcmread(sys.argv[1])\n"
                   "ds.add_new(0x00280108, 'SS', -5)\n"
                   "ds.add_new(0x00280109, 'SS', 4000)\n"
                   "ds.add_new(0x00280120, 'SS', -2000)\n"
                   "ds.add_new(0x00181050, 'DS', '0.5')\n"
                   "ds.save_as(sys.argv[2], write_like_original=True)\n",
                   f);
        std::fclose(f);
        ASSERT_EQ(Shell("/usr/bin/python3 '" + script + "' '" + TestFile("MR_small.dcm") + "' '" + little + "'"), 0);
        ASSERT_EQ(Shell("dcmconv +tb '" + little + "' '" + big + "'"), 0);
    }
    static std::string little, big;
};
std::string ClusterByteOrder::little, ClusterByteOrder::big;

TEST_F(ClusterByteOrder, SharedElementsReadAsEachObjectsOwnFileHoldsThem) {
    const std::map<std::string, std::string> dumps[2] = {DumpLines(little), DumpLines(big)};
    const std::string paths[2] = {little, big};
    // dcmtk's copies of each file in each syntax, with undefined lengths as ours.
    std::map<std::string, std::string> theirs[2][3];
    for (int i = 0; i < 2; ++i)
        for (int type = 1; type <= 3; ++type) {
            const std::string copy = WorkDir() + "/cluster-theirs-" + std::to_string(i) + std::to_string(type);
            ASSERT_EQ(Shell(std::string("dcmconv -e +t") + kSyntaxes[type - 1].letter + " '" + paths[i] + "' '" +
                            copy + "'"),
                      0);
            theirs[i][type - 1] = DumpLines(copy);
        }
    // Either file may come first: the first one's elements would be the ones shared.
    for (int first = 0; first < 2; ++first) {
        SCOPED_TRACE(first == 0 ? "little-endian file first" : "big-endian file first");
        DICOMCluster cluster;
        DICOMDataObject objects[2];
        for (int k = 0; k < 2; ++k) {
            const int i = (first + k) % 2;
            unsigned size = 0;
            TCResultCode result;
            int systemError = 0;
            ASSERT_EQ(objects[i].LoadFromFile(RWCString(paths[i].c_str()), size, result, systemError, 0, 0, 0,
                                              &cluster),
                      1);
            ASSERT_NE(objects[i].GetNode()->GetParent(), nullptr) << "attached to the cluster";
        }
        EXPECT_EQ(objects[0].GetEndian(), TCEndian::LittleEndian);
        EXPECT_EQ(objects[1].GetEndian(), TCEndian::BigEndian);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(paths[i]);
            // Every element the object sees through its series node.
            DICOMNode* shared = objects[i].GetNode()->GetParent();
            int binary = 0, checked = 0;
            for (VR* element = shared->First(); element; element = shared->Next()) {
                char tag[10];
                std::snprintf(tag, sizeof tag, "%04x,%04x", element->GetGroup(), element->GetElement());
                auto line = dumps[i].find(tag);
                ASSERT_NE(line, dumps[i].end()) << tag;
                const std::string vr = line->second.substr(12, 2);
                binary += vr == "SS" || vr == "US";
                EXPECT_EQ(TypedValue(objects[i], element->GetGroup(), element->GetElement(), vr),
                          vr == "SQ" ? "" : DumpedValue(line->second))
                    << line->second;
                ++checked;
            }
            EXPECT_EQ(binary, 3);
            EXPECT_GT(checked, 10);
        }
        // Saved in each syntax, each object writes what its own file held: the same dump as dcmtk's copy.
        for (int i = 0; i < 2; ++i)
            for (int type = 1; type <= 3; ++type) {
                SCOPED_TRACE(type);
                const std::string saved =
                    WorkDir() + "/cluster-saved-" + std::to_string(first) + std::to_string(i) + std::to_string(type);
                TCResultCode result;
                int systemError = 0;
                ASSERT_EQ(objects[i].SaveToFile(saved.c_str(), static_cast<DICOMFileType>(type), RWCString("INTEROP"),
                                                result, systemError, RWCString(), RWCString(), nullptr),
                          1);
                EXPECT_EQ(Differences(DumpLines(saved), theirs[i][type - 1]), "");
            }
    }
}

} // namespace
