// Dumps of python3-pydicom's files loaded from disk: the elements our dump lists, in order and with their
// types and lengths, are the ones dcmtk's dcmdump lists.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/foundation/DICOMObjectDumper.h"
#include "tests/interop/dumper/InteropSupport.h"

namespace {

// Fills the process-wide default dictionaries. Both tests call it first, so either can be run
// alone.
void LoadDictionaries() {
    ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
    ASSERT_TRUE(MUIDDictionary::itsDefaultUIDDictionary.Load(RWCString(QN_SOURCE_DIR "/data/uiddict.txt")));
}

// An element as both parsers reduce it. The fields stay text and are compared as such, so the two
// sides must agree in letter case and number format too.
struct Listed {
    std::string tag, vr, length;
    bool operator==(const Listed& o) const { return tag == o.tag && vr == o.vr && length == o.length; }
};

std::ostream& operator<<(std::ostream& out, const Listed& l) { return out << l.tag << " " << l.vr << " " << l.length; }

// Data set elements (no meta group, no group lengths, no item or delimiter lines, no trailing padding);
// lengths only where both tools give the value's length (not for sequences and pixel data).
bool Keep(const std::string& group, const std::string& element) {
    // The groups are compared in lower case, so a dump with upper-case hex digits would slip its
    // item lines past this filter.
    return group != "0002" && group != "fffe" && group != "fffc" && element != "0000";
}

// True also means that at + 4 doesn't pass the end of the text; the parsers rely on this for the
// positions they look at next.
bool IsHex4(const std::string& text, size_t at) {
    if (at + 4 > text.size())
        return false;
    for (size_t i = at; i < at + 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

void Add(std::vector<Listed>& out, const std::string& group, const std::string& element, const std::string& vr,
         std::string length) {
    if (!Keep(group, element))
        return;
    // Both parsers come through here, so the dash replaces the length on both sides and such
    // elements still have to match in tag, type and order.
    if (vr == "SQ" || group == "7fe0")
        length = "-";
    out.push_back({group + "," + element, vr, length});
}

// Lines "<indent>(gggg, eeee) <length>/<VR> ..." of our dump.
std::vector<Listed> Ours(const std::string& text) {
    std::vector<Listed> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find("(");
        // The order of these conditions matters: compare throws if its start lies past the end of
        // the line, and each IsHex4 proves that the next start doesn't.
        if (at == std::string::npos || !IsHex4(line, at + 1) || line.compare(at + 5, 2, ", ") != 0 ||
            !IsHex4(line, at + 7) || line.compare(at + 11, 2, ") ") != 0)
            continue;
        size_t slash = line.find('/', at + 13);
        if (slash == std::string::npos || slash + 3 > line.size())
            continue;
        // For "(0008, 0018) 26/UI" at is 0 and the slash is at 15: the group starts at 1, the
        // element at 7, the length is the two characters from 13 and the type the two after the
        // slash.
        Add(out, line.substr(at + 1, 4), line.substr(at + 7, 4), line.substr(slash + 1, 2),
            line.substr(at + 13, slash - at - 13));
    }
    return out;
}

// Lines "<indent>(gggg,eeee) VR ... # <length>, ..." of dcmdump.
std::vector<Listed> Theirs(const std::string& text) {
    std::vector<Listed> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Elements inside sequence items are indented, so leading blanks are skipped; a line whose
        // first other character isn't a bracket is no element.
        size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line[at] != '(' || !IsHex4(line, at + 1) || line[at + 5] != ',' ||
            !IsHex4(line, at + 6) || line.compare(at + 10, 2, ") ") != 0)
            continue;
        // Searched from the end because a value may itself contain "# ", while the length stands
        // in the remark that closes the line.
        size_t hash = line.rfind("# ");
        size_t comma = hash == std::string::npos ? std::string::npos : line.find(',', hash);
        if (comma == std::string::npos)
            continue;
        std::string length = line.substr(hash + 2, comma - hash - 2);
        // The length is padded on the left: "#  26, 1" gives " 26", which becomes "26" to match
        // our dump's form.
        length.erase(0, length.find_first_not_of(' '));
        Add(out, line.substr(at + 1, 4), line.substr(at + 6, 4), line.substr(at + 12, 2), length);
    }
    return out;
}

TEST(DumpInterop, DumpsOfLoadedFilesListTheElementsDcmdumpLists) {
    LoadDictionaries();
    for (const char* name : {"CT_small.dcm", "MR_small_bigendian.dcm", "rtplan.dcm", "JPEG2000.dcm", "SC_rgb_rle_2frame.dcm"}) {
        SCOPED_TRACE(name);
        const std::string path = interop::PydicomFile(std::string("test_files/") + name);
        std::ostringstream text;
        LogStream log(text);
        // The dumper writes through the log into text, where the whole dump can be read back as a
        // string.
        DICOMObjectDumper dumper(log);
        dumper.Dump(RWCString(path.c_str()));
        const std::string dump = text.str();
        // rfind with start position 0 can match at the very beginning only, so this tests that the
        // dump opens with the load message.
        EXPECT_EQ(dump.rfind("DICOMObjectDumper: Loaded DICOM Object from file \"" + path + "\"\n", 0), 0u)
            << dump.substr(0, 200);
        const std::vector<Listed> ours = Ours(dump);
        const std::vector<Listed> theirs = Theirs(interop::Run("dcmdump -q +L +uc '" + path + "'"));
        // Two empty lists would be equal, for instance if a change of line format made both
        // parsers skip everything.
        EXPECT_GT(ours.size(), 10u);
        EXPECT_EQ(ours.size(), theirs.size());
        // Stops at the shorter list and reports just the first difference, since one missing
        // element shifts all that follow it.
        for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
            if (!(ours[i] == theirs[i])) {
                ADD_FAILURE() << "element " << i << ": ours " << ours[i] << ", dcmdump " << theirs[i];
                break;
            }
    }
}

TEST(DumpInterop, AFileThatCannotBeReadGivesTheErrorLineAndAnEmptyFrame) {
    LoadDictionaries();
    std::ostringstream text;
    LogStream log(text);
    DICOMObjectDumper dumper(log);
    const std::string missing = interop::TestDir() + "/missing.dcm";
    dumper.Dump(RWCString(missing.c_str()));
    // The whole text is compared: the start and end lines are still printed after the error, with
    // no element line between them.
    EXPECT_EQ(text.str(), "DICOMObjectDumper: Error loading file \"" + missing + "\"\n"
                          "--------- Start of DICOM Data Object ---------\n"
                          "--------- End of DICOM Data Object ---------\n");
}

} // namespace
