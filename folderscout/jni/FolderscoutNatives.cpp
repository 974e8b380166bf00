// The natives of com.quorin.util.Folderscout. No answer throws into Java: a folder that cannot be found,
// and any failure on the way, answers null (false for the questions).

#include "com_quorin_util_Folderscout.h"

#include "folderscout/core/Vs2008Runtime.h"
#include "platform/os/HostFolders.h"
#include "platform/os/HostSystem.h"
#include "platform/os/JniHostText.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Runs the lookup and the conversion to a Java string inside one try block, because a C++
// exception must not unwind out of a native method into the virtual machine. The lookup is any
// callable that returns an optional host string.
template <class Lookup> jstring Answer(JNIEnv* env, Lookup lookup) {
    try {
        const std::optional<std::string> text = lookup();
        // Only a missing value turns into null here; a value that is present but empty still goes
        // through the conversion.
        return text ? JavaStringOfHost(env, *text) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Adds kCreate to the folder number, so a lookup may make the folder as well as name it. The
// number is captured by value, and Answer runs the lambda before it returns.
jstring Folder(JNIEnv* env, int number) {
    return Answer(env, [number] { return HostFolders::folder(number | HostFolders::kCreate); });
}

// The counterpart of Folder for places that are asked for by a Known value instead of a number;
// the true asks for creation, as kCreate does there.
jstring KnownFolder(JNIEnv* env, HostFolders::Known folder) {
    return Answer(env, [folder] { return HostFolders::knownFolder(folder, true); });
}

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getUserSpecificRoamingSettingsPath(JNIEnv* env,
                                                                                              jclass) {
    return Folder(env, HostFolders::kAppData);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getUserSpecificLocalSettingsPath(JNIEnv* env,
                                                                                            jclass) {
    return Folder(env, HostFolders::kLocalAppData);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getUserSpecificLocalLowSettingsPath(JNIEnv* env,
                                                                                               jclass) {
    return KnownFolder(env, HostFolders::Known::LocalAppDataLow);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getSharedLocalSettingsPath(JNIEnv* env, jclass) {
    return Folder(env, HostFolders::kCommonAppData);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getUserSpecificDocumentPath(JNIEnv* env, jclass) {
    return Folder(env, HostFolders::kPersonal);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getSharedLocalDocumentPath(JNIEnv* env, jclass) {
    return Folder(env, HostFolders::kCommonDocuments);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getUserJpiProfilePath(JNIEnv* env, jclass) {
    // The return type is spelled out because the two branches differ in type. The text is copied
    // into a string at once, so nothing keeps the pointer that getenv returned. An unset variable
    // gives null, and no folder is made for this value.
    return Answer(env, []() -> std::optional<std::string> {
        const char* value = std::getenv("USER_JPI_PROFILE");
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getProgramFilesPath(JNIEnv* env, jclass) {
    return Folder(env, HostFolders::kProgramFiles);
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getX86ProgramFilesPath(JNIEnv* env, jclass) {
    return KnownFolder(env, HostFolders::Known::ProgramFilesX86);
}

// Answers from the known-folder lookup alone; the fallback to ProgramW6432 exists only in the
// command-line program.
JNIEXPORT jstring JNICALL Java_com_quorin_util_Folderscout_getX64ProgramFilesPath(JNIEnv* env, jclass) {
    return KnownFolder(env, HostFolders::Known::ProgramFilesX64);
}

JNIEXPORT jboolean JNICALL Java_com_quorin_util_Folderscout_isWow64Process(JNIEnv*, jclass) {
    try {
        return HostSystem::thirtyTwoBitProcessOnSixtyFourBitSystem() ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

JNIEXPORT jboolean JNICALL Java_com_quorin_util_Folderscout_is64BitOS(JNIEnv*, jclass) {
    try {
        return HostSystem::sixtyFourBitSystem() ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

JNIEXPORT jboolean JNICALL Java_com_quorin_util_Folderscout_isVs2008CrtInstalled(JNIEnv*, jclass) {
    try {
        // A 32-bit process on a 64-bit system counts as 64-bit here, so the 64-bit product list is
        // asked. The second question is put only when the first answers false.
        const bool sixtyFourBit =
            HostSystem::thirtyTwoBitProcessOnSixtyFourBitSystem() || HostSystem::sixtyFourBitSystem();
        return Vs2008Runtime::installed(sixtyFourBit) ? JNI_TRUE : JNI_FALSE;
    } catch (...) {
        return JNI_FALSE;
    }
}

} // extern "C"
