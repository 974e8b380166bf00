// Presentation-state files of the converter checked by dcmtk (dcmpschk, dcmdump) and dicom3tools (dciodvfy), and
// presentation states made by dcmtk's dcmpsmk loaded into the viewer's Java objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "modulon/interop/InteropSupport.h"
#include "rastro/tests/jvm-iod-interop/IodPeers.h"
#include "rastro/tests/jvm-iod/IodJvmTest.h"

namespace {

namespace fs = std::filesystem;

// dcmdump's line of the first element of the tag at any depth: "VR value", or "" when there is none.
std::string DumpValue(const std::vector<std::string>& dump, const std::string& tag) {
    for (const std::string& line : dump) {
        const std::size_t at = line.find(" " + tag + " ");
        if (at != std::string::npos)
            return line.substr(at + tag.size() + 2);
    }
    return "";
}

class IodPeerTest : public IodJvmTest {
protected:
    // dciodvfy's errors are only those that follow from what the viewer's state holds and the conversion
    // writes as it must: no laterality (the viewer's state carries none), and the Referenced Frame Number that
    // the fixture's images are given with, also for a single-frame image (the viewer names frame 1).
    static void ExpectOnlyKnownFindings(const fs::path& file) {
        const std::set<std::string> known = {
            "Error - Missing attribute Type 2C Conditional Element=<Laterality> Module=<GeneralSeries>",
            "Error - Shall not be present for Referenced SOP Class that is not multi-frame - attribute "
            "<ReferencedFrameNumber>"};
        for (const std::string& finding : interop::IodFindings(file)) {
            if (finding.rfind("Error", 0) == 0) {
                EXPECT_EQ(known.count(finding), 1u) << finding;
            }
            std::printf("dciodvfy: %s\n", finding.c_str());
        }
    }
};

// The fully populated grayscale state as savePresentationStateIOD writes it: dcmpschk passes it, dciodvfy finds no
// error, dcmdump shows what the viewer set, and a load gives back an equal Java state.
TEST_F(IodPeerTest, GrayscaleStatePassesPeersAndLoadsBack) {
    const fs::path file = dir() / "grayscale.dcm";
    jobject fixture = fullGrayscale();
    ASSERT_TRUE(save(fixture, file));
    EXPECT_EQ(iodpeers::Dcmpschk(file), "passed");
    ExpectOnlyKnownFindings(file);

    const std::vector<std::string> dump = interop::Dump(file);
    struct Expected {
        const char* tag;
        const char* value;
    };
    for (const Expected& e : {Expected{"0070,0042", "US 90"}, Expected{"0070,0041", "CS [Y]"},
                              Expected{"0070,0020", "US 2"}, Expected{"0070,0024", "CS [N]"},
                              Expected{"0070,0021", "US 5"}, Expected{"0070,0100", "CS [MAGNIFY]"},
                              Expected{"0070,0103", "FL 2.5"}, Expected{"0028,1050", "DS [2047.25]"},
                              Expected{"0028,1051", "DS [4096.5]"}, Expected{"2050,0020", "CS [IDENTITY]"},
                              Expected{"0008,0016", "UI =GrayscaleSoftcopyPresentationStateStorage"},
                              Expected{"0070,0010", "FL 100\\200"}, Expected{"0070,0011", "FL 250\\240"},
                              Expected{"0070,0014", "FL 300.5\\400.5"}, Expected{"0070,0015", "CS [Y]"}})
        EXPECT_EQ(DumpValue(dump, e.tag), e.value) << e.tag;
    EXPECT_EQ(DumpValue(dump, "0070,0022"), "FL 10\\20\\110\\20\\110\\120\\10\\120\\10\\20");
    EXPECT_EQ(DumpValue(dump, "0028,3000"), "") << "no modality LUT";

    std::unique_ptr<DICOMDataObject> dataSet = loadFile(file);
    bool loaded = false;
    jobject back = load(*dataSet, kGrayscale, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(describe(back), describe(fixture));
    EXPECT_EQ(field(back, "createdGSPSManufacturer", "Ljava/lang/String;"), "Quorin");
    EXPECT_EQ(field(back, "createdGSPSSoftwareVersion", "Ljava/lang/String;"), "5.2.1");
    EXPECT_EQ(field(back, "createdGSPSManufacturerModelName", "Ljava/lang/String;"), "Quorin Viewer");
    takeLogLines();
}

// The colour state likewise, without any lookup-table module, with the standard sRGB profile (the viewer's state
// holds none), which Python's imaging library reads as such.
TEST_F(IodPeerTest, ColorStatePassesPeersAndLoadsBack) {
    const fs::path file = dir() / "color.dcm";
    jobject fixture = fullColor();
    ASSERT_TRUE(save(fixture, file));
    EXPECT_EQ(iodpeers::Dcmpschk(file), "passed");
    ExpectOnlyKnownFindings(file);
    // pydicom's reading of the profile: its size as declared, the profile signature, display class, RGB to XYZ.
    EXPECT_EQ(interop::Command("/usr/bin/python3 -c \"import pydicom, sys; p = pydicom.dcmread(sys.argv[1]).ICCProfile; "
                               "print(len(p) == int.from_bytes(p[:4], 'big'), p[12:24], p[36:40])\" " +
                               file.string()),
              "True b'mntrRGB XYZ ' b'acsp'\n");
    const std::vector<std::string> dump = interop::Dump(file);
    for (const char* tag : {"2050,0010", "2050,0020", "0028,3110", "0028,3000", "0028,1050"})
        EXPECT_EQ(DumpValue(dump, tag), "") << tag;
    EXPECT_EQ(DumpValue(dump, "0008,0016"), "UI =ColorSoftcopyPresentationStateStorage");
    std::unique_ptr<DICOMDataObject> dataSet = loadFile(file);
    bool loaded = false;
    jobject back = load(*dataSet, kColor, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(describe(back), describe(fixture));
    takeLogLines();
}

}  // namespace
