#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The launch record of the Java launcher and its dealings with the Java VM through the invocation
// interface: it loads the private runtime's VM library by path, creates the VM on a launcher thread of
// the chosen stack size, runs the main class's static main with the program arguments, detaches and
// destroys the VM. One per process; the launcher front end fills it and calls the operations in order.
class VmHost {
public:
    // Stack of the launcher thread when neither a -Xss option nor the VM's defaults name one.
    static constexpr std::int32_t kDefaultStackSize = 327680;

    VmHost();
    ~VmHost();
    VmHost(const VmHost&) = delete;
    VmHost& operator=(const VmHost&) = delete;

    void addJvmOption(std::string option);
    void addProgramArgument(std::string argument);
    // Adds "-Dsun.java.command=" with the main class and each program argument, separated by blanks.
    void addJavaCommandOption(const std::string& mainClass);

    const std::vector<std::string>& jvmOptions() const { return jvmOptions_; }
    const std::vector<std::string>& programArguments() const { return programArguments_; }

    void setVmLibraryPath(std::string path) { vmLibraryPath_ = std::move(path); }
    const std::string& vmLibraryPath() const { return vmLibraryPath_; }
    void setMainClass(std::string name) { mainClass_ = std::move(name); }
    const std::string& mainClass() const { return mainClass_; }

    std::int32_t stackSize() const { return stackSize_; }
    void setStackSize(std::int32_t size) { stackSize_ = size; }
    bool stackSizeFlag() const { return stackSizeFlag_; }
    void setStackSizeFlag(bool flag) { stackSizeFlag_ = flag; }

    // Loads the VM library by its path, from within the runtime's library folder. Failures are reported
    // on standard error with the system's reason.
    bool loadVmLibrary();
    bool isVmLibraryLoaded() const { return library_ != nullptr; }
    // The thread stack size the VM's default arguments name, 0 when they name none.
    std::int32_t defaultStackSize();
    // Runs the launcher thread to its end and answers its result, the process exit code.
    int runLauncherThread();
    // Destroys a VM that still exists and unloads the VM library.
    void release();
    // Called with the exit code just before the process ends because the VM stopped its own start-up.
    void setFailureNotice(std::function<void(int)> notice) { failureNotice_ = std::move(notice); }

    // Reads a size such as "320k", "1m" or "512": digits and at most one unit letter (k, m, g, t in
    // either case). Fails, leaving count 0, on anything else or on a count that does not fit.
    static bool parseSize(std::string_view text, std::int32_t& count);
    // A path without its last two components, such as the runtime's folder of a VM library path
    // (empty for "/server/libjvm.so"); nullopt when the path has fewer than two "/".
    static std::optional<std::string> withoutLastTwoComponents(const std::string& path);
    // The PATH that puts the runtime folder of the given VM library path first, joined with ":", and lists it
    // nowhere else (elements are compared whole); nullopt leaves PATH as it is (folder not derivable or not
    // absolute, or already the first element and no other).
    static std::optional<std::string> pathWithRuntimeFolder(const std::string& path,
                                                            const std::string& vmLibraryPath);
    // Converts text from the system's encoding (UTF-8) into the VM's modified UTF-8: characters beyond
    // the basic plane become surrogate pairs, bytes that are not UTF-8 become U+FFFD.
    static std::string toModifiedUtf8(std::string_view text);

private:
    int launcherThreadBody();
    void updatePath();
    bool createVm();
    jclass findMainClass();
    bool invokeMain(jclass mainClass);
    void destroyVm();
    void unloadVmLibrary();
    static void* launcherThreadEntry(void* pair);
    static void JNICALL vmAbortHook();

    std::vector<std::string> jvmOptions_;
    std::vector<std::string> programArguments_;
    std::string vmLibraryPath_;
    JNIEnv* env_ = nullptr;
    JavaVM* vm_ = nullptr;
    void* library_ = nullptr;
    std::int32_t stackSize_ = 0;
    bool stackSizeFlag_ = false;
    std::string mainClass_;
    std::function<void(int)> failureNotice_;
};
