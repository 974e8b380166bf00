// Folderscoutcli: the folder and system answers of Folderscout as "key=value" lines on standard output,
// for installers and scripts. Thirteen lines in a fixed order; a value that cannot be found is left
// empty. Control characters and the backslash in a value are written as \xNN, so that a folder or
// variable whose text holds a line feed cannot add lines of its own. Exit code 0, or 255 after an
// "ERROR=" line when something failed on the way.

#include "folderscout/core/Vs2008Runtime.h"
#include "platform/os/HostFolders.h"
#include "platform/os/HostSystem.h"
#include "platform/os/HostText.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void Line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Line(const char* key, const std::optional<std::string>& value) {
    // Control bytes and the backslash as \xNN, so that each key stays one line; UTF-8 names stay readable.
    Line(key + HostText::escaped(value.value_or(""), true, true));
}

void Line(const char* key, bool value) {
    Line(std::string(key) + (value ? "true" : "false"));
}

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> Folder(int number) {
    return HostFolders::folder(number | HostFolders::kCreate);
}

} // namespace

int main() {
    try {
        Line("UserSpecificRoamingSettingsPath=", Folder(HostFolders::kAppData));
        Line("UserSpecificLocalSettingsPath=", Folder(HostFolders::kLocalAppData));
        Line("UserSpecificLocalLowSettingsPath=",
             HostFolders::knownFolder(HostFolders::Known::LocalAppDataLow, true));
        Line("SharedLocalSettingsPath=", Folder(HostFolders::kCommonAppData));
        Line("UserSpecificDocumentPath=", Folder(HostFolders::kPersonal));
        Line("SharedLocalDocumentPath=", Folder(HostFolders::kCommonDocuments));
        Line("SharedProgramFilesPath=", Folder(HostFolders::kProgramFiles));
        std::optional<std::string> x64 = HostFolders::knownFolder(HostFolders::Known::ProgramFilesX64, true);
        if (!x64 || x64->empty())
            x64 = Variable("ProgramW6432");
        Line("SharedProgramFilesX64Path=", x64);
        Line("SharedProgramFilesX86Path=",
             HostFolders::knownFolder(HostFolders::Known::ProgramFilesX86, true));
        Line("USER_JPI_PROFILE=", Variable("USER_JPI_PROFILE"));
        const bool wow64 = HostSystem::thirtyTwoBitProcessOnSixtyFourBitSystem();
        const bool sixtyFourBit = wow64 || HostSystem::sixtyFourBitSystem();
        Line("IsWow64Process=", wow64);
        Line("Is64BitOS=", sixtyFourBit);
        Line("IsVs2008CrtInstalled=", Vs2008Runtime::installed(sixtyFourBit));
        return 0;
    } catch (...) {
        Line("ERROR=Caught unknown native exception in Folderscoutcli");
        return 255;
    }
}
