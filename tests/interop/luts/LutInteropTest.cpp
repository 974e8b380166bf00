// The grey lookup-table steps against dcmtk: synthetic 14-bit mammograms (1024 x 1280, MONOCHROME1 and 2,
// unsigned and signed) written by pydicom, with tables added by dcmmklut and a presentation state made by
// dcmpsmk. Each file is rendered by dcm2pnm +op (or dcmp2pgm) and by our steps composed in the pipeline's
// order (modality, then VOI or window level, then presentation), without zoom; every pixel must agree
// within the tolerance.
//
// Polarity: a MONOCHROME1 image is shown like MONOCHROME2 while the viewer's invert flag is clear, so dcmtk's
// MONOCHROME1 rendering is compared with ours under the invert flag, and ours without it with dcmtk's
// changed polarity (+P).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rastro/image/QNImage.h"
#include "rastro/lut/QNModalityLUT.h"
#include "rastro/lut/QNPresentationLUT.h"
#include "rastro/lut/QNValuesOfInterestLUT.h"
#include "rastro/lut/QNWLProcessor.h"
#include "rastro/model/QNImageModel.h"
#include "rastro/model/RenderableFiller.h"
#include "rastro/presentation/QNPresentationState.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/element/VR.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

constexpr int kRows = 1280, kColumns = 1024;

std::string Folder() {
    static const std::string dir = [] {
        const std::string made = std::string(QN_BINARY_DIR) + "/interop-luts";
        std::filesystem::create_directories(made);
        return made;
    }();
    return dir;
}

std::string Path(const std::string& name) { return Folder() + "/" + name; }

void Shell(const std::string& command) { ASSERT_EQ(interop::Status(command), 0) << command; }

// What our side is asked to do with one file.
struct Settings {
    double width = 1, centre = 0;
    bool invert = false;
    const char* presentationState = nullptr; // a GSPS whose Presentation LUT Sequence item is used
};

// Our rendering: the file loaded by the toolkit, its first image, then the steps in the pipeline's order.
std::vector<unsigned char> Render(const std::string& file, const Settings& settings) {
    DICOMDataObject set;
    EXPECT_EQ(set.LoadFromFile(file.c_str()), 1) << file;
    RenderableFiller filler;
    EXPECT_TRUE(filler.fill(set)) << filler.getFailure();
    QNImageModel model;
    std::unique_ptr<QNImage> source(model.createImage(&set, filler.getRenderable()));
    if (!source)
        return {};
    QNPresentationState state;
    state.setWindow(settings.width, settings.centre);
    state.setInvert(settings.invert);
    double slope = 1.0, intercept = 0.0;
    if (model.getRescaleSlopeIntercept(slope, intercept, true)) {
        state.setRescaleSlope(slope);
        state.setRescaleIntercept(intercept);
    }
    DICOMDataObject presentation;
    if (settings.presentationState) {
        EXPECT_EQ(presentation.LoadFromFile(settings.presentationState), 1);
        state.setPresentationLUTItem(&presentation);
    }

    QNModalityLUT modality;
    modality.initializeModalityLUT(&set);
    std::unique_ptr<QNImage> mapped(modality.applyModalityLUT(source.get(), &state));
    if (mapped) {
        state.setRescaleSlope(1.0);
        state.setRescaleIntercept(0.0);
    }
    QNImage* current = mapped ? mapped.get() : source.get();
    QNValuesOfInterestLUT voi;
    voi.initializeValuesOfInterestLUT(&set);
    std::unique_ptr<QNImage> display(voi.applyVoiLUT(current, &state));
    if (!display) {
        QNWLProcessor window;
        window.initializeWLProcessor(&set);
        display.reset(window.apply(current, &state));
    }
    EXPECT_TRUE(display);
    if (!display)
        return {};
    QNPresentationLUT lut;
    lut.initializePresentationLUT(&set);
    if (std::unique_ptr<QNImage> presented{lut.applyPresentationLUT(display.get(), &state)})
        display = std::move(presented);

    std::vector<unsigned char> pixels;
    for (int y = 0; y < display->getHeight(); ++y) {
        const auto* row = static_cast<const unsigned char*>(display->getData()) +
                          static_cast<std::ptrdiff_t>(y) * display->getStepBytes();
        pixels.insert(pixels.end(), row, row + display->getWidth());
    }
    return pixels;
}

// The largest difference between our rendering and dcmtk's picture.
int LargestDifference(const std::vector<unsigned char>& ours, const interop::Picture& theirs) {
    EXPECT_EQ(theirs.width, kColumns);
    EXPECT_EQ(theirs.height, kRows);
    EXPECT_EQ(ours.size(), theirs.pixels.size());
    if (ours.size() != theirs.pixels.size() || ours.empty())
        return 256;
    int largest = 0;
    for (std::size_t k = 0; k < ours.size(); ++k)
        largest = std::max(largest, std::abs(int{ours[k]} - int{theirs.pixels[k]}));
    return largest;
}

class LutInteropTest : public ::testing::Test {
protected:
    // The images, made once: the test cases run as separate processes (at the same time, too), so the first
    // to take the folder's lock makes what is missing, and a change of the generator makes everything anew.
    static void SetUpTestSuite() {
        ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
        const std::string script = QN_SOURCE_DIR "/tests/interop/luts/lut_image.py";
        const int lock = open(Path(".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        flock(lock, LOCK_EX);
        const std::string stamp = std::to_string(std::filesystem::last_write_time(script).time_since_epoch().count());
        const interop::Bytes stored = interop::ReadFile(Path("stamp"));
        if (std::string(stored.begin(), stored.end()) != stamp) {
            std::filesystem::remove(Path("stamp"));
            MakeImages(script);
            if (!HasFailure())
                interop::WriteFile(Path("stamp"), interop::Bytes(stamp.begin(), stamp.end()));
        }
        flock(lock, LOCK_UN);
        close(lock);
    }

    static void MakeImages(const std::string& script) {
        const std::string make = "/usr/bin/python3 " + script + " ";
        const std::string size = " " + std::to_string(kRows) + " " + std::to_string(kColumns) + " ";
        Shell(make + Path("u2.dcm") + size + "MONOCHROME2 0");
        Shell(make + Path("u1.dcm") + size + "MONOCHROME1 0");
        Shell(make + Path("s2.dcm") + size + "MONOCHROME2 1");
        Shell(make + Path("s1.dcm") + size + "MONOCHROME1 1");
        Shell(make + Path("rescaled.dcm") + size + "MONOCHROME2 0 0.5 -1024");
        Shell(make + Path("signed_rescaled.dcm") + size + "MONOCHROME2 1 2 100");
        Shell(make + Path("sigmoid.dcm") + size + "MONOCHROME2 0 1 0 SIGMOID");
        Shell(make + Path("signed_sigmoid.dcm") + size + "MONOCHROME1 1 1 0 SIGMOID");
        // Tables made by dcmtk: a modality table over the 14-bit range with 16-bit output, VOI tables of 14 bits.
        Shell("dcmmklut +Tm -b 16 -e 16384 -f 0 +Cg 0.6 +Fi " + Path("u2.dcm") + " " + Path("u2_modality.dcm"));
        Shell("dcmmklut +Tm -b 16 -e 16384 -f 0 +Cg 1.8 +Fi " + Path("u1.dcm") + " " + Path("u1_modality.dcm"));
        Shell("dcmmklut +Tv -b 14 -e 16384 -f 0 +Cg 2.0 +Fi " + Path("u2.dcm") + " " + Path("u2_voi.dcm"));
        Shell("dcmmklut +Tv -b 14 -e 16384 -f -8192 +Cg 0.7 +Fi " + Path("s2.dcm") + " " + Path("s2_voi.dcm"));
        Shell("dcmmklut +Tv -b 14 -e 12000 -f 2000 +Cg 1.0 -r 200 +Fi " + Path("u1.dcm") + " " + Path("u1_voi.dcm"));
        // A presentation state with the image's window, made from a copy that carries one.
        Shell("cp " + Path("u2.dcm") + " " + Path("windowed.dcm"));
        Shell("dcmodify -nb -i \"(0028,1050)=7000\" -i \"(0028,1051)=9000\" " + Path("windowed.dcm"));
        Shell("dcmpsmk +Vw " + Path("windowed.dcm") + " " + Path("plain_ps.dcm"));
    }

    // The pictures dcmtk makes are the test's own (name it uniquely).
    // dcm2pnm's 8-bit rendering of the file with the options.
    static interop::Picture Dcmtk(const std::string& file, const std::string& options, const std::string& name) {
        const std::string out = Path(name + ".pgm");
        Shell("dcm2pnm +op " + options + " " + Path(file) + " " + out);
        return interop::ReadPgm(out);
    }

    // dcm2pnm with the options against our steps with the window, within 1.
    static void ExpectAgreement(const char* file, const std::string& options, const std::string& name, double centre,
                                double width, bool invert) {
        SCOPED_TRACE(std::string(file) + " " + options + (invert ? ", our invert flag set" : ""));
        const interop::Picture theirs = Dcmtk(file, options, name);
        Settings settings;
        settings.centre = centre;
        settings.width = width;
        settings.invert = invert;
        EXPECT_LE(LargestDifference(Render(Path(file), settings), theirs), 1);
    }
};

TEST_F(LutInteropTest, WindowsAgreeWithDcmtk) {
    struct Case {
        const char* file;
        double centre, width;
        bool invert;
        const char* dcmtkExtra; // besides +Ww
    };
    const Case cases[] = {
        {"u2.dcm", 8192, 16384, false, ""},
        {"u2.dcm", 9000, 3000, false, ""},
        {"u2.dcm", 4000.5, 1, false, ""},       // width 1
        {"u2.dcm", 30000, 1000, false, ""},     // beyond the stored range
        {"u2.dcm", 9000, 3000, true, "+Piv"},   // our invert flag
        {"u1.dcm", 9000, 3000, true, ""},       // MONOCHROME1 under the invert flag
        {"u1.dcm", 9000, 3000, false, "+P"},
        {"s2.dcm", 0, 16384, false, ""},
        {"s2.dcm", -2000, 5000, false, ""},
        {"s2.dcm", 800.5, 1, false, ""},
        {"s1.dcm", 500, 8000, true, ""},
        {"s1.dcm", 500, 8000, false, "+P"},
        {"rescaled.dcm", 2500, 4000, false, ""},
        {"rescaled.dcm", 7000, 2000, true, "+Piv"},
        {"signed_rescaled.dcm", -3000, 12000, false, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::ostringstream options;
        options << "+Ww " << c.centre << " " << c.width << " " << c.dcmtkExtra;
        ExpectAgreement(c.file, options.str(), "window" + std::to_string(index++), c.centre, c.width, c.invert);
    }
}

TEST_F(LutInteropTest, ModalityAndVOITablesAgreeWithDcmtk) {
    struct Case {
        const char* file;
        const char* dcmtkOptions;
        double centre, width; // our window, when the step is the window level
        bool invert;
    };
    const Case cases[] = {
        // The modality table's 16-bit output under a window of its own range.
        {"u2_modality.dcm", "+Ww 30000 50000", 30000, 50000, false},
        {"u2_modality.dcm", "+Ww 12000 8000", 12000, 8000, false},
        {"u1_modality.dcm", "+Ww 40000 30000", 40000, 30000, true},
        // The first VOI table of the data set.
        {"u2_voi.dcm", "+Wl 1", 1, 0, false},
        {"s2_voi.dcm", "+Wl 1", 1, 0, false},
        {"u1_voi.dcm", "+Wl 1", 1, 0, true},
        {"u2_voi.dcm", "+Wl 1 +Piv", 1, 0, true},
    };
    int index = 0;
    for (const Case& c : cases)
        ExpectAgreement(c.file, c.dcmtkOptions, "table" + std::to_string(index++), c.centre, c.width, c.invert);
}

TEST_F(LutInteropTest, SigmoidAgreesWithDcmtk) {
    struct Case {
        const char* file;
        double centre, width;
        bool invert;
    };
    const Case cases[] = {
        {"sigmoid.dcm", 8192, 16384, false},
        {"sigmoid.dcm", 6000, 1500, false},
        {"signed_sigmoid.dcm", -1000, 6000, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::ostringstream options;
        options << "+Wfs +Ww " << c.centre << " " << c.width;
        ExpectAgreement(c.file, options.str(), "sigmoid" + std::to_string(index++), c.centre, c.width, c.invert);
    }
}

// The largest step between neighbouring display values of a presentation table sampled across 0..255 as
// ours is, in display values: where the table climbs steeply a display value's neighbour is that far away.
int LargestSampledStep(const std::string& presentationState) {
    DICOMDataObject set;
    EXPECT_EQ(set.LoadFromFile(presentationState.c_str()), 1);
    VR* element = set.GetVR(0x2050, 0x0010);
    SequenceVR* sequence = element ? element->GetAsSequenceVR() : nullptr;
    if (!sequence || sequence->Entries() == 0)
        return 256;
    DICOMDataObject* item = (*sequence->GetSequenceArray())[0];
    unsigned short descriptor[3] = {0, 0, 0};
    EXPECT_TRUE(item->GetWords(0x0028, 0x3002, descriptor, sizeof descriptor));
    const int entries = descriptor[0];
    std::vector<unsigned short> data(static_cast<std::size_t>(entries));
    EXPECT_TRUE(item->GetWords(0x0028, 0x3006, data.data(), static_cast<unsigned>(data.size() * 2)));
    int largest = 0, previous = 0;
    for (int v = 0; v < 256; ++v) {
        const int value = data[static_cast<std::size_t>((v * (entries - 1) * 2 + 255) / 510)] * 255 / 4095;
        if (v > 0)
            largest = std::max(largest, std::abs(value - previous));
        previous = value;
    }
    return largest;
}

// A presentation state made by dcmpsmk with the image's window, given a 12-bit presentation table by
// dcmmklut +Tp, rendered by dcmp2pgm. A 256-entry table agrees within 1. A 4096-entry table, which we sample
// across the 8-bit display range while dcmtk feeds it 12-bit values, agrees within 2 where the table is
// smooth; where it climbs steeply the difference is bounded by its step between neighbouring display values.
TEST_F(LutInteropTest, PresentationTablesAgreeWithDcmp2pgm) {
    const std::string image = Path("windowed.dcm");
    struct Case {
        int entries;
        const char* gamma;
        bool smooth;
    };
    for (const Case c : {Case{256, "2.2", true}, Case{4096, "0.5", true}, Case{4096, "2.2", false}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, gamma " + c.gamma);
        const std::string ps = Path("ps_" + std::to_string(c.entries) + "_" + c.gamma + ".dcm");
        Shell("dcmmklut +Tp -b 12 -e " + std::to_string(c.entries) + " +Cg " + c.gamma + " +Fi " +
              Path("plain_ps.dcm") + " " + ps);
        const std::string out = ps + ".pgm";
        Shell("dcmp2pgm -p " + ps + " " + image + " " + out);
        Settings settings;
        settings.centre = 7000;
        settings.width = 9000;
        settings.presentationState = ps.c_str();
        const int difference = LargestDifference(Render(image, settings), interop::ReadPgm(out));
        const int step = LargestSampledStep(ps);
        EXPECT_LE(difference, c.entries == 256 ? 1 : c.smooth ? 2 : step);
        std::printf("presentation table of %d entries, gamma %s: largest difference %d (largest sampled step %d)\n",
                    c.entries, c.gamma, difference, step);
    }
}

} // namespace
