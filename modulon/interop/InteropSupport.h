#pragma once

// Helpers of the container tests against independent DICOM tools: files loaded and written through the
// toolkit, dcmtk's dcmdump reduced to what an encoding does not change, dump2dcm fixtures made into files
// of three encodings, and item data sets collected from any depth.

#include <gtest/gtest.h>

#include "modulon/tests/ContainerTestSupport.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMFileType.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/io/MemoryInputStream.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/foundation/TCResult.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace interop {

namespace fs = std::filesystem;

inline const char* const kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// Loads the shipped data dictionary once; a folder of the running test's own.
class InteropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool loaded = false;
        if (!loaded) {
            ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
        }
        loaded = true;
    }

    static fs::path Dir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = fs::path(QN_BINARY_DIR) / "interop-containers" /
                       (std::string(info->test_suite_name()) + "." + info->name());
        fs::create_directories(dir);
        return dir;
    }
};

// Standard output of a command, whose exit status must be 0.
inline std::string Command(const std::string& command) {
    containers::CommandResult result = containers::RunCommand(command + " 2>/dev/null");
    EXPECT_EQ(0, result.status) << command;
    return result.output;
}

inline std::unique_ptr<DICOMDataObject> Load(const fs::path& file) {
    auto dataSet = std::make_unique<DICOMDataObject>();
    TCResultCode result;
    int systemError = 0;
    EXPECT_EQ(1, dataSet->LoadFromFile(RWCString(file.c_str()), result, systemError)) << file;
    return dataSet;
}

inline void Save(DICOMDataObject& dataSet, const fs::path& file, DICOMFileType type) {
    TCResultCode result;
    int systemError = 0;
    ASSERT_EQ(1, dataSet.SaveToFile(file.c_str(), type, result, systemError, 0, nullptr)) << file;
}

// The file meta information of a Part 10 file as a data set: the group 0002 elements as the file holds
// them (explicit VR little endian after the preamble; the group length is not kept by a data set).
inline std::unique_ptr<DICOMDataObject> LoadMetaGroup(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto meta = std::make_unique<DICOMDataObject>();
    EXPECT_GT(bytes.size(), 132u) << file;
    if (bytes.size() <= 132)
        return meta;
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString("1.2.840.10008.1.2.1"));
    MemoryInputStream stream(bytes.data() + 132, static_cast<unsigned>(bytes.size() - 132));
    std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(stream));
    reader->SetDataDictionary(meta->GetDataDictionary());
    while (VR* element = reader->NextVR()) {
        if (element->GetGroup() != 0x0002) {
            delete element;
            break;
        }
        meta->PushReading(element);
    }
    return meta;
}

// dcmdump's data set of a file, reduced to what the encoding does not change: one line per element with its
// depth, tag, value representation and value (sequences and items with their counts; delimiters, lengths
// and the meta information left out). With `tags`, only the top-level elements of those tags and what
// they hold.
inline std::vector<std::string> Dump(const fs::path& file, const std::vector<std::string>& tags = {}) {
    std::istringstream text(Command("dcmdump +L -q " + file.string()));
    static const std::regex element(R"(^( *)\(([0-9a-f]{4},[0-9a-f]{4})\) (\w\w) (.*?) +# +\S+, *\S+ \S+$)");
    static const std::regex count(R"(#=(\d+))");
    std::vector<std::string> out;
    bool dataSet = false;
    bool keep = tags.empty();
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("# Dicom-Data-Set", 0) == 0)
            dataSet = true;
        if (!dataSet)
            continue;
        if (line.size() > 4096) {
            // A long value (pixel data): kept whole, without the regular expression, which would recurse
            // once per character.
            const size_t open = line.find('(');
            if (open == std::string::npos || open % 2 != 0)
                continue;
            const std::string tag = line.substr(open + 1, 9);
            if (open == 0 && !tags.empty())
                keep = std::find(tags.begin(), tags.end(), tag) != tags.end();
            if (keep)
                out.push_back(std::to_string(open / 2) + " " + line.substr(open));
            continue;
        }
        std::smatch m;
        if (!std::regex_match(line, m, element))
            continue;
        const size_t depth = m[1].length() / 2;
        const std::string tag = m[2];
        if (depth == 0 && !tags.empty())
            keep = std::find(tags.begin(), tags.end(), tag) != tags.end();
        if (!keep || tag == "fffe,e00d" || tag == "fffe,e0dd")
            continue;
        std::string value = m[4];
        std::smatch n;
        if ((m[3] == "SQ" || tag == "fffe,e000") && std::regex_search(value, n, count))
            value = "#=" + n[1].str();
        out.push_back(std::to_string(depth) + " " + tag + " " + m[3].str() + " " + value);
    }
    return out;
}

// A dump2dcm fixture of the repository made into a file, and dcmconv's big-endian and implicit-VR copies.
struct Encoding {
    fs::path file;
    DICOMFileType type;
};

inline std::vector<Encoding> FixtureEncodings(const fs::path& dir, const std::string& fixture) {
    const fs::path dump = dir / fixture;
    fs::copy_file(fs::path(QN_SOURCE_DIR) / "modulon/interop/fixtures" / fixture, dump,
                  fs::copy_options::overwrite_existing);
    const fs::path little = dir / "explicit-little.dcm";
    Command("dump2dcm " + dump.string() + " " + little.string());
    const fs::path big = dir / "explicit-big.dcm";
    Command("dcmconv +tb " + little.string() + " " + big.string());
    const fs::path implicit = dir / "implicit.dcm";
    Command("dcmconv +ti " + little.string() + " " + implicit.string());
    return {{little, DICOMFileExplicitLittleEndian},
            {big, DICOMFileExplicitBigEndian},
            {implicit, DICOMFileImplicitLittleEndian}};
}

// Writes the target as a file of the encoding beside its source and compares dcmdump's values of the two;
// for explicit VR also with the dump of the fixture as dump2dcm made it (implicit VR names the value
// representations its own way). The dump of the file written.
inline std::vector<std::string> ExpectDumpsAlike(DICOMDataObject& target, const Encoding& encoding,
                                                 const std::vector<std::string>& original) {
    const fs::path written = encoding.file.parent_path() / ("ours-" + encoding.file.filename().string());
    Save(target, written, encoding.type);
    const std::vector<std::string> dumped = Dump(written);
    EXPECT_EQ(Dump(encoding.file), dumped);
    if (encoding.type != DICOMFileImplicitLittleEndian) {
        EXPECT_EQ(original, dumped) << "the values of every encoding are the fixture's";
    }
    return dumped;
}

inline void CopyElement(const DICOMDataObject& source, DICOMDataObject& target, unsigned short group,
                        unsigned short element);

// Every encoding of a dump2dcm fixture read and written by `through(source, target)` (the SOP class and
// instance UIDs are copied for it): the target equals its source element by element, and its file the
// source's in dcmdump. The dumps of the files written, one per encoding.
template <class Through>
std::vector<std::vector<std::string>> ExpectEveryEncodingAlike(const fs::path& dir, const std::string& fixture,
                                                               size_t least, Through through) {
    const std::vector<Encoding> encodings = FixtureEncodings(dir, fixture);
    const std::vector<std::string> original = Dump(encodings[0].file);
    EXPECT_GT(original.size(), least);
    std::vector<std::vector<std::string>> dumps;
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(encoding.file.filename().string());
        std::unique_ptr<DICOMDataObject> source = Load(encoding.file);
        DICOMDataObject target(source->GetEndian());
        CopyElement(*source, target, 0x0008, 0x0016);
        CopyElement(*source, target, 0x0008, 0x0018);
        through(*source, target);
        EXPECT_EQ("", containers::Difference(*source, target, true));
        dumps.push_back(ExpectDumpsAlike(target, encoding, original));
    }
    return dumps;
}

// Reads the sequence (group, element) of the source into a sequence class S and writes it into the target.
template <class S>
void ThroughSequence(const DICOMDataObject& source, DICOMDataObject& target, unsigned short group,
                     unsigned short element) {
    S sequence;
    sequence.readFrom(source, group, element);
    sequence.writeTo(target, MVRFactory<VR>(target), group, element);
}

template <class M> void ThroughModule(const DICOMDataObject& source, DICOMDataObject& target) {
    std::unique_ptr<M> module(M::create(source));
    module->save(target);
}

// dicom3tools' dciodvfy's errors and warnings about a file.
inline std::set<std::string> IodFindings(const fs::path& file) {
    std::set<std::string> out;
    std::istringstream lines(containers::RunCommand("dciodvfy " + file.string() + " 2>&1").output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Error", 0) == 0 || line.rfind("Warning", 0) == 0)
            out.insert(line);
    return out;
}

// dciodvfy finds nothing in the file written that it does not find in one of the original files.
inline void ExpectNoNewIodFindings(const fs::path& written, const std::vector<fs::path>& originals) {
    std::set<std::string> before;
    for (const fs::path& original : originals)
        before.merge(IodFindings(original));
    for (const std::string& finding : IodFindings(written))
        EXPECT_EQ(1u, before.count(finding)) << written.filename() << ": " << finding;
}

// Writes a presentation state as `written` (explicit VR little endian) and checks that dcmtk's dcmpschk passes
// it and that dciodvfy finds nothing in it that it does not find in the original files. The file carries a
// Source AE Title of all 16 characters: the toolkit pads a title to 16 characters with blanks (all blanks when
// it is given none), and dcmpschk, which recounts the meta group with the title's blanks left out, would
// report the group length as wrong.
inline void ExpectValidPresentationState(DICOMDataObject& state, const fs::path& written,
                                         const std::vector<fs::path>& originals) {
    TCResultCode result;
    int systemError = 0;
    ASSERT_EQ(1, state.SaveToFile(written.c_str(), DICOMFileExplicitLittleEndian, RWCString("QUORINVIEWERNODE"), result,
                                  systemError, 0, nullptr));
    const containers::CommandResult check = containers::RunCommand("dcmpschk " + written.string() + " 2>&1");
    EXPECT_EQ(0, check.status) << check.output;
    EXPECT_NE(std::string::npos, check.output.find("Test passed")) << check.output;
    ExpectNoNewIodFindings(written, originals);
}

inline void ExpectValidPresentationState(DICOMDataObject& state, const fs::path& written, const fs::path& original) {
    ExpectValidPresentationState(state, written, std::vector<fs::path>{original});
}

inline void CopyElement(const DICOMDataObject& source, DICOMDataObject& target, unsigned short group,
                        unsigned short element) {
    if (const VR* found = source.GetVR(group, element))
        target.ReplaceVR(new VR(*found));
}

// Every item data set of the sequences of the tag, at any depth.
inline void CollectItems(const DICOMObject& dataSet, unsigned short group, unsigned short element,
                         std::vector<const DICOMDataObject*>& out) {
    for (const VR* found : containers::Elements(dataSet)) {
        const SequenceVR* sequence = found->GetAsSequenceVR();
        if (!sequence || !sequence->GetSequenceArray())
            continue;
        for (const DICOMDataObject* item : *sequence->GetSequenceArray()) {
            if (found->GetGroup() == group && found->GetElement() == element)
                out.push_back(item);
            CollectItems(*item, group, element, out);
        }
    }
}

}  // namespace interop
