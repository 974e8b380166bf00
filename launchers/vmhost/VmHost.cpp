#include "launchers/vmhost/VmHost.h"

#include "launchers/vmhost/LogText.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using CreateJavaVmFunction = jint (*)(JavaVM**, void**, void*);
using DefaultInitArgsFunction = jint (*)(void*);

// The smallest stack the launcher thread gets, whatever was asked: the system's allocation granularity
// for thread stacks on the original platform.
constexpr std::size_t kMinimumThreadStack = 64 * 1024;
// Runtime folders this long or longer are not put on PATH.
constexpr std::size_t kMaximumPathFolder = 2048;
// The separator of the folders in PATH.
constexpr char kPathListSeparator = ':';
// The exit code of a VM that could not be created.
constexpr int kVmNotCreated = 247;

// The launch record whose VM is being created, while JNI_CreateJavaVM runs.
std::atomic<VmHost*> creatingHost{nullptr};

// Writes one message on standard error as it is now, ending with a line feed, and flushes it.
void writeMessage(std::string text) {
    if (text.empty() || text.back() != '\n') {
        text += '\n';
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void writeSystemErrorLine(const char* message, const std::string& path, const std::string& reason) {
    writeMessage(std::string(message) + path + " System Error: " + reason);
}

std::string errnoText(int error) {
    return std::strerror(error);
}

std::optional<std::string> currentDirectory() {
    char* text = getcwd(nullptr, 0);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string folder(text);
    std::free(text);
    return folder;
}

struct LauncherThreadPair {
    VmHost* host;
    std::int32_t* result;
};

}  // namespace

VmHost::VmHost() = default;

VmHost::~VmHost() {
    release();
}

void VmHost::addJvmOption(std::string option) {
    jvmOptions_.push_back(std::move(option));
}

void VmHost::addProgramArgument(std::string argument) {
    programArguments_.push_back(std::move(argument));
}

void VmHost::addJavaCommandOption(const std::string& mainClass) {
    std::string option = "-Dsun.java.command=" + mainClass;
    for (const auto& argument : programArguments_) {
        option += ' ';
        option += argument;
    }
    addJvmOption(std::move(option));
}

std::optional<std::string> VmHost::withoutLastTwoComponents(const std::string& path) {
    const auto last = path.rfind('/');
    if (last == std::string::npos || last == 0) {
        return std::nullopt;
    }
    const auto second = path.rfind('/', last - 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    return path.substr(0, second);
}

bool VmHost::loadVmLibrary() {
    const std::string path = vmLibraryPath_;
    const std::string shown = LogText::printable(path);
    // The runtime's library folder: the path without its last two components.
    const auto folderText = withoutLastTwoComponents(path);
    if (!folderText) {
        writeSystemErrorLine("Failed to get Java installation bin directory before loading JVM from ", shown,
                             errnoText(EINVAL));
        return false;
    }

    // Load from within the runtime's folder, so that what the library loads by relative name is found
    // there; the library itself is loaded by its full path, and the record keeps that full path (PATH
    // must never get a folder relative to wherever the application happens to be). The folder to come
    // back to is held open: it is entered again even when its name no longer leads to it.
    const int previousFolder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::optional<std::string> base;
    if (previousFolder >= 0 && path[0] != '/') {
        base = currentDirectory();
    }
    if (previousFolder < 0 || (path[0] != '/' && !base)) {
        writeSystemErrorLine("Failed to retrieve current directory before loading JVM from ", shown, errnoText(errno));
        if (previousFolder >= 0) {
            close(previousFolder);
        }
        return false;
    }
    if (base) {
        vmLibraryPath_ = (*base == "/" ? std::string() : *base) + "/" + path;
    }
    const std::string runtimeFolder = folderText->empty() ? std::string("/") : *folderText;
    if (chdir(runtimeFolder.c_str()) != 0) {
        writeSystemErrorLine("Failed to change current working directory before loading JVM from ", shown,
                             errnoText(errno));
        close(previousFolder);
        return false;
    }
    // The library stays mapped after it is released: threads the VM leaves behind after its destruction
    // may still run its code.
    library_ = dlopen(vmLibraryPath_.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    const char* reason = library_ == nullptr ? dlerror() : nullptr;
    const bool returned = fchdir(previousFolder) == 0;
    const int returnError = errno;
    close(previousFolder);
    if (library_ == nullptr) {
        writeSystemErrorLine("Failed to load JVM from ", shown,
                             reason != nullptr ? LogText::printable(reason) : std::string("unknown error"));
    }
    if (!returned) {
        writeSystemErrorLine("Failed to reset current working directory after loading JVM from ", shown,
                             errnoText(returnError));
    }
    return library_ != nullptr && returned;
}

std::int32_t VmHost::defaultStackSize() {
    if (library_ == nullptr) {
        return 0;
    }
    auto defaults = reinterpret_cast<DefaultInitArgsFunction>(dlsym(library_, "JNI_GetDefaultJavaVMInitArgs"));
    if (defaults == nullptr) {
        return 0;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = 0;
    args.options = nullptr;
    args.ignoreUnrecognized = JNI_TRUE;
    defaults(&args);
    if (args.options == nullptr) {
        return 0;
    }
    for (jint i = 0; i < args.nOptions; ++i) {
        const char* text = args.options[i].optionString;
        if (text == nullptr || std::strlen(text) <= 4 || std::strncmp(text, "-Xss", 4) != 0) {
            continue;
        }
        std::int32_t size = 0;
        if (parseSize(text + 4, size)) {
            return size;
        }
    }
    return 0;
}

int VmHost::runLauncherThread() {
    std::int32_t result = 0;
    LauncherThreadPair pair{this, &result};

    const long pageSize = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    std::size_t stack = stackSize_ > 0 ? static_cast<std::size_t>(stackSize_) : 0;
    stack = std::max(stack, kMinimumThreadStack);
    stack = (stack + static_cast<std::size_t>(pageSize) - 1) / static_cast<std::size_t>(pageSize) *
            static_cast<std::size_t>(pageSize);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    int error = pthread_attr_setstacksize(&attributes, stack);
    if (error == 0) {
        error = pthread_create(&thread, &attributes, &VmHost::launcherThreadEntry, &pair);
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        writeMessage("Unable to start the launcher thread: " + errnoText(error) + "\n");
        return 247;
    }
    pthread_join(thread, nullptr);
    return result;
}

void* VmHost::launcherThreadEntry(void* argument) {
    auto* pair = static_cast<LauncherThreadPair*>(argument);
    *pair->result = pair->host->launcherThreadBody();
    return nullptr;
}

int VmHost::launcherThreadBody() {
    updatePath();
    if (!createVm()) {
        writeMessage("Unable to create JVM instance\n");
        return 247;
    }
    const jclass mainClass = findMainClass();
    if (mainClass == nullptr) {
        destroyVm();
        unloadVmLibrary();
        std::string message =
            "Unable to get Java class containing main using class name " + LogText::printable(mainClass_) + "\n";
        if (message.size() > 1023) {
            message.resize(1022);
            message += '\n';
        }
        writeMessage(message);
        return 246;
    }
    int result = 0;
    if (!invokeMain(mainClass)) {
        writeMessage("Unable to get to invoke main or main threw an Exception\n");
        result = 245;
    }
    if (vm_->DetachCurrentThread() != JNI_OK) {
        writeMessage("Could not detach main thread.\n");
        writeMessage("Unable to detach this thread from JVM\n");
        result = 244;
    }
    env_ = nullptr;
    destroyVm();
    unloadVmLibrary();
    return result;
}

void VmHost::updatePath() {
    const char* path = std::getenv("PATH");
    if (path == nullptr || library_ == nullptr) {
        return;
    }
    if (const auto updated = pathWithRuntimeFolder(path, vmLibraryPath_)) {
        setenv("PATH", updated->c_str(), 1);
    }
}

std::optional<std::string> VmHost::pathWithRuntimeFolder(const std::string& path, const std::string& vmLibraryPath) {
    // Only an absolute folder goes on PATH: a relative one would name a different folder for every
    // program that changes its working folder.
    const auto folder = withoutLastTwoComponents(vmLibraryPath);
    if (!folder || folder->empty() || folder->front() != '/' || folder->size() >= kMaximumPathFolder) {
        return std::nullopt;
    }
    // An empty element would name the current folder: an empty PATH becomes the folder alone.
    if (path.empty()) {
        return *folder;
    }
    // PATH is compared element by element. The folder already first, and nowhere else, leaves it as it is;
    // listed further on, it moves to the front, so that the runtime's own libraries are found first.
    std::string result = *folder;
    bool firstIsFolder = false;
    bool listedLater = false;
    std::size_t start = 0;
    for (bool first = true; start <= path.size(); first = false) {
        const auto end = std::min(path.find(kPathListSeparator, start), path.size());
        const std::string_view element(path.data() + start, end - start);
        if (element == *folder) {
            (first ? firstIsFolder : listedLater) = true;
        } else {
            result += kPathListSeparator;
            result += element;
        }
        start = end + 1;
    }
    if (firstIsFolder && !listedLater) {
        return std::nullopt;
    }
    return result;
}

// Called by the VM just before it ends the process on a fatal error. A VM that fails inside its own
// start-up (a heap it cannot reserve or that is too small, an agent it cannot load) writes its message
// on standard output and would end the process with 1 before JNI_CreateJavaVM returns; while the VM is
// being created, the launcher ends it here instead, with its own lines and the code of a VM that could
// not be created. Once the VM exists (a crash while the viewer runs) the hook leaves the VM to it.
void JNICALL VmHost::vmAbortHook() {
    VmHost* host = creatingHost.load();
    if (host == nullptr) {
        return;
    }
    writeMessage("Unable to create VM.");
    writeMessage("The Java VM ended its own start-up; its message is on standard output.");
    writeMessage("Unable to create JVM instance\n");
    if (host->failureNotice_) {
        host->failureNotice_(kVmNotCreated);
    }
    std::fflush(nullptr);
    _exit(kVmNotCreated);
}

bool VmHost::createVm() {
    if (!stackSizeFlag_) {
        addJvmOption("-Xss320k");
    }
    auto create = library_ != nullptr
                      ? reinterpret_cast<CreateJavaVmFunction>(dlsym(library_, "JNI_CreateJavaVM"))
                      : nullptr;
    if (create == nullptr) {
        writeMessage("Unable to create VM.");
        return false;
    }
    // The abort hook comes first, so that it is in place whatever option the VM fails on.
    std::vector<JavaVMOption> options(jvmOptions_.size() + 1);
    options[0].optionString = const_cast<char*>("abort");
    options[0].extraInfo = reinterpret_cast<void*>(&VmHost::vmAbortHook);
    for (std::size_t i = 0; i < jvmOptions_.size(); ++i) {
        options[i + 1].optionString = const_cast<char*>(jvmOptions_[i].c_str());
        options[i + 1].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_TRUE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    creatingHost.store(this);
    const jint result = create(&vm, reinterpret_cast<void**>(&env), &args);
    creatingHost.store(nullptr);
    if (result < 0 || vm == nullptr || env == nullptr) {
        writeMessage("Unable to create VM.");
        return false;
    }
    vm_ = vm;
    env_ = env;
    return true;
}

jclass VmHost::findMainClass() {
    if (env_ == nullptr || mainClass_.empty()) {
        return nullptr;
    }
    std::string name = toModifiedUtf8(mainClass_);
    std::replace(name.begin(), name.end(), '.', '/');
    const jclass found = env_->FindClass(name.c_str());
    if (env_->ExceptionOccurred() != nullptr) {
        env_->ExceptionDescribe();
        return nullptr;
    }
    return found;
}

bool VmHost::invokeMain(jclass mainClass) {
    const jmethodID main = env_->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    if (main == nullptr) {
        env_->ExceptionClear();
        writeMessage("Unable to find startup method: main([Ljava/lang/String;)V)");
        return false;
    }
    const jclass stringClass = env_->FindClass("java/lang/String");
    const jstring empty = stringClass != nullptr ? env_->NewStringUTF("") : nullptr;
    const jobjectArray arguments =
        empty != nullptr
            ? env_->NewObjectArray(static_cast<jsize>(programArguments_.size()), stringClass, empty)
            : nullptr;
    if (arguments == nullptr) {
        if (env_->ExceptionOccurred() != nullptr) {
            env_->ExceptionDescribe();
        }
        return false;
    }
    for (std::size_t i = 0; i < programArguments_.size(); ++i) {
        const jstring argument = env_->NewStringUTF(toModifiedUtf8(programArguments_[i]).c_str());
        if (argument == nullptr) {
            if (env_->ExceptionOccurred() != nullptr) {
                env_->ExceptionDescribe();
            }
            return false;
        }
        env_->SetObjectArrayElement(arguments, static_cast<jsize>(i), argument);
        env_->DeleteLocalRef(argument);
    }
    env_->CallStaticVoidMethod(mainClass, main, arguments);
    if (env_->ExceptionOccurred() != nullptr) {
        env_->ExceptionDescribe();
        return false;
    }
    return true;
}

void VmHost::destroyVm() {
    if (vm_ != nullptr) {
        vm_->DestroyJavaVM();
        vm_ = nullptr;
        env_ = nullptr;
    }
}

void VmHost::unloadVmLibrary() {
    if (library_ != nullptr) {
        dlclose(library_);
        library_ = nullptr;
    }
}

void VmHost::release() {
    destroyVm();
    unloadVmLibrary();
}

bool VmHost::parseSize(std::string_view text, std::int32_t& count) {
    count = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || text.size() - digits > 1) {
        return false;
    }
    std::int64_t number = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int digit = text[i] - '0';
        if (number > (INT64_MAX - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
    }
    std::int64_t multiplier = 1;
    if (digits < text.size()) {
        switch (text[digits]) {
        case 'k':
        case 'K':
            multiplier = std::int64_t{1} << 10;
            break;
        case 'm':
        case 'M':
            multiplier = std::int64_t{1} << 20;
            break;
        case 'g':
        case 'G':
            multiplier = std::int64_t{1} << 30;
            break;
        case 't':
        case 'T':
            multiplier = std::int64_t{1} << 40;
            break;
        default:
            return false;
        }
    }
    if (number > INT32_MAX / multiplier) {
        return false;
    }
    count = static_cast<std::int32_t>(number * multiplier);
    return true;
}

std::string VmHost::toModifiedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto appendThreeBytes = [&out](std::uint32_t unit) {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    };
    auto continuation = [&text](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) {
            out += "\xC0\x80";
            ++i;
            continue;
        }
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if (!continuation(i + k)) {
                valid = false;
            } else {
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            appendThreeBytes(0xFFFD);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            const std::uint32_t offset = code - 0x10000;
            appendThreeBytes(0xD800 | (offset >> 10));
            appendThreeBytes(0xDC00 | (offset & 0x3FF));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}
