#pragma once

// dcmtk's archive (dcmqrscp, its store indexed with dcmqridx) and worklist provider (wlmscpfs) as peers on
// free ports of 127.0.0.1, each in a temporary folder of its own; stopped when the object goes.

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ShellCommand.h"

namespace qr_support {

class PeerFolder {
public:
    PeerFolder() {
        char pattern[] = "/tmp/qr-peer-XXXXXX";
        itsFolder = mkdtemp(pattern) ? pattern : "";
    }
    ~PeerFolder() {
        if (itsPid > 0) {
            kill(itsPid, SIGTERM);
            waitpid(itsPid, nullptr, 0);
        }
        if (!itsFolder.empty())
            test_support::RunCommand("rm -rf '" + itsFolder + "'");
    }
    PeerFolder(const PeerFolder&) = delete;
    PeerFolder& operator=(const PeerFolder&) = delete;

    bool Started() const { return itsPid > 0 && test_support::Listening(itsPort); }
    std::string Port() const { return std::to_string(itsPort); }
    const std::string& Folder() const { return itsFolder; }

protected:
    void Start(std::vector<std::string> arguments) {
        itsPid = test_support::StartProgram(std::move(arguments));
        if (itsPid > 0)
            test_support::WaitUntilListening(itsPort);
    }
    int itsPort = test_support::FreePort();
    pid_t itsPid = -1;
    std::string itsFolder;
};

// dcmqrscp with the application entity QRSCP over a store holding copies of the files; destinations
// names the move destinations (title and port on 127.0.0.1).
class Dcmqrscp : public PeerFolder {
public:
    Dcmqrscp(const std::vector<std::string>& files, const std::vector<std::pair<std::string, std::string>>& destinations,
             const std::string& extraOptions = "") {
        const std::string store = itsFolder + "/store";
        test_support::RunCommand("mkdir -p '" + store + "'");
        std::string copies;
        int number = 0;
        for (const std::string& file : files) {
            const std::string copy = store + "/f" + std::to_string(++number) + ".dcm";
            test_support::RunCommand("cp '" + file + "' '" + copy + "'");
            copies += " '" + copy + "'";
        }
        if (!files.empty())
            test_support::RunCommand("dcmqridx '" + store + "'" + copies + " 2>&1");
        std::ofstream config(itsFolder + "/dcmqrscp.cfg");
        config << "NetworkTCPPort = " << itsPort << "\nMaxPDUSize = 16384\nMaxAssociations = 16\n"
               << "HostTable BEGIN\n";
        std::string names;
        for (const auto& [title, port] : destinations) {
            config << "dest" << title << " = (" << title << ", 127.0.0.1, " << port << ")\n";
        }
        config << "HostTable END\nVendorTable BEGIN\nVendorTable END\nAETable BEGIN\n"
               << "QRSCP " << store << " RW (100000, 4096mb) ANY\nAETable END\n";
        config.close();
        std::vector<std::string> arguments{"dcmqrscp", "-c", itsFolder + "/dcmqrscp.cfg"};
        if (!extraOptions.empty())
            arguments.push_back(extraOptions);
        Start(arguments);
    }
};

// wlmscpfs over a worklist folder holding one entry made from the dump text for the title.
class Wlmscpfs : public PeerFolder {
public:
    Wlmscpfs(const std::string& title, const std::string& entryDump) {
        const std::string folder = itsFolder + "/" + title;
        test_support::RunCommand("mkdir -p '" + folder + "' && touch '" + folder + "/lockfile'");
        std::ofstream(itsFolder + "/entry.dump") << entryDump;
        test_support::RunCommand("dump2dcm '" + itsFolder + "/entry.dump' '" + folder + "/entry.wl' 2>&1");
        Start({"wlmscpfs", "-dfp", itsFolder, std::to_string(itsPort)});
    }
};

} // namespace qr_support
