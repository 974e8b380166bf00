#pragma once

#include "launchers/discstart/ViewerVersion.h"

#include <string>
#include <vector>

// The CD launcher: finds an installed viewer that is not older than the disc's, installs the disc's viewer
// from its archive when there is none, and starts the viewer's Java launcher; when no viewer can be
// started it opens the disc's index page instead.
//
// Bases, in the order they are tried: the program folder, the 32-bit program folder and the
// low-integrity local settings folder (platform/os/HostFolders.h). Below each, the full viewer
// "Quorin/Tamarix/Viewer" (used, never written) and the CD viewer "Quorin/D6AVIdadud" (installed and
// replaced here). The disc root is the folder of this program: "Viewer/CDViewer.zip" and
// "Viewer/version.txt" beside it, and "INDEX.HTM".
class CDSAutoLauncher {
public:
    CDSAutoLauncher();
    virtual ~CDSAutoLauncher() = default;

    // The whole pass: check, choose or install, start. Never fails.
    void run();

    // The argument list the Java launcher gets for the viewer folder and the log folder.
    std::vector<std::string> launcherArguments(const std::string& viewer, const std::string& logFolder) const;

    // The name of the process that shows the viewer is up (QN_VMHOST_PROCESS stands in for it in tests).
    static std::string launcherProcessName();

private:
    bool chooseViewer();
    bool outOfDate(const std::string& viewer) const;
    bool install(const std::string& folder);
    bool uninstall(const std::string& folder);
    bool prepare(const std::string& viewer);

    std::string itsProgramFiles;
    std::string itsProgramFilesX86;
    std::string itsLocalAppDataLow;
    ViewerVersion itsDiscVersion;
    std::string itsDiscArchive;
    std::string itsDiscViewerFolder;
    std::string itsLocalStudyFolder;
    std::string itsCDViewerFlag = "false";
    std::vector<std::string> itsArguments;
    std::string itsStartTarget;
    std::string itsDiscRoot;
    bool itsArchivePresent = false;
};
