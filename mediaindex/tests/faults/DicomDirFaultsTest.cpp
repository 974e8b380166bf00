// What the DICOMDIR library refuses to write and how its reader names what is wrong, without a Java VM: file
// IDs that are no DICOM file IDs, a data dictionary that is not loaded and a folder that cannot take the
// file (nothing written, the cause in the exception or the result), and DICOMDIRs that are missing, cut
// short, no DICOMDIR at all or a damaged directory (the file and its fault in the result's message), beside
// the empty file sets that read as such.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "mediaindex/DicomDir.h"
#include "mediaindex/DicomDirData.h"
#include "mediaindex/DicomDirRequest.h"
#include "mediaindex/DicomDirResult.h"
#include "modulon/directory/DirectoryRecordSequenceItem.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellCommand.h"

namespace {

namespace fs = std::filesystem;

// Drives DicomDir from both sides through scratch folders: Write builds a four-record directory
// around one file ID and has it written, while Read asks for the files a folder's DICOMDIR refers
// to. Unfit records or an unfit dictionary surface as the exception text Write returns, whereas
// system errors and damaged files surface as codes and a message in the result. The tests compare
// those texts exactly and look for the file on disk. The data dictionary is global to the process,
// so a test that unloads or replaces it has to load the whole one again.
const char kDictionary[] = QN_SOURCE_DIR "/data/datadict.txt";
// The source from which the damaged files are cut and patched; with "-empty.dcm" appended it also
// names the sample with no records.
const std::string kSoundDicomdir =
    "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/DICOMDIR";

// Creating a folder that already exists is no error, so a name can be asked for again. Cases that
// test whether a DICOMDIR exists need names of their own, or a file left by another case would
// decide the outcome.
fs::path Folder(const std::string& name) {
    const fs::path folder = test_support::ProcessScratch("mediaindex-faults") / name;
    fs::create_directories(folder);
    return folder;
}

class DicomDirFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(kDictionary)));
    }

    // One patient, study and series with one image whose Referenced File ID is the text given.
    static void Records(DicomDirData& data, const std::string& fileID) {
        // The order matters: the image comes fourth and so has index 3, which GetRecord below and
        // the "record 3" in the expected refusal rely on.
        for (const char* type : {"PATIENT", "STUDY", "SERIES", "IMAGE"}) {
            auto* record = new DirectoryRecordSequenceItem;
            data.AddCommonAttributes(record, type);
            data.AddRecord(record);
        }
        DirectoryRecordSequenceItem* image = data.GetRecord(3);
        // The whole text goes in as one value with its backslashes, so "DICOM\\IMG1" arrives as a
        // single string and splitting it into components is left to the library.
        RWTValOrderedVector<RWCString> id;
        id.append(RWCString(fileID.c_str()));
        image->setReferencedFileIDElement(id);
        // These UIDs are the same in every call, which leaves the file ID as the only part of the
        // records that differs between cases.
        image->setReferencedSOPClassUIDInFileElement("1.2.840.10008.5.1.4.1.1.7");
        image->setReferencedSOPInstanceUIDInFileElement("1.2.826.0.1.3680043.66.7.1");
        image->setReferencedTransferSyntaxUIDInFileElement("1.2.840.10008.1.2.1");
    }

    // Writes the records into the folder: the exception's message, or "" when none was raised.
    static std::string Write(const fs::path& folder, const std::string& fileID, DicomDirResult& result) {
        DicomDirData data;
        Records(data, fileID);
        DicomDirRequest request;
        request.SetDDRLocation(folder.string());
        // An empty return says only that nothing was thrown, not that a file was written: a folder
        // that cannot take the file also gives "" here, with the cause in result. Callers have to
        // look at both.
        try {
            DicomDir().CreateDicomDir(&data, &request, &result);
            return "";
        } catch (const ExceptionBase& e) {
            return e.why();
        }
    }

    // Catches nothing, so an exception from the reader would fail the test; the faults are
    // expected in the returned result.
    static DicomDirResult Read(const std::string& location) {
        DicomDirRequest request;
        request.SetDDRLocation(location);
        DicomDirResult result;
        DicomDir().GetReferencedFiles(&request, &result, "");
        return result;
    }
};

TEST_F(DicomDirFaults, FileIDsAreDicomFileIDsOrNothingIsWritten) {
    // The accepted IDs sit on the limits: a component of exactly 8 characters, exactly 8
    // components, and single-character components made of a digit and an underscore.
    const char* const valid[] = {"DICOM\\IMG1", "ABCDEFGH", "IMG_0001", "A\\B\\C\\D\\E\\F\\G\\H", "0\\_"};
    const char* const invalid[] = {
        "DICOM\\study_one\\ct_slice_0001.dcm", // lower case, a dot, longer than 8
        "DICOM\\IMG.1",                        // a dot
        "DICOM\\IMAGE0001",                    // 9 characters
        "A\\B\\C\\D\\E\\F\\G\\H\\I",           // 9 components
        "",                                    // nothing
        "DICOM\\\\IMG1",                       // an empty component
        "DICOM\\IMG1\\",                       // an empty last component
        "DICOM/IMG1",                          // a slash
        "DICOM\\IMG 1",                        // a blank
        "DICOM\\\xC4RZTE",                     // beyond ASCII
    };
    // Counts on through both loops, giving valid-0 to valid-4 and then invalid-5 to invalid-14, so
    // each ID is written into a folder of its own.
    int n = 0;
    for (const char* id : valid) {
        const fs::path folder = Folder("valid-" + std::to_string(n++));
        DicomDirResult result;
        EXPECT_EQ("", Write(folder, id, result)) << id;
        EXPECT_EQ(0, result.GetResultCode()) << id;
        EXPECT_TRUE(fs::exists(folder / "DICOMDIR")) << id;
    }
    for (const char* id : invalid) {
        const fs::path folder = Folder("invalid-" + std::to_string(n++));
        DicomDirResult result;
        // The refused ID is quoted unchanged, including a blank, a doubled backslash or a byte
        // beyond ASCII, and the empty ID shows as two adjacent quotes.
        EXPECT_EQ(
            std::string("DicomDir::FillDirectoryRecordSequence The Referenced File ID \"") + id +
                "\" of record 3 is not a DICOM file ID: up to 8 components of 1 to 8 characters A-Z, 0-9 and "
                "_, separated by backslashes",
            Write(folder, id, result));
        // The refusal must come before the file is created; even an empty DICOMDIR left behind
        // would fail this.
        EXPECT_FALSE(fs::exists(folder / "DICOMDIR")) << id;
    }
}

TEST_F(DicomDirFaults, WithoutTheDataDictionaryNothingIsWritten) {
    // Empties the dictionary that the other tests use as well, so the time without it is kept to
    // the single Write below.
    MDataDictionary::itsDefaultDataDictionary.Unload();
    const fs::path folder = Folder("no-dictionary");
    DicomDirResult result;
    const std::string refused = Write(folder, "DICOM\\IMG1", result);
    // Loaded again before anything is compared: a failed comparison then cannot leave later tests
    // without a dictionary.
    ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(kDictionary)));
    EXPECT_EQ(
        "DicomDir::CreateDicomDir No data dictionary is loaded: the elements of a DICOMDIR cannot be given "
        "their value representations",
        refused);
    EXPECT_FALSE(fs::exists(folder / "DICOMDIR"));

    // A dictionary that lacks one of the elements written names it.
    const fs::path partial = Folder("partial-dictionary");
    {
        // The surrounding block closes both streams, so the shortened copy is completely on disk
        // before it is loaded.
        std::ifstream whole(kDictionary);
        std::ofstream lacking(partial / "datadict.txt");
        // Searching backwards from position 0 can match only at the start of a line, so just the
        // entry for (0004,1430) is dropped and a line that mentions the tag further on is kept.
        for (std::string line; std::getline(whole, line);)
            if (line.rfind("0004,1430,", 0) == std::string::npos)
                lacking << line << '\n';
    }
    // The whole dictionary is still loaded at this point. The test relies on a load replacing the
    // earlier entries, since a merge would keep the one left out.
    ASSERT_TRUE(
        MDataDictionary::itsDefaultDataDictionary.Load(RWCString((partial / "datadict.txt").c_str())));
    const std::string named = Write(partial, "DICOM\\IMG1", result);
    // As above, the whole dictionary returns before the outcome is compared.
    ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(kDictionary)));
    EXPECT_EQ("DicomDir::CreateDicomDir The data dictionary has no entry for (0004,1430)", named);
    EXPECT_FALSE(fs::exists(partial / "DICOMDIR"));
}

TEST_F(DicomDirFaults, AFolderThatCannotTakeTheFileIsNamedInTheResult) {
    // A regular file in the place of a folder: opening "DICOMDIR" beneath it fails with ENOTDIR.
    const fs::path file = Folder("plain") / "file";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // cases use it.
    std::ofstream(file) << "not a folder";
    // Folder creates "parent" but not "missing" inside it, which gives ENOENT and shows that the
    // writer does not create the target folder itself.
    const struct {
        fs::path folder;
        int systemError;
        const char* reason;
    } cases[] = {
        {Folder("parent") / "missing", ENOENT, "No such file or directory"},
        {file, ENOTDIR, "Not a directory"},
    };
    for (const auto& c : cases) {
        DicomDirResult result;
        // A system error is not thrown: the returned text stays empty and the result carries code
        // 1, the errno value and the message.
        EXPECT_EQ("", Write(c.folder, "DICOM\\IMG1", result));
        EXPECT_EQ(1, result.GetResultCode()) << c.folder;
        EXPECT_EQ(c.systemError, result.GetSystemError()) << c.folder;
        EXPECT_EQ("Unable to write the DICOMDIR " + (c.folder / "DICOMDIR").string() + ": " + c.reason,
                  result.GetMessage());
        // For a path that leads through a regular file, exists answers false instead of throwing,
        // so both cases can share this line.
        EXPECT_FALSE(fs::exists(c.folder / "DICOMDIR"));
    }
}

TEST_F(DicomDirFaults, TheReaderNamesTheFileAndWhatIsWrongWithIt) {
    std::ifstream in(kSoundDicomdir, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the cuts at 100 and 140 bytes and at half the size really shorten the file.
    ASSERT_GT(sound.size(), 1000u);
    // Returns a function that holds its own copy of the bytes, because the strings passed in are
    // temporaries that are gone by the time the case is run.
    const auto put = [](const std::string& bytes) {
        return [bytes](const fs::path& folder) {
            std::ofstream(folder / "DICOMDIR", std::ios::binary) << bytes;
        };
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        // 1 when the system refuses to open or read the file, with errno in the next field; 2 when
        // the contents are at fault, with a system error of 0.
        int code;
        int systemError;
        // A DICOM file starts with a 128-byte preamble and the 4 bytes "DICM". The cut at 100
        // therefore falls inside the preamble and the one at 140 lies 8 bytes into the file meta
        // information, yet both count as an incomplete header. Later cuts get the short text
        // without the header detail.
        std::string message; // after "Unable to read the DICOMDIR <folder>/DICOMDIR: "
    } cases[] = {
        {"none", [](const fs::path&) {}, 1, ENOENT, "No such file or directory"},
        {"folder", [](const fs::path& f) { fs::create_directory(f / "DICOMDIR"); }, 1, EISDIR,
         "Is a directory"},
        {"empty", put(""), 2, 0,
         "the file ends early (Part10InputStream::Open(): read header: EOF before entire header read)"},
        {"in-preamble", put(sound.substr(0, 100)), 2, 0,
         "the file ends early (Part10InputStream::Open(): read header: EOF before entire header read)"},
        {"in-meta", put(sound.substr(0, 140)), 2, 0,
         "the file ends early (Part10InputStream::Open(): read header: EOF before entire header read)"},
        {"half", put(sound.substr(0, sound.size() / 2)), 2, 0, "the file ends early"},
        {"last-byte", put(sound.substr(0, sound.size() - 1)), 2, 0, "the file ends early"},
        {"text", put(std::string(200, 'x')), 2, 0, "the file ends early"}, // a lying element length
    };
    for (const auto& c : cases) {
        const fs::path folder = Folder(std::string("read-") + c.what);
        c.make(folder);
        const DicomDirResult result = Read(folder.string());
        EXPECT_EQ(c.code, result.GetResultCode()) << c.what;
        EXPECT_EQ(c.systemError, result.GetSystemError()) << c.what;
        // The full message is compared, so the path of the file must appear in it for system
        // errors and damaged contents alike.
        EXPECT_EQ("Unable to read the DICOMDIR " + (folder / "DICOMDIR").string() + ": " + c.message,
                  result.GetMessage())
            << c.what;
        EXPECT_TRUE(result.GetReferencedFiles().empty()) << c.what;
    }
    // With no location there is no path to name, so this message lacks the usual beginning.
    EXPECT_EQ("No DICOMDIR location was given", Read("").GetMessage());
}

TEST_F(DicomDirFaults, DamagedDirectoriesAreRefusedAndEmptyOnesHoldNoFiles) {
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // pydicom's DICOMDIR (explicit VR little endian): its data set ends with the Directory Information
    // module, whose record sequence comes last; a link's value follows its 8-byte header.
    const std::string sound = bytes(kSoundDicomdir);
    // The length of 6 is needed because the pattern contains zero bytes; without it the string
    // would end after its first byte. The bytes are the tag in little endian, 04 00 and 00 12 for
    // (0004,1200), followed by the value representation.
    const size_t module = sound.find(std::string("\x04\x00\x00\x12UL", 6));
    const size_t records = sound.find(std::string("\x04\x00\x20\x12SQ", 6));
    // find returns the first match, and the records follow one another in the file, so this link
    // and the next one belong to record 0.
    const size_t next = sound.find(std::string("\x04\x00\x00\x14UL", 6));   // record 0's
    const size_t lower = sound.find(std::string("\x04\x00\x20\x14UL", 6));  // record 0's
    ASSERT_TRUE(module != std::string::npos && records != std::string::npos && next != std::string::npos &&
                lower != std::string::npos);
    // Returns a changed copy and leaves sound untouched for the other cases. The value is written
    // lowest byte first behind the 4-byte tag, the 2-byte representation and the 2-byte length:
    // 398 is 0x18E and becomes 8E 01 00 00.
    const auto linked = [&](size_t element, unsigned value) {
        std::string changed = sound;
        for (int i = 0; i < 4; ++i)
            changed[element + 8 + i] = static_cast<char>(value >> (8 * i));
        return changed;
    };
    // Lies past the end of the file, so no record can begin there, whatever the layout of the
    // sample.
    const unsigned beyond = static_cast<unsigned>(sound.size()) + 100;
    // Cutting before the module leaves a readable file with no files listed, while cutting only
    // before the sequence leaves the root's offsets without records and is refused with 44. Links
    // that lead nowhere give 61. The root's last link is reached at module + 12 because the first
    // link takes 8 bytes of header and 4 of value.
    const struct {
        const char* what;
        std::string file;
        int code;
        std::string fault; // after "Unable to read the DICOMDIR <folder>/DICOMDIR: "; empty when read
        size_t files;
    } cases[] = {
        {"sound", sound, 0, "", 31},
        {"no-directory-information", sound.substr(0, module), 0, "", 0},
        {"empty-sequence", bytes(kSoundDicomdir + "-empty.dcm"), 0, "", 0},
        {"no-record-sequence", sound.substr(0, records), 44,
         "the Directory Information module has no Directory Record Sequence (0004,1220)", 0},
        {"root-first-nowhere", linked(module, 398), 61,
         "the Offset of the First Directory Record of the Root Directory Entity (0004,1200) is 398, where no "
         "record begins",
         0},
        {"root-last-nowhere", linked(module + 12, beyond), 61,
         "the Offset of the Last Directory Record of the Root Directory Entity (0004,1202) is " +
             std::to_string(beyond) + ", where no record begins",
         0},
        {"next-nowhere", linked(next, beyond), 61,
         "the Offset of the Next Directory Record (0004,1400) of record 0 is " + std::to_string(beyond) +
             ", where no record begins",
         0},
        {"lower-nowhere", linked(lower, 512), 61,
         "the Offset of Referenced Lower-Level Directory Entity (0004,1420) of record 0 is 512, where no record "
         "begins",
         0},
    };
    for (const auto& c : cases) {
        const fs::path folder = Folder(std::string("directory-") + c.what);
        std::ofstream(folder / "DICOMDIR", std::ios::binary) << c.file;
        const DicomDirResult result = Read(folder.string());
        EXPECT_EQ(c.code, result.GetResultCode()) << c.what;
        // A case without a fault expects a completely empty message, not just a code of 0.
        EXPECT_EQ(c.fault.empty() ? std::string()
                                  : "Unable to read the DICOMDIR " + (folder / "DICOMDIR").string() + ": " + c.fault,
                  result.GetMessage())
            << c.what;
        EXPECT_EQ(c.files, result.GetReferencedFiles().size()) << c.what;
        // pydicom's FileSet refuses them too, but for the root's last link, which it never follows.
        if (c.fault.empty() || std::string(c.what) == "root-last-nowhere")
            continue;
        // An exception that Python does not catch ends it with a nonzero status, which is what
        // counts as a refusal. The path stands in single quotes inside a double-quoted argument,
        // so case names must contain neither kind of quote.
        const auto pydicom = test_support::RunCommand(
            "/usr/bin/python3 -c \"import pydicom, pydicom.fileset as f; f.FileSet(pydicom.dcmread('" +
            (folder / "DICOMDIR").string() + "'))\" 2>/dev/null");
        EXPECT_NE(0, pydicom.status) << c.what;
    }
}

} // namespace
