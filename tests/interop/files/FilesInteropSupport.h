#pragma once

// Helpers of the file interop tests: pydicom's test files, dcmtk runs, a process that holds a lock.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellCommand.h"

namespace filesinterop {

inline const std::string& TestFolder() {
    static const std::string folder = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
    return folder;
}

inline std::string TestFile(const std::string& name) { return TestFolder() + "/" + name; }

inline void LoadDictionaries() {
    static bool loaded = false;
    if (!loaded) {
        ASSERT_TRUE(MDataDictionary::itsDefaultDataDictionary.Load(RWCString(QN_SOURCE_DIR "/data/datadict.txt")));
        loaded = true;
    }
}

// Every Part 10 test file of pydicom's test folder (the .dcm files).
inline std::vector<std::string> PydicomFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TestFolder()))
        if (entry.is_regular_file() && entry.path().extension() == ".dcm")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The uncompressed files that load, for the conversions.
inline std::vector<std::string> UncompressedFiles() {
    return {"CT_small.dcm",        "MR_small.dcm",          "MR_small_implicit.dcm",
            "MR_small_bigendian.dcm", "ExplVR_BigEnd.dcm",   "MR_small_padded.dcm",
            "rtplan.dcm",          "rtstruct.dcm",          "rtdose.dcm",
            "test-SR.dcm",         "reportsi.dcm",          "reportsi_with_empty_number_tags.dcm",
            "priv_SQ.dcm",         "nested_priv_SQ.dcm",    "waveform_ecg.dcm",
            "liver_1frame.dcm",    "SC_rgb_small_odd.dcm",  "SC_ybr_full_422_uncompressed.dcm",
            "empty_charset_LEI.dcm", "badVR.dcm",            "UN_sequence.dcm"};
}

struct Syntax {
    const char* letter; // dcmconv's +t<letter>
    const char* uid;
};
inline const Syntax kSyntaxes[] = {
    {"i", "1.2.840.10008.1.2"}, {"e", "1.2.840.10008.1.2.1"}, {"b", "1.2.840.10008.1.2.2"}};

// dcmdump's name of the syntax of a file type.
inline const char* TypeName(int type) {
    return type == 1 ? "LittleEndianImplicit" : type == 2 ? "LittleEndianExplicit" : "BigEndianExplicit";
}

// One folder per test process (CTest runs the cases in parallel), removed when the process ends.
inline std::string WorkDir() {
    static const std::string dir = [] {
        const std::filesystem::path d = test_support::ProcessScratch("interop-files");
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test_support::Shell;

// dcmdump's text of a file, with its warnings and errors (and a failing exit) in complaints.
// The dump and its errors go to fresh files in the temporary folder (never beside the dumped file,
// which may sit in a read-only or system folder) and are removed once read.
inline std::string Dump(const std::string& path, std::string* complaints) {
    std::string folder = std::filesystem::temp_directory_path().string();
    std::string out = folder + "/dcmdump-XXXXXX", err = folder + "/dcmdump-XXXXXX";
    int outFd = mkstemp(out.data()), errFd = mkstemp(err.data());
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
    if (outFd < 0 || errFd < 0) {
        *complaints = "no temporary file for dcmdump";
        return "";
    }
    int status = Shell("dcmdump -M +L '" + path + "'", out, err);
    *complaints = ReadText(err);
    if (status != 0)
        *complaints += "exit status " + std::to_string(status);
    std::string text = ReadText(out);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return text;
}

// The transfer syntax the file's meta information names (or guessed for a bare data set), "" when unreadable.
inline std::string DumpedTransferSyntax(const std::string& path) {
    try {
        Part10FileInputStream stream(RWCString(path.c_str()), 1, 1);
        return stream.GetTransferSyntaxUID().data();
    } catch (const StreamIOException&) {
        return "";
    }
}

inline bool IsRegistered(const std::string& uid) {
    return TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(RWCString(uid.c_str())) != nullptr;
}

// The first tag whose element differs between the two objects, as text ("" when they are equal).
inline std::string FirstDifference(DICOMObject& a, DICOMObject& b) {
    DICOMObjectIterator ia(a, ExplicitGroups0To2), ib(b, ExplicitGroups0To2);
    VR* x = ia.First();
    VR* y = ib.First();
    char text[64];
    for (; x && y; x = ia.Next(), y = ib.Next()) {
        if (x->GetGroup() != y->GetGroup() || x->GetElement() != y->GetElement() || !x->ValueEquals(*y)) {
            std::snprintf(text, sizeof text, "(%04X,%04X) %s vs (%04X,%04X) %s", x->GetGroup(), x->GetElement(),
                          x->GetTypeCodeAsString().data(), y->GetGroup(), y->GetElement(),
                          y->GetTypeCodeAsString().data());
            return text;
        }
    }
    if (x || y)
        return "different element counts";
    return "";
}

// Removes what the writers never write: groups 0001, 0003, 0005, 0007 and FFFF. Private elements read from
// a file are written back whatever their creator.
inline void DropWhatWritersDrop(DICOMObject& object) {
    for (unsigned short group : {0x0001, 0x0003, 0x0005, 0x0007, 0xFFFF})
        object.RemoveGroup(group);
}

// The error log's text while it lives.
class ErrorLog {
public:
    ErrorLog() { gTCErrorLog.On(itsText); }
    ~ErrorLog() { gTCErrorLog.Off(); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    std::string Text() const { return itsText.str(); }
    void Clear() { itsText.str(""); }

private:
    std::ostringstream itsText;
};

// A python process that takes an exclusive record lock on the whole file and holds it for the given seconds.
class LockingProcess {
public:
    LockingProcess(const std::string& path, double seconds) {
        std::string command = "/usr/bin/python3 -c \"import fcntl,sys,time\n"
                              "f=open(sys.argv[1],'r+b')\n"
                              "fcntl.lockf(f,fcntl.LOCK_EX)\n"
                              "print('locked',flush=True)\n"
                              "time.sleep(float(sys.argv[2]))\" '" +
                              path + "' " + std::to_string(seconds);
        itsPipe = popen(command.c_str(), "r");
        if (!itsPipe)
            return;
        char line[32] = {};
        if (std::fgets(line, sizeof line, itsPipe))
            itsLocked = std::string(line).rfind("locked", 0) == 0;
    }
    ~LockingProcess() {
        if (itsPipe)
            pclose(itsPipe);
    }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;
    bool Locked() const { return itsLocked; }

private:
    FILE* itsPipe = nullptr;
    bool itsLocked = false;
};

} // namespace filesinterop
