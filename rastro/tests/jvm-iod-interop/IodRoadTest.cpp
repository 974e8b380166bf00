// The viewer's road for presentation states made by dcmtk's dcmpsmk (edited with dcmodify): file -> loadGSPSIOD ->
// the viewer's Java state -> savePresentationStateIOD -> file. dcmpschk passes what it passed before, dciodvfy finds
// no error it did not find before, and what the Java state can hold comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "modulon/interop/InteropSupport.h"
#include "rastro/tests/jvm-iod-interop/IodPeers.h"
#include "rastro/tests/jvm-iod/IodJvmTest.h"

namespace {

namespace fs = std::filesystem;

// dcmdump's values ("VR value") of the elements of the tag at any depth, joined by " | ".
std::string DumpValues(const std::vector<std::string>& dump, const std::string& tag) {
    // Stays empty when no line holds the tag, which is how a row's "" states that an element must
    // be missing.
    std::string out;
    for (const std::string& line : dump) {
        // The blanks on both sides keep the tag from matching inside a longer token. A line "
        // 2050,0020 CS [IDENTITY]" gives "CS [IDENTITY]", since the tag's nine characters and the
        // two blanks around it are skipped.
        const std::size_t at = line.find(" " + tag + " ");
        if (at != std::string::npos)
            out += (out.empty() ? "" : " | ") + line.substr(at + tag.size() + 2);
    }
    return out;
}

// A synthetic 8 x 8 (x frames) 12-bit image of the instance number n, with the extra dump lines.
std::string ImageDump(int n, const std::string& extra, int frames = 1) {
    std::string pixels;
    // The ramp climbs by 64 per pixel, from 0 to 4032 at pixel 63, and starts again at 0 for pixel
    // 64. The modulo keeps every value within the 12 stored bits, and each frame gets the same
    // picture.
    for (int i = 0; i < 64 * frames; ++i)
        pixels += (i ? "\\" : "") + std::to_string((i * 64) % 4096);
    // Several frames need a multi-frame class; a single frame is a mammography image for
    // presentation.
    const char* sopClass = frames > 1 ? "1.2.840.10008.5.1.4.1.1.7.3" : "1.2.840.10008.5.1.4.1.1.1.2";
    // The study and series UIDs are the same for every n, so the two images of the "images" row
    // belong to one series and differ only in their instance UID, which ends in n.
    std::string dump = std::string("(0008,0016) UI [") + sopClass + "]\n" +
                       "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.99.2." + std::to_string(n) + "]\n" +
                       "(0008,0060) CS [MG]\n(0010,0020) CS [P1]\n"
                       "(0020,000d) UI [1.2.826.0.1.3680043.2.1143.99.3]\n"
                       "(0020,000e) UI [1.2.826.0.1.3680043.2.1143.99.4]\n(0028,0002) US 1\n"
                       "(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 8\n(0028,0011) US 8\n"
                       "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n" + extra;
    // Number of Frames is written only for a multi-frame image, so the single-frame rows have no
    // frame count to refer to.
    if (frames > 1)
        dump += "(0028,0008) IS [" + std::to_string(frames) + "]\n";
    return dump + "(7fe0,0010) OW " + pixels + "\n";
}

// dcmodify's insertion of a tag path's value.
std::string Put(const std::string& path, const std::string& value) { return " -i \"" + path + "=" + value + "\""; }

// A graphic annotation of layer NOTES (and the layer) with the items of the path's edits appended.
std::string Notes(const std::string& items) {
    // The layer sequence defines NOTES with order 1 and the annotation names the same layer. Both
    // use item 0, so the edits in items, whose paths also start at (0070,0001)[0], land in this
    // one annotation.
    return Put("(0070,0060)[0].(0070,0002)", "NOTES") + Put("(0070,0060)[0].(0070,0062)", "1") +
           Put("(0070,0001)[0].(0070,0002)", "NOTES") + items;
}
// The caller must keep points equal to the number of x\y pairs in data: "4\4\6\4" is 2 points, a
// circle's centre (4,4) and a point on its rim, so radius 2. The index i has to run from 0 within
// the annotation.
std::string Graphic(int i, const char* type, const char* data, int points) {
    const std::string item = "(0070,0001)[0].(0070,0009)[" + std::to_string(i) + "].";
    return Put(item + "(0070,0005)", "PIXEL") + Put(item + "(0070,0020)", "2") +
           Put(item + "(0070,0021)", std::to_string(points)) + Put(item + "(0070,0022)", data) +
           Put(item + "(0070,0023)", type) + Put(item + "(0070,0024)", "N");
}
std::string Text(int i, const std::string& value, bool anchor) {
    const std::string item = "(0070,0001)[0].(0070,0008)[" + std::to_string(i) + "].";
    // The box runs from corner 1\1 to corner 5\3, in pixels of the 8 x 8 image.
    std::string out = Put(item + "(0070,0006)", value) + Put(item + "(0070,0003)", "PIXEL") +
                      Put(item + "(0070,0010)", "1\\1") + Put(item + "(0070,0011)", "5\\3") +
                      Put(item + "(0070,0012)", "LEFT");
    // Units, point and visibility go together or not at all, so a text without an anchor carries
    // no trace of one.
    if (anchor)
        out += Put(item + "(0070,0004)", "PIXEL") + Put(item + "(0070,0014)", "6\\6") + Put(item + "(0070,0015)", "Y");
    return out;
}

// Two 8 x 8 one-bit planes. Each 16-bit word covers two rows, low byte first, so 00ff sets the
// first row of a pair and clears the second; four words make the 64 pixels. Group 6002 is the
// exact complement of group 6000.
const char* const kOverlays =
    "(6000,0010) US 8\n(6000,0011) US 8\n(6000,0040) CS [G]\n(6000,0050) SS 1\\1\n(6000,0100) US 1\n"
    "(6000,0102) US 0\n(6000,3000) OW 00ff\\00ff\\00ff\\00ff\n"
    "(6002,0010) US 8\n(6002,0011) US 8\n(6002,0040) CS [G]\n(6002,0050) SS 1\\1\n(6002,0100) US 1\n"
    "(6002,0102) US 0\n(6002,3000) OW ff00\\ff00\\ff00\\ff00\n";

class IodRoadTest : public IodJvmTest {
protected:
    fs::path image(const std::string& name, const std::string& dump) {
        const fs::path text = dir() / (name + ".dump");
        // The stream is a temporary closed at the end of this statement, so the dump is complete
        // on disk before dump2dcm reads it.
        std::ofstream(text) << dump;
        const fs::path out = dir() / (name + ".dcm");
        interop::Command("dump2dcm -q " + text.string() + " " + out.string());
        return out;
    }
    void setString(jobject object, const char* field, const std::string& value) {
        jclass objectClass = env()->GetObjectClass(object);
        // NewStringUTF takes modified UTF-8. It equals standard UTF-8 for the names used here, but
        // not for characters beyond U+FFFF or a NUL.
        jstring text = env()->NewStringUTF(value.c_str());
        env()->SetObjectField(object, env()->GetFieldID(objectClass, field, "Ljava/lang/String;"), text);
        env()->DeleteLocalRef(text);
        env()->DeleteLocalRef(objectClass);
    }
    // What the viewer knows of the state's study from its own images: the patient, the study, the state's own
    // identity; the rest the load handed over.
    void fillAsTheViewer(jobject state, const DICOMDataObject& input, const std::string& patientName) {
        // The name comes from the row rather than the input, because the input may hold it in
        // Latin-1, whose bytes are not valid UTF-8 for setString.
        setString(state, "patientName", patientName);
        struct Field {
            const char* name;
            unsigned short group, element;
        };
        // These four are plain ASCII identifiers, so their bytes can be copied from the input
        // whatever its character set.
        for (const Field& f : {Field{"patientID", 0x0010, 0x0020}, Field{"studyInstanceUID", 0x0020, 0x000D},
                               Field{"sopClassUID", 0x0008, 0x0016}, Field{"sopInstanceUID", 0x0008, 0x0018}}) {
            RWCString value;
            input.GetString(f.group, f.element, value);
            setString(state, f.name, value.data());
        }
        jclass objectClass = env()->GetObjectClass(state);
        env()->SetIntField(state, env()->GetFieldID(objectClass, "seriesNumber", "I"), 1);
        env()->DeleteLocalRef(objectClass);
    }
};

// One state per row: the images it is made of, dcmpsmk's options, dcmodify's edits, the patient's name as the
// viewer holds it, and the values the written file holds for a tag (dcmdump's "VR value" of every element of the
// tag, "" for none). dcmpschk says of the written file what it says of the input (both refuse the UTF-8 names,
// whose multi-byte characters it does not take), dciodvfy finds no error the input did not have.
TEST_F(IodRoadTest, DcmpsmkStatesKeepPassingThePeers) {
    struct Case {
        const char* name;
        std::vector<std::string> images;
        const char* options;
        std::string edits;
        std::string patient;
        std::vector<std::pair<std::string, std::string>> written;
    };
    // Two windows are offered, yet the row expects only the first, 2048 with width 4096, in the
    // written file.
    const std::string window = "(0028,1050) DS [2048\\1000]\n(0028,1051) DS [4096\\2000]\n(0028,1055) LO [WIDE\\NARROW]\n";
    // The descriptor 4\0\12 means four entries, the first for input value 0, with 12-bit outputs;
    // hence four data values ending at 4095.
    const std::string voiTable = "(0028,3010) SQ (Sequence with explicit length #=1)\n  (fffe,e000) na\n"
                                 "    (0028,3002) US 4\\0\\12\n    (0028,3003) LO [CURVE]\n"
                                 "    (0028,3006) US 0\\1000\\3000\\4095\n  (fffe,e00d) na\n(fffe,e0dd) na\n";
    const std::string shutter = "(0018,1600) CS [RECTANGULAR]\n(0018,1602) IS [2]\n(0018,1604) IS [7]\n"
                                "(0018,1606) IS [2]\n(0018,1608) IS [7]\n";
    // The row erases the LUT shape before adding this table, as a state has one or the other. The
    // written file is expected to hold IDENTITY again and no table.
    std::string plut = Put("(2050,0010)[0].(0028,3002)", "4\\0\\12") + Put("(2050,0010)[0].(0028,3006)", "0\\1\\2\\3");
    // The class and instance UIDs must be those ImageDump(1, "", 8) writes. The annotation applies
    // to frames 1, 3 and 7 only, while the state refers to all eight, hence two values in the row.
    std::string frames = Put("(0070,0001)[0].(0008,1140)[0].(0008,1150)", "1.2.840.10008.5.1.4.1.1.7.3") +
                         Put("(0070,0001)[0].(0008,1140)[0].(0008,1155)", "1.2.826.0.1.3680043.2.1143.99.2.1") +
                         Put("(0070,0001)[0].(0008,1140)[0].(0008,1160)", "1\\3\\7");
    // Changes the SOP class to the colour one and removes the presentation LUT shape and the
    // softcopy VOI sequence, which belong to grayscale states. The loop below recognises a colour
    // row by this UID.
    const std::string kColourEdits =
        " -m \"(0008,0016)=1.2.840.10008.5.1.4.1.1.11.2\" -e \"(2050,0020)\" -e \"(0028,3110)\"";
    const fs::path profile = dir() / "profile.icc";
    // Sixteen bytes, an even length, so the OB value needs no padding byte and the dump shows
    // exactly these bytes.
    std::ofstream(profile) << "QUORIN TEST ICC ";
    // In the "latin1" row the single byte e4 has to come back as the UTF-8 pair c3 a4, with the
    // character set changed to ISO_IR 192.
    const Case cases[] = {
        {"plain", {ImageDump(1, "")}, "-V", "", "Doe^Jane", {{"2050,0020", "CS [IDENTITY]"}, {"0028,3110", ""}}},
        {"window", {ImageDump(1, window)}, "+Vw", "", "Doe^Jane", {{"0028,1050", "DS [2048]"}, {"0028,1051", "DS [4096]"}}},
        {"voitable", {ImageDump(1, voiTable)}, "+Vl", "", "Doe^Jane", {{"0028,3110", ""}, {"0028,3010", ""}}},
        {"plutable", {ImageDump(1, "")}, "-V", " -e \"(2050,0020)\"" + plut, "Doe^Jane",
         {{"2050,0020", "CS [IDENTITY]"}, {"2050,0010", ""}}},
        {"frames", {ImageDump(1, "", 8)}, "-V", Notes(frames + Graphic(0, "POINT", "2\\2", 1)), "Doe^Jane",
         {{"0008,1160", "IS [1\\2\\3\\4\\5\\6\\7\\8] | IS [1\\3\\7]"}}},
        {"images", {ImageDump(1, ""), ImageDump(2, "")}, "-V", "", "Doe^Jane", {{"0008,1160", ""}}},
        {"shutter", {ImageDump(1, shutter)}, "-V", "", "Doe^Jane", {{"0018,1600", ""}}},
        {"overlays", {ImageDump(1, kOverlays)}, "-V +oc +ls", "", "Doe^Jane", {{"6002,3000", ""}}},
        {"text", {ImageDump(1, "")}, "-V", Notes(Text(0, "boxed", true) + Text(1, "plain", false)), "Doe^Jane",
         {{"0070,0014", "FL 6\\6"}, {"0070,0015", "CS [Y]"}, {"0070,0012", "CS [LEFT] | CS [LEFT]"},
          {"0070,0006", "ST [boxed] | ST [plain]"}}},
        {"graphics", {ImageDump(1, "")}, "-V",
         Notes(Graphic(0, "POINT", "2\\2", 1) + Graphic(1, "POLYLINE", "1\\1\\4\\4\\1\\4", 3) +
               Graphic(2, "INTERPOLATED", "1\\1\\4\\4\\6\\2", 3) + Graphic(3, "CIRCLE", "4\\4\\6\\4", 2) +
               Graphic(4, "ELLIPSE", "1\\4\\7\\4\\4\\2\\4\\6", 4)),
         "Doe^Jane",
         {{"0070,0023", "CS [POINT] | CS [POLYLINE] | CS [INTERPOLATED] | CS [CIRCLE] | CS [ELLIPSE]"},
          {"0070,0021", "US 1 | US 3 | US 3 | US 2 | US 4"}}},
        {"latin1", {ImageDump(1, "(0008,0005) CS [ISO_IR 100]\n")}, "-V",
         Notes(Text(0, "L\xe4sion", false)) + " -i \"(0010,0010)=M\xfcller^J\xfcrgen\"", "M\xc3\xbcller^J\xc3\xbcrgen",
         {{"0008,0005", "CS [ISO_IR 192]"}, {"0070,0006", "ST [L\xc3\xa4sion]"}, {"0010,0010", "PN [M\xc3\xbcller^J\xc3\xbcrgen]"}}},
        {"utf8", {ImageDump(1, "(0008,0005) CS [ISO_IR 192]\n")}, "-V",
         Notes(Text(0, "\xe8\x85\xab\xe7\x98\xa4", false)) + " -i \"(0010,0010)=\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e\"",
         "\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e",
         {{"0008,0005", "CS [ISO_IR 192]"}, {"0070,0006", "ST [\xe8\x85\xab\xe7\x98\xa4]"}}},
        // dcmpsmk makes grayscale states only: its state made a colour one, without a profile (the save declares
        // sRGB) and with a profile of its own (kept).
        {"colour", {ImageDump(1, window)}, "+Vw", kColourEdits, "Doe^Jane",
         {{"0008,0016", "UI =ColorSoftcopyPresentationStateStorage"}, {"2050,0020", ""}, {"0028,1050", ""}}},
        {"profile", {ImageDump(1, window)}, "+Vw", kColourEdits + " -if \"(0028,2000)=" + profile.string() + "\"",
         "Doe^Jane", {{"0028,2000", "OB 51\\55\\4f\\52\\49\\4e\\20\\54\\45\\53\\54\\20\\49\\43\\43\\20"}}},
    };
    for (const Case& c : cases) {
        // The name labels failures and also prefixes every file of the row. All rows share one
        // folder, so it must be unique.
        SCOPED_TRACE(c.name);
        std::string images;
        for (std::size_t i = 0; i < c.images.size(); ++i)
            images += image(std::string(c.name) + "-image" + std::to_string(i), c.images[i]).string() + " ";
        const fs::path input = dir() / (std::string(c.name) + "-in.dcm");
        interop::Command("dcmpsmk " + std::string(c.options) + " " + images + input.string());
        // The file is edited in place, without a backup copy. The edits are appended directly to
        // the options, so each must begin with a blank.
        if (!c.edits.empty())
            interop::Command("dcmodify -nb -q" + c.edits + " " + input.string());

        std::unique_ptr<DICOMDataObject> dataSet = loadFile(input);
        bool loaded = false;
        // Selects the Java class the state is loaded into.
        const bool colour = c.edits.find("1.2.840.10008.5.1.4.1.1.11.2") != std::string::npos;
        jobject state = load(*dataSet, colour ? kColor : kGrayscale, &loaded);
        ASSERT_TRUE(loaded);
        // Must come after the load and before the save, so that the viewer's values are the ones
        // written.
        fillAsTheViewer(state, *dataSet, c.patient);
        const fs::path output = dir() / (std::string(c.name) + "-out.dcm");
        ASSERT_TRUE(save(state, output));
        takeLogLines();

        const std::string before = iodpeers::Dcmpschk(input);
        const std::string after = iodpeers::Dcmpschk(output);
        // Compares the full findings, so an input that fails must fail in the same words
        // afterwards. Dcmpschk drops the "Testing:" lines, which keeps the differing file names
        // out of the comparison.
        EXPECT_EQ(after, before);
        const std::set<std::string> errorsBefore = iodpeers::Dciodvfy(input);
        // One direction only: errors of the input may disappear, but none may be added.
        for (const std::string& error : iodpeers::Dciodvfy(output))
            EXPECT_EQ(errorsBefore.count(error), 1u) << error;
        // Checked apart from the loop above, because a colour input without a profile can have
        // this error itself, and the comparison would then let it through.
        EXPECT_EQ(iodpeers::Dciodvfy(output).count(
                      "Error - Missing attribute Type 1 Required Element=<ICCProfile> Module=<ICCProfile>"),
                  0u);
        // For the reader of the test log only; warnings are counted and listed but never fail a
        // row.
        std::printf("%-9s dcmpschk %s -> %s; dciodvfy errors %zu -> %zu, warnings %zu -> %zu\n", c.name,
                    before == "passed" ? "passed" : "failed", after == "passed" ? "passed" : "failed",
                    errorsBefore.size(), iodpeers::Dciodvfy(output).size(), iodpeers::Dciodvfy(input, true).size(),
                    iodpeers::Dciodvfy(output, true).size());
        for (const std::string& warning : iodpeers::Dciodvfy(output, true))
            std::printf("  %s\n", warning.c_str());
        const std::vector<std::string> dump = interop::Dump(output);
        for (const auto& [tag, value] : c.written)
            EXPECT_EQ(DumpValues(dump, tag), value) << tag;
        // The whole loop runs in one native frame, so without this each row's state would stay
        // referenced until the test ends.
        env()->DeleteLocalRef(state);
    }
}

}  // namespace
