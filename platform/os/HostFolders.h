#pragma once

#include <optional>
#include <string>

// The user's and the machine's well-known folders, answered from the environment (see
// platform/os/README.md for the mapping): the per-user settings and document folders, the shared
// settings and document folders and the program folders. Answers are absolute paths without a trailing
// separator that name an existing folder; with the create flag a missing folder is created first, with
// its missing parents. A folder that cannot be found (no home folder, a path that names a file, a path
// too long for the system) answers nothing. Nothing is cached apart from whether the known-folder
// look-up exists.
class HostFolders {
public:
    // The folder numbers callers ask for, to which kCreate may be added.
    static constexpr int kPersonal = 0x05;
    static constexpr int kAppData = 0x1A;
    static constexpr int kLocalAppData = 0x1C;
    static constexpr int kCommonAppData = 0x23;
    static constexpr int kProgramFiles = 0x26;
    static constexpr int kCommonDocuments = 0x2E;
    static constexpr int kCreate = 0x8000;

    // The folders of the known-folder look-up.
    enum class Known { LocalAppDataLow, ProgramFilesX86, ProgramFilesX64 };

    // The child of the local settings folder that stands for the low-integrity local settings.
    static constexpr const char* kLocalLowChild = "LocalLow";
    // The program folder when no variable names one.
    static constexpr const char* kDefaultProgramFiles = "/opt";

    // An environment variable that holds an absolute path (without trailing separators); relative and
    // empty values count as unset.
    static std::optional<std::string> absoluteVariable(const char* name);

    // The folder of a number (with or without kCreate); nothing for an unknown number.
    static std::optional<std::string> folder(int numberAndFlags);

    // Whether the known-folder look-up exists. It is decided once per process, at the first call:
    // QN_KNOWN_FOLDER_LOOKUP=absent in the environment makes it absent (as on a system without it).
    static bool knownFolderLookup();
    // A known folder; nothing when the look-up is absent or the folder cannot be found.
    static std::optional<std::string> knownFolder(Known folder, bool create);
};
