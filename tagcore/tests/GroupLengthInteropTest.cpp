// The group lengths the object iterator produces, checked against dcmtk's for the same data set.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/tests/ObjectTestSupport.h"
#include "tests/support/ShellCommand.h"

namespace {

// The value holds raw bytes and may contain zeros, which is why the table below gives explicit
// lengths for binary values.
struct Element {
    unsigned short group, element;
    const char* vr;
    std::string value;
};

std::string Hex(const std::string& bytes) {
    std::string text;
    char two[3];
    // The unsigned type matters: a negative char would be widened and print as ffffff80, of which
    // the buffer keeps only "ff".
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        text += two;
    }
    return text;
}

// "explicit 0008" -> length, as dcmconv writes them.
std::map<std::string, unsigned> ReferenceLengths(const std::vector<Element>& elements) {
    char input[] = "/tmp/qn-group-lengths-XXXXXX";
    int fd = mkstemp(input);
    EXPECT_GE(fd, 0);
    std::string lines;
    for (const Element& e : elements) {
        char head[32];
        // One line per element, for example "0008 0060 CS 4f54" for the value OT.
        std::snprintf(head, sizeof head, "%04x %04x %s ", e.group, e.element, e.vr);
        lines += head + Hex(e.value) + "\n";
    }
    EXPECT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fd);
    // The shell feeds the temporary file to the script as standard input, so the file may be
    // removed only after the run.
    std::string command = std::string("/usr/bin/python3 " QN_SOURCE_DIR "/tests/interop/group_lengths.py < ") + input;
    std::map<std::string, unsigned> lengths;
    const test_support::CommandResult run = test_support::RunCommand(command);
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
        std::istringstream in(line);
        // The group is kept as text, so its leading zeros survive and the key equals the one
        // IteratorLengths builds with %04x.
        std::string encoding, group;
        unsigned length = 0;
        in >> encoding >> group >> length;
        lengths[encoding + " " + group] = length;
    }
    EXPECT_EQ(run.status, 0);
    std::remove(input);
    return lengths;
}

// Walks the object in the given encoding and collects the group length elements met on the way,
// under keys such as "explicit 0008".
std::map<std::string, unsigned> IteratorLengths(DICOMObject& object, GroupLengthEncodingType encoding,
                                                const char* name) {
    std::map<std::string, unsigned> lengths;
    DICOMObjectIterator iterator(object, encoding);
    for (VR* e = iterator.First(); e; e = iterator.Next()) {
        // Element 0 of a group carries its length. Group 2 is the file header, outside the data
        // set being compared.
        if (e->GetElement() != 0 || e->GetGroup() <= 2)
            continue;
        unsigned length = 0;
        // Copied bytewise because the data pointer need not be aligned; the value is taken in host
        // byte order.
        std::memcpy(&length, e->GetData(), 4);
        char key[32];
        std::snprintf(key, sizeof key, "%s %04x", name, e->GetGroup());
        lengths[key] = length;
    }
    return lengths;
}

TEST(GroupLengthInteropTest, LengthsMatchDcmtk) {
    LoadShippedDictionaries();
    // Group 0029 shows why both encodings are compared. Explicit headers take 12 bytes for OB and
    // UT and 8 for LO, giving 16 + 16 + 22 = 54; implicit headers all take 8, giving 16 + 12 + 18
    // = 46.
    const std::vector<Element> elements = {
        {0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7"},
        {0x0008, 0x0018, "UI", "1.2.3.4"},
        {0x0008, 0x0060, "CS", "OT"},
        {0x0010, 0x0010, "PN", "DOE^JON"},
        {0x0010, 0x1010, "AS", "045Y"},
        {0x0018, 0x1030, "LO", "A PROTOCOL NAME"},
        {0x0020, 0x4000, "LT", "A COMMENT OF SOME LENGTH"},
        {0x0028, 0x0010, "US", std::string("\x00\x02", 2)},
        {0x0028, 0x0011, "US", std::string("\x00\x02", 2)},
        {0x0028, 0x1201, "OW", std::string("\x01\x02\x03\x04\x05\x06", 6)},
        {0x0029, 0x0010, "LO", "ACME 1.0"},
        {0x0029, 0x1001, "OB", std::string("\x01\x02\x03", 3)},
        {0x0029, 0x1002, "UT", "SOME TEXT"},
        {0x7FE0, 0x0010, "OB", std::string("\x10\x20\x30\x40", 4)},
    };
    DICOMDataObject object;
    for (const Element& e : elements) {
        VR* made = new VR(e.group, e.element);
        made->SetData(reinterpret_cast<const unsigned char*>(e.value.data()), static_cast<unsigned>(e.value.size()),
                      std::strcmp(e.vr, "UI") == 0 || e.vr[0] == 'O' ? '\0' : ' ');
        made->SetTypeCode(Code(e.vr));
        ASSERT_EQ(object.Push(made), 1);
    }
    std::map<std::string, unsigned> ours = IteratorLengths(object, ExplicitAllGroups, "explicit");
    std::map<std::string, unsigned> implicit = IteratorLengths(object, ImplicitAllGroups, "implicit");
    // The keys start with the encoding, so merging loses no entry.
    ours.insert(implicit.begin(), implicit.end());
    std::map<std::string, unsigned> reference = ReferenceLengths(elements);
    // Two empty maps would compare equal; the count rules that out.
    EXPECT_EQ(reference.size(), 14u); // seven groups in two encodings
    EXPECT_EQ(ours, reference);
}

} // namespace
