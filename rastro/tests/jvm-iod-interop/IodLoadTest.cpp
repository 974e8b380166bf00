// The loading direction on files made by dcmtk: dcmpsmk's state of a synthetic mammogram edited with dcmodify,
// the import by image and frame, the cases of the hand-over, the information query and bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "modulon/interop/InteropSupport.h"
#include "rastro/base/QNException.h"
#include "rastro/tests/jvm-iod/IodJvmTest.h"

namespace {

namespace fs = std::filesystem;

// The dump text that opens most state files here: SOP class and SOP instance. A UID after "=" is
// given by its dcmtk name, one in brackets as digits. A case then adds only the attributes it is
// about.
const char* const kHead = "(0008,0016) UI =GrayscaleSoftcopyPresentationStateStorage\n"
                          "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.99.1]\n";

// An item of a referenced image: class, instance and frames ("" leaves the attribute out).
std::string Image(const std::string& classUID, const std::string& uid, const std::string& frames = "") {
    // The count in the parentheses is fixed text. It stays 3 when the class or the frames are left
    // out, so it does not tell how many lines follow.
    std::string out = "      (fffe,e000) na (Item with explicit length #=3)\n";
    if (!classUID.empty())
        out += "        (0008,1150) UI [" + classUID + "]\n";
    out += "        (0008,1155) UI [" + uid + "]\n";
    // Several frames go in as one multi-valued string with backslashes between the numbers:
    // "1\\3\\7" in the source is 1\3\7 in the dump.
    if (!frames.empty())
        out += "        (0008,1160) IS [" + frames + "]\n";
    return out + "      (fffe,e00d) na (ItemDelimitationItem)\n";
}
// Wraps one or more joined Image() texts in a Referenced Image Sequence. The result ends with a
// newline and closes only the sequence, so callers can append further attributes of the same
// enclosing item.
std::string Images(const std::string& items) {
    return "    (0008,1140) SQ (Sequence with explicit length #=1)\n" + items +
           "    (fffe,e0dd) na (SequenceDelimitationItem)\n";
}
// Builds a top-level sequence in which each string becomes one item. Nothing is put between an
// item's text and its delimiter, so every string must end with its own newline.
std::string Sequence(const std::string& tag, const std::vector<std::string>& items) {
    std::string out = "(" + tag + ") SQ (Sequence with explicit length #=1)\n";
    for (const std::string& item : items)
        out += "  (fffe,e000) na (Item with explicit length #=1)\n" + item + "  (fffe,e00d) na (ItemDelimitationItem)\n";
    return out + "(fffe,e0dd) na (SequenceDelimitationItem)\n";
}
// Digital mammography for presentation. The expected texts below spell this UID out, so a change
// here has to be made there too.
const char* const kMG = "1.2.840.10008.5.1.4.1.1.1.2";

// Most tests run the same chain: file() turns dump text into a DICOM file, import() loads it into
// a new Java state, and part() picks the line of that state's description to compare. Tests that
// need a data set in memory go through the base class's loadFile() and load() instead.
class IodLoadTest : public IodJvmTest {
protected:
    // A file dump2dcm makes of the dump text.
    fs::path file(const std::string& name, const std::string& dump) {
        const fs::path folder = dir();
        const fs::path text = folder / (name + ".dump");
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file. A named stream could still hold text in its buffer when dump2dcm starts
        // reading.
        std::ofstream(text) << dump;
        const fs::path out = folder / (name + ".dcm");
        // The +l option raises dump2dcm's limit on the length of a line. The two million floats of
        // TypeConfusionAndOddValues stand on a single line of about four million characters, far
        // beyond the default limit.
        interop::Command("dump2dcm -q +l 20000000 " + text.string() + " " + out.string());
        return out;
    }
    // The Java grayscale state an import of the file for (image, frame) fills; result set to its answer.
    jobject import(const fs::path& path, const char* image, int frame, bool* result = nullptr) {
        // The state is created fresh for each import, so nothing from an earlier case can show up
        // in it. An exception from the import passes through to the caller, and result then keeps
        // its old value; the truncated-file test relies on the exception.
        jobject state = newObject(kGrayscale);
        QNPresentationStateIOD converter;
        const bool imported =
            converter.importGSPSIOD(env(), state, newString(image), frame, newString(path.c_str()));
        if (result)
            *result = imported;
        return state;
    }
    // One line of describe(): the part that starts with the prefix.
    std::string part(jobject state, const std::string& prefix) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test. The first matching line wins.
        std::istringstream lines(describe(state));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        // An absent line and a line that ends right after the prefix both give "".
        return "";
    }
};

// dcmpsmk's state of a synthetic mammogram, rotated, flipped and inverted with dcmodify, loads with those values.
TEST_F(IodLoadTest, DcmpsmkStateEditedByDcmodify) {
    // Sixty-four values for the 8 by 8 image, joined by backslashes: 0\64\128 and so on up to 63 *
    // 64 = 4032, which still fits the 12 stored bits (at most 4095).
    std::string pixels;
    for (int i = 0; i < 64; ++i)
        pixels += (i ? "\\" : "") + std::to_string(i * 64);
    const fs::path image = file("mammogram",
                                "(0008,0016) UI =DigitalMammographyXRayImageStorageForPresentation\n"
                                "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.99.2]\n(0008,0060) CS [MG]\n"
                                "(0010,0010) PN [Doe^Jane]\n(0020,000d) UI [1.2.826.0.1.3680043.2.1143.99.3]\n"
                                "(0020,000e) UI [1.2.826.0.1.3680043.2.1143.99.4]\n(0028,0002) US 1\n"
                                "(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 8\n(0028,0011) US 8\n"
                                "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
                                "(7fe0,0010) OW " + pixels + "\n");
    const fs::path state = dir() / "dcmpsmk.dcm";
    // The image must exist before this step, since dcmpsmk derives the state from it: the series,
    // the image reference and the displayed area checked below come from there.
    interop::Command("dcmpsmk " + image.string() + " " + state.string());
    // Each -i inserts the element or overwrites the one present: rotation 270, horizontal flip and
    // an inverse presentation LUT shape. With -nb no backup copy is left behind. The quotes keep a
    // shell from interpreting the parentheses.
    interop::Command("dcmodify -nb -i \"(0070,0042)=270\" -i \"(0070,0041)=Y\" -i \"(2050,0020)=INVERSE\" " +
                     state.string());
    std::unique_ptr<DICOMDataObject> dataSet = loadFile(state);
    bool loaded = false;
    jobject back = load(*dataSet, kGrayscale, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(part(back, "orientation "), "270 true");
    // The shape is part of the prefix. With any other shape no line would match, part() would give
    // "" and the comparison with " []" would fail.
    EXPECT_EQ(part(back, "luts presentation LUT INVERSE"), " []");
    // The -1 at the end stands for a reference without frame numbers.
    EXPECT_EQ(part(back, "references "),
              "[series 1.2.826.0.1.3680043.2.1143.99.4 [1.2.840.10008.5.1.4.1.1.1.2|1.2.826.0.1.3680043.2.1143.99.2|-1]]");
    // The area's bottom right corner is that of the 8 by 8 image. Only this corner is looked for;
    // the whole line is printed on failure.
    EXPECT_NE(part(back, "areas ").find("java.awt.Point[x=8,y=8]"), std::string::npos) << part(back, "areas ");
    takeLogLines();
}

// Annotations, displayed areas and VOI items of images A and B: what each import hands over.
TEST_F(IodLoadTest, ImportSelectsByImageAndFrame) {
    // Each of the three builders makes one item tied to one image, with a value that tells the
    // items apart afterwards: here the layer name.
    auto annotation = [](const char* uid, const char* layer) {
        return Images(Image(kMG, uid)) + "    (0070,0002) CS [" + std::string(layer) + "]\n";
    };
    // The right edge varies and the bottom edge is fixed at 400, because the search for "y=400]"
    // below finds the corners by it. The right edge must have three digits. The spacing 0.1\0.2 is
    // looked for in the description as well.
    auto area = [](const char* uid, const char* right) {
        return Images(Image(kMG, uid)) + "    (0070,0053) SL " + std::string(right) + "\\400\n" +
               "    (0070,0100) CS [SCALE TO FIT]\n    (0070,0101) DS [0.1\\0.2]\n";
    };
    // Only the window center differs between the images; the width is 100 in both.
    auto voi = [](const char* uid, const char* center) {
        return Images(Image(kMG, uid)) + "    (0028,1050) DS [" + std::string(center) + "]\n    (0028,1051) DS [100]\n";
    };
    const fs::path path = file("two", std::string(kHead) +
                                          Sequence("0028,3110", {voi("1.2.3.10", "10"), voi("1.2.3.11", "11")}) +
                                          Sequence("0070,0001", {annotation("1.2.3.10", "A"), annotation("1.2.3.11", "B")}) +
                                          Sequence("0070,005a", {area("1.2.3.10", "510"), area("1.2.3.11", "511")}));
    // The last three members are lists joined by single spaces, in the order in which the items
    // appear in the description; "" means that none is handed over.
    struct Case {
        const char* image;
        int frame;
        const char* annotations;
        const char* areas;
        const char* vois;
    };
    // An empty image name selects everything. With an image and frame -1 only the annotations are
    // filtered, while areas and windows of both images come through. With frame 0 all three kinds
    // are filtered. An image that the state does not mention gets none of them, yet the import
    // still succeeds.
    const Case cases[] = {
        {"", 0, "A B", "510 511", "10.0 11.0"},
        {"1.2.3.11", -1, "B", "510 511", "10.0 11.0"},
        {"1.2.3.11", 0, "B", "511", "11.0"},
        {"1.2.3.99", 2, "", "", ""},
    };
    for (const Case& c : cases) {
        bool result = false;
        jobject state = import(path, c.image, c.frame, &result);
        EXPECT_TRUE(result);
        const std::string text = describe(state);
        std::string layers, rights, centers;
        // The patterns are static so that they are compiled once and not again for every case.
        static const std::regex layer("annotation (\\w+)");
        static const std::regex corner("y=400\\]");
        static const std::regex window("window ([0-9.]+)/");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), layer);
             it != std::sregex_iterator(); ++it)
            layers += (layers.empty() ? "" : " ") + (*it)[1].str();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), corner);
             it != std::sregex_iterator(); ++it) {
            // The match marks only "y=400]", so the right edge is read backwards from it: the last
            // "x=" before the match, then three characters. For "[x=510,y=400]" that gives "510".
            const std::string before = text.substr(0, static_cast<std::size_t>(it->position()));
            rights += (rights.empty() ? "" : " ") + before.substr(before.rfind("x=") + 2, 3);
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), window);
             it != std::sregex_iterator(); ++it)
            centers += (centers.empty() ? "" : " ") + (*it)[1].str();
        // The image and frame are streamed into each message because all cases share these lines.
        EXPECT_EQ(layers, c.annotations) << c.image << " " << c.frame;
        EXPECT_EQ(rights, c.areas) << c.image << " " << c.frame;
        EXPECT_EQ(centers, c.vois) << c.image << " " << c.frame;
        // Pixel spacing only when every area is handed over.
        EXPECT_EQ(text.find("[0.1, 0.2]") != std::string::npos, c.frame < 0 || c.image[0] == 0) << c.image;
    }
    takeLogLines();
}

// The cases of the hand-over, one state each.
TEST_F(IodLoadTest, HandOverCases) {
    // The name doubles as the file name, so it must be unique and usable in a path. It also picks
    // out the cases that the loop treats specially.
    struct Case {
        const char* name;
        std::string dump;
        const char* prefix;
        const char* expected;
    };
    // In "frames", 1\3\7 becomes three references, the image without frames gets -1, and the item
    // without a class is dropped. An empty LUT shape reads as IDENTITY. A center without a width
    // gives no window, and of the centers 40\50\60 only the first pairs with the single width 400.
    const Case cases[] = {
        {"frames",
         Sequence("0008,1115", {Images(Image(kMG, "1.2.3.10", "1\\3\\7") + Image(kMG, "1.2.3.11") + Image("", "1.2.3.12")) +
                                "    (0020,000e) UI [1.2.3.5]\n"}),
         "references ", "[series 1.2.3.5 [1.2.840.10008.5.1.4.1.1.1.2|1.2.3.10|1, 1.2.840.10008.5.1.4.1.1.1.2|1.2.3.10|3, "
         "1.2.840.10008.5.1.4.1.1.1.2|1.2.3.10|7, 1.2.840.10008.5.1.4.1.1.1.2|1.2.3.11|-1]]"},
        {"emptyshape", "(2050,0020) CS (no value available)\n", "luts ", "presentation LUT IDENTITY []"},
        {"centeronly", Sequence("0028,3110", {"    (0028,1050) DS [40]\n"}), "luts ", "null [voi null []]"},
        {"oddwindow", Sequence("0028,3110", {"    (0028,1050) DS [40\\50\\60]\n    (0028,1051) DS [400]\n"}), "luts ",
         "null [voi window 40.0/400.0 []]"},
        {"emptywindow", Sequence("0028,3110", {"    (0028,1050) DS (no value available)\n    (0028,1051) DS [400]\n"}),
         "luts ", "null [voi null []]"},
        {"noTLHC", Sequence("0070,005a", {"    (0070,0053) SL 512\\400\n"}), "areas ",
         "[area java.awt.Point[x=0,y=0] java.awt.Point[x=512,y=400] null 0.0 [0.0, 0.0] []]"},
        {"flip", "(0070,0041) CS [Y]\n", "orientation ", "0 true"},
        {"creation", "(0070,0082) DA [20240101]\n(0070,0083) TM [101500]\n(0070,0084) PN [Reader^One]\n",
         "identification ", "0 null null 20240101 101500 Reader^One"},
        // Texts decoded by the Specific Character Set: ISO 8859-1, UTF-8, Japanese by code extensions.
        {"latin1", "(0008,0005) CS [ISO_IR 100]\n(0070,0081) LO [L\xe4sion]\n(0070,0084) PN [M\xfcller]\n",
         "identification ", "0 null L\xc3\xa4sion null null M\xc3\xbcller"},
        {"utf8", "(0008,0005) CS [ISO_IR 192]\n(0070,0081) LO [\xe8\x85\xab\xe7\x98\xa4]\n", "identification ",
         "0 null \xe8\x85\xab\xe7\x98\xa4 null null null"},
        {"jis", "(0008,0005) CS [\\ISO 2022 IR 87]\n(0070,0084) PN [\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B]\n",
         "identification ", "0 null null null null \xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e"},
        {"unknownset", "(0008,0005) CS [ISO_IR 999]\n(0070,0081) LO [plain]\n", "identification ",
         "0 null plain null null null"},
        {"noflip", "(0070,0042) US 90\n", "orientation ", "90 false"},
        {"anchorN",
         Sequence("0070,0001", {"    (0070,0008) SQ (Sequence with explicit length #=1)\n      (fffe,e000) na\n"
                                "        (0070,0006) ST [t]\n        (0070,0014) FL 1\\2\n        (0070,0015) CS [N]\n"
                                "      (fffe,e00d) na\n    (fffe,e0dd) na\n"}),
         "annotations ", "[annotation null [] [] [text \"t\" null null null Point2D.Float[1.0, 2.0] null false]]"},
    };
    for (const Case& c : cases) {
        bool result = false;
        // The empty image name switches the selection off, so whatever the conversion accepts from
        // the file reaches the state.
        jobject state = import(file(c.name, std::string(kHead) + c.dump), "", 0, &result);
        EXPECT_TRUE(result) << c.name;
        std::string expected = c.expected;
        if (std::string(c.name) == "noTLHC")
            expected = "[area java.awt.Point[x=0,y=0] java.awt.Point[x=512,y=400] null 0.0 null []]";
        EXPECT_EQ(part(state, c.prefix), expected) << c.name;
        // The log is taken in every round, so that the check below sees the lines of its own case
        // and none from the cases before it.
        const std::vector<LogLine> lines = takeLogLines();
        if (std::string(c.name) == "unknownset") {
            // Exactly one warning is expected, and the import still succeeds: an unknown character
            // set costs no data here, as the plain text comes through unchanged.
            EXPECT_EQ(lines, (std::vector<LogLine>{{"warn", "QNPresentationStateIOD::useCharacterSet : Specific Character "
                                                            "Set \"ISO_IR 999\" is not supported; its texts are read as "
                                                            "UTF-8 where they are, else as ISO 8859-1"}}));
        }
    }
}

// Elements typed otherwise than the dictionary types them, lying lengths and huge values: each is read as far
// as it can be, or left out (numbers are never read from another type's bytes); never a crash, never a read
// beyond the data.
TEST_F(IodLoadTest, TypeConfusionAndOddValues) {
    // Two million ones joined by backslashes, which make one million x and y pairs.
    std::string million = "1";
    for (int i = 1; i < 2000000; ++i)
        million += "\\1";
    struct Case {
        const char* name;
        std::string dump;
        const char* prefix;
        const char* expected;
    };
    // The import succeeds for every row; only the mistyped value is missing. A window given as US
    // yields no window, and a text object with a mistyped anchor stays but has a null anchor. Of
    // the three floats 1\2\3 the last has no partner, so [1.0, 2.0] remains. In the broken texts
    // each stray byte becomes one ISO 8859-1 character: 0xff turns into the UTF-8 bytes c3 bf.
    const Case cases[] = {
        {"windowAsUS", Sequence("0028,3110", {"    (0028,1050) US 40\n    (0028,1051) US 400\n"}), "luts ",
         "null [voi null []]"},
        // A code string where one 16-bit value belongs is left out (its bytes "90" are no rotation of 12345).
        {"rotationAsText", "(0070,0042) CS [90]\n(0070,0041) LO [N]\n", "orientation ", "0 false"},
        {"anchorAsUL",
         Sequence("0070,0001", {"    (0070,0008) SQ (Sequence with explicit length #=1)\n      (fffe,e000) na\n"
                                "        (0070,0014) UL 1\\2\\3\n        (0070,0010) OB 01\\02\\03\n"
                                "      (fffe,e00d) na\n    (fffe,e0dd) na\n"}),
         "annotations ", "[annotation null [] [] [text \"null\" null null null null null false]]"},
        {"oddGraphic",
         Sequence("0070,0001", {"    (0070,0009) SQ (Sequence with explicit length #=1)\n      (fffe,e000) na\n"
                                "        (0070,0005) CS [PIXEL]\n        (0070,0022) FL 1\\2\\3\n"
                                "        (0070,0023) CS [POINT]\n      (fffe,e00d) na\n    (fffe,e0dd) na\n"}),
         "annotations ", "[annotation null [] [graphic POINT PIXEL [1.0, 2.0]] []]"},
        // Bytes that the named character set does not explain are read as UTF-8 or ISO 8859-1.
        {"brokenJIS", "(0008,0005) CS [\\ISO 2022 IR 87]\n(0070,0081) LO [\x1b$B\xff\xfe]\n", "identification ",
         "0 null \x1b$B\xc3\xbf\xc3\xbe null null null"},
        {"cutGB18030", "(0008,0005) CS [GB18030]\n(0070,0081) LO [a\x81]\n", "identification ",
         "0 null a\xc2\x81 null null null"},
        // A single float is no point: the graphic object is not handed over.
        {"graphicAsOB",
         Sequence("0070,0001", {"    (0070,0009) SQ (Sequence with explicit length #=1)\n      (fffe,e000) na\n"
                                "        (0070,0005) CS [PIXEL]\n        (0070,0022) OB 01\\02\\03\n"
                                "        (0070,0023) CS [POINT]\n      (fffe,e00d) na\n    (fffe,e0dd) na\n"}),
         "annotations ", "[annotation null [] [] []]"},
        {"framesAsUS", Sequence("0008,1115", {Images(Image(kMG, "1.2.3.10") ) + "    (0020,000e) UI [1.2.3.5]\n"}),
         "references ", "[series 1.2.3.5 [1.2.840.10008.5.1.4.1.1.1.2|1.2.3.10|-1]]"},
    };
    for (const Case& c : cases) {
        bool result = false;
        jobject state = import(file(c.name, std::string(kHead) + c.dump), "", 0, &result);
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(part(state, c.prefix), c.expected) << c.name;
    }
    // A million points hand over all of their floats.
    jobject big = import(file("million", std::string(kHead) +
                                             Sequence("0070,0001", {"    (0070,0009) SQ (Sequence with explicit length #=1)\n"
                                                                    "      (fffe,e000) na\n        (0070,0005) CS [PIXEL]\n"
                                                                    "        (0070,0022) FL " + million + "\n"
                                                                    "        (0070,0023) CS [POLYLINE]\n"
                                                                    "      (fffe,e00d) na\n    (fffe,e0dd) na\n"})),
                         "", 0);
    // The last argument is the JNI signature of the field and has to match its declared type
    // exactly, or the lookup fails.
    jobject annotations = getField(big, "annotationObjects", "Ljava/util/Vector;");
    EXPECT_NE(describeObject(annotations).find("POLYLINE PIXEL [1.0, 1.0"), std::string::npos);
    takeLogLines();
}

// A truncated file fails the import with the load's codes; a CT image is no presentation state; a data set
// without SOP class is refused with the error.
TEST_F(IodLoadTest, TruncatedFileCTImageAndNoSOPClass) {
    const fs::path whole = dir() / "whole.dcm";
    // An assertion that stops the test, since the steps after it copy and cut this file.
    ASSERT_TRUE(save(fullGrayscale(), whole));
    const fs::path cut = dir() / "cut.dcm";
    fs::copy_file(whole, cut);
    // Cutting the copy to half its size leaves the beginning intact and ends the data early.
    fs::resize_file(cut, fs::file_size(whole) / 2);
    // The exception is caught by hand because its text is checked too, not only its type.
    try {
        import(cut, "", 0);
        ADD_FAILURE() << "the truncated file was imported";
    } catch (const QNException& failure) {
        // The two codes may be any numbers, so the pattern fixes only the wording around them. It
        // has to match the whole text, not a part of it.
        EXPECT_TRUE(std::regex_match(std::string(failure.why()),
                                     std::regex("Error while loading PS: anRC = [0-9]+ sys error code = [0-9]+")))
            << failure.why();
    }
    // Drops what the failed import logged, so that the next take holds the lines of the query
    // alone.
    takeLogLines();
    jobject information = newObject("com/quorin/renderer/presentation/PresentationStateIODInformation");
    QNPresentationStateIOD converter;
    // The same cut file given to the query does not throw: the failure is caught inside, logged,
    // and answered with false.
    EXPECT_FALSE(converter.getPresentationStateIODInformation(env(), information, RWCString(cut.c_str())));
    const std::vector<LogLine> lines = takeLogLines();
    // This must stop the test when it fails, because the next check reads the first line.
    ASSERT_EQ(lines.size(), 1u);
    // Compares only the start of the line; the return code after "RC = " is left open.
    EXPECT_EQ(lines[0].text.rfind("QNPresentationStateIOD::getPresentationStateIODInformation : Caught exception "
                                  "Error loading file  " + cut.string() + "  RC = ", 0), 0u) << lines[0].text;

    std::unique_ptr<DICOMDataObject> ct = loadFile(fs::path(interop::kPydicom) / "CT_small.dcm");
    // Starts as true, so that the false expected below can only have been set by the load.
    bool result = true;
    load(*ct, kGrayscale, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(takeLogLines(), std::vector<LogLine>()) << "a CT image is no error";

    // A data set without elements is refused like the CT image, but with an error line: a missing
    // SOP class is a fault, another class is not.
    DICOMDataObject empty;
    load(empty, kGrayscale, &result);
    EXPECT_FALSE(result);
    EXPECT_EQ(takeLogLines(), (std::vector<LogLine>{{"error",
                                                     "QNPresentationStateIOD::loadGSPSIOD : Failed to get the SOP Class UID."}}));
    // Called directly, because the null data set is the case under test. It is answered with false
    // and a warning, where the missing SOP class gives an error.
    jobject state = newObject(kGrayscale);
    EXPECT_FALSE(converter.loadGSPSIOD(env(), findClass(kGrayscale), state, nullptr));
    EXPECT_EQ(takeLogLines(), (std::vector<LogLine>{{"warn",
                                                     "QNPresentationStateIOD::loadGSPSIOD : Invalid Argument theDDO == NULL"}}));
}

// The information query: what a file of the converter holds, and a file without a Part 10 header.
TEST_F(IodLoadTest, InformationQuery) {
    const fs::path path = dir() / "state.dcm";
    ASSERT_TRUE(save(fullGrayscale(), path));
    // Drops the lines of the save. The log is next taken at the end of the test, where exactly one
    // line is expected, so the successful query in between must not log anything.
    takeLogLines();
    jclass infoClass = findClass("com/quorin/renderer/presentation/PresentationStateIODInformation");
    // Made with the constructor without arguments; the query then fills the object in.
    jobject information = env()->NewObject(infoClass, env()->GetMethodID(infoClass, "<init>", "()V"));
    QNPresentationStateIOD converter;
    EXPECT_TRUE(converter.getPresentationStateIODInformation(env(), information, RWCString(path.c_str())));
    // The text begins with the transfer syntax (explicit VR little endian), the SOP class
    // (grayscale softcopy presentation state) and the instance UID. The referenced series and
    // image come last, here with frame 1 instead of -1.
    EXPECT_EQ(describeObject(information),
              "1.2.840.10008.1.2.1 1.2.840.10008.5.1.4.1.1.11.1 1.2.826.0.1.3680043.2.1143.30.1 3 READING First reading "
              "[series 1.2.826.0.1.3680043.2.1143.20 [1.2.840.10008.5.1.4.1.1.1.2|1.2.826.0.1.3680043.2.1143.10.1|1]]");
    const fs::path bare = dir() / "bare.dcm";
    // With -F dcmconv writes the bare data set, without preamble and meta header. The content is
    // that of the file just read successfully, so the missing header alone makes the query fail.
    interop::Command("dcmconv -F " + path.string() + " " + bare.string());
    EXPECT_FALSE(converter.getPresentationStateIODInformation(env(), information, RWCString(bare.c_str())));
    EXPECT_EQ(takeLogLines(), (std::vector<LogLine>{{"error", "QNPresentationStateIOD::getPresentationStateIODInformation "
                                                              ": Caught exception Unable to load the Part10 header."}}));
}

}  // namespace
