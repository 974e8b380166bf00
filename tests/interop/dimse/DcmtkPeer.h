#pragma once

// dcmtk's storescp as a peer on a free port of 127.0.0.1, and helpers to compare what it stored.

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ShellCommand.h"

namespace dimse_interop {

using test_support::FreePort;
using test_support::Listening;

// storescp with the given options, storing into a folder of its own; stopped when the object goes. With
// verbose set it tells what it does (associations, requests) in a log beside the folder.
class Storescp {
public:
    explicit Storescp(std::vector<std::string> options, bool verbose = false) : itsPort(FreePort()) {
        char pattern[] = "/tmp/dimse-storescp-XXXXXX";
        itsFolder = mkdtemp(pattern) ? pattern : "";
        std::vector<std::string> arguments{"storescp", "-aet", "STORESCP"};
        if (!itsFolder.empty()) {
            arguments.push_back("-od");
            arguments.push_back(itsFolder);
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(std::to_string(itsPort));
        int log = -1;
        if (verbose && !itsFolder.empty()) {
            arguments.insert(arguments.begin() + 1, "-v");
            log = open(LogPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        itsPid = test_support::StartProgram(arguments, log, log);
        if (log >= 0)
            close(log);
        if (itsPid > 0)
            test_support::WaitUntilListening(itsPort);
    }
    ~Storescp() {
        if (itsPid > 0) {
            kill(itsPid, SIGTERM);
            waitpid(itsPid, nullptr, 0);
        }
        if (!itsFolder.empty()) {
            for (const std::string& file : Files())
                std::remove(file.c_str());
            rmdir(itsFolder.c_str());
            std::remove(LogPath().c_str());
        }
    }
    Storescp(const Storescp&) = delete;
    Storescp& operator=(const Storescp&) = delete;

    bool Started() const { return itsPid > 0 && Listening(itsPort); }
    std::string LogPath() const { return itsFolder + ".log"; }
    // How often a line of the log holds the text (0 without a log).
    size_t Logged(const std::string& text) const {
        std::ifstream in(LogPath());
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    std::string Port() const { return std::to_string(itsPort); }
    const std::string& Folder() const { return itsFolder; }

    // The files stored so far, with their paths.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        if (DIR* folder = opendir(itsFolder.c_str())) {
            while (dirent* entry = readdir(folder)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    files.push_back(itsFolder + "/" + name);
            }
            closedir(folder);
        }
        return files;
    }

private:
    int itsPort;
    pid_t itsPid = -1;
    std::string itsFolder;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a Part 10 file after its meta information (group 0002, explicit VR little endian).
inline std::string DataSetBytes(const std::string& file) {
    size_t at = 132;
    while (at + 8 <= file.size()) {
        const unsigned group = static_cast<unsigned char>(file[at]) | (static_cast<unsigned char>(file[at + 1]) << 8);
        if (group != 0x0002)
            break;
        const std::string vr = file.substr(at + 4, 2);
        size_t length;
        if (vr == "OB" || vr == "OW" || vr == "UN" || vr == "SQ" || vr == "UT") {
            length = static_cast<unsigned char>(file[at + 8]) | (static_cast<unsigned char>(file[at + 9]) << 8) |
                     (static_cast<unsigned char>(file[at + 10]) << 16) |
                     (static_cast<size_t>(static_cast<unsigned char>(file[at + 11])) << 24);
            at += 12 + length;
        } else {
            length = static_cast<unsigned char>(file[at + 6]) | (static_cast<unsigned char>(file[at + 7]) << 8);
            at += 8 + length;
        }
    }
    return at <= file.size() ? file.substr(at) : std::string();
}

// dcmdump of the data set part of a file (the lines after the meta information).
inline std::string DumpOfDataSet(const std::string& path) {
    const std::string text = test_support::RunCommand("dcmdump -q +L '" + path + "' 2>&1").output;
    const size_t start = text.find("# Dicom-Data-Set");
    return start == std::string::npos ? text : text.substr(start);
}

// The data set without a Data Set Trailing Padding element at its end (the element readers drop it).
inline std::string WithoutTrailingPadding(const std::string& dataSet) {
    const std::string tag("\xfc\xff\xfc\xff", 4);
    const size_t at = dataSet.rfind(tag);
    if (at == std::string::npos || at + 12 > dataSet.size())
        return dataSet;
    auto u32 = [&](size_t p) {
        return static_cast<size_t>(static_cast<unsigned char>(dataSet[p])) |
               (static_cast<size_t>(static_cast<unsigned char>(dataSet[p + 1])) << 8) |
               (static_cast<size_t>(static_cast<unsigned char>(dataSet[p + 2])) << 16) |
               (static_cast<size_t>(static_cast<unsigned char>(dataSet[p + 3])) << 24);
    };
    if (dataSet.compare(at + 4, 2, "OB") == 0 && at + 12 + u32(at + 8) == dataSet.size())
        return dataSet.substr(0, at);
    if (at + 8 + u32(at + 4) == dataSet.size())
        return dataSet.substr(0, at);
    return dataSet;
}

// A dump without trailing padding and, when lengthForm is false, without the difference between explicit
// and undefined lengths of sequences and items (their delimiters and length columns).
inline std::string Normalised(const std::string& dump, bool lengthForm) {
    std::string out;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        if (end == std::string::npos)
            end = dump.size();
        std::string line = dump.substr(start, end - start);
        start = end + 1;
        if (line.find("(fffc,fffc)") != std::string::npos)
            continue;
        if (!lengthForm) {
            if (line.find("DelimitationItem") != std::string::npos)
                continue;
            const size_t sequence = line.find("(Sequence with ");
            const size_t item = line.find("(Item with ");
            if (sequence != std::string::npos || item != std::string::npos)
                line = line.substr(0, sequence != std::string::npos ? sequence : item);
        }
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace dimse_interop
