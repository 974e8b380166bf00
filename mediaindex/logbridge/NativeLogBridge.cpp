#include "mediaindex/logbridge/NativeLogBridge.h"

#include <dlfcn.h>
#include <locale.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/PrintableText.h"

const char* const kLogLevelInfo = "info";
const char* const kLogLevelDebug = "debug";
const char* const kLogLevelWarn = "warn";
const char* const kLogLevelError = "error";
const char* const kLogLevelFatal = "fatal";

namespace {

const char kLoggerClass[] = "com/quorin/nativelogger/NativeLogger";
const char kMessageSignature[] = "(Ljava/lang/String;)V";
const char kThrowableSignature[] = "(Ljava/lang/String;Ljava/lang/Throwable;)V";

// The longest formatted line, without its terminating NUL.
constexpr std::size_t kLineBufferSize = 512;

// This library's cached Java VM: set by the first successful look-up, kept until the library unloads. Two
// threads looking up at once both store the same VM.
std::atomic<JavaVM*> gCachedVM{nullptr};

using GetCreatedJavaVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);

// The VM the process has created, asked through the invocation interface of a VM library that is already
// in the process; null when there is none.
JavaVM* CreatedVM() {
    auto lookup = reinterpret_cast<GetCreatedJavaVMs>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
    if (!lookup)
        return nullptr;
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (lookup(&vm, 1, &count) != JNI_OK || count < 1)
        return nullptr;
    return vm;
}

JavaVM* CachedVM() {
    JavaVM* vm = gCachedVM.load(std::memory_order_acquire);
    if (!vm) {
        vm = CreatedVM();
        if (vm)
            gCachedVM.store(vm, std::memory_order_release);
    }
    return vm;
}

// A thread the bridge attached to the VM is detached when it ends: the VM waits for every attached
// non-daemon thread before it can shut down, and a thread that ends attached is never released. Threads the
// VM knew already (every Java thread) are left alone.
class BridgeAttachedThread {
public:
    constexpr BridgeAttachedThread() = default;
    BridgeAttachedThread(const BridgeAttachedThread&) = delete;
    BridgeAttachedThread& operator=(const BridgeAttachedThread&) = delete;
    ~BridgeAttachedThread() {
        if (!itsVM)
            return;
        // Only while the VM still exists and still knows this thread (the thread may have detached itself,
        // or the VM may have been destroyed since).
        JNIEnv* env = nullptr;
        if (CreatedVM() == itsVM && itsVM->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2) == JNI_OK)
            itsVM->DetachCurrentThread();
    }
    void Attached(JavaVM* vm) { itsVM = vm; }

private:
    JavaVM* itsVM = nullptr;
};

thread_local BridgeAttachedThread tAttachedThread;

// The calling thread's environment, attaching the thread when the VM does not know it; null when there is
// no VM or the thread cannot be attached.
JNIEnv* EnvironmentOfCallingThread() {
    JavaVM* vm = CachedVM();
    if (!vm)
        return nullptr;
    JNIEnv* env = nullptr;
    jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2);
    if (state == JNI_OK)
        return env;
    if (state != JNI_EDETACHED)
        return nullptr;
    env = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK || !env)
        return nullptr;
    tAttachedThread.Attached(vm);
    return env;
}

// Clears what the last JNI call raised; true when it raised something.
bool Cleared(JNIEnv* env) {
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

// Finds the logger's method and calls it; every exception it raises is cleared. Runs in a local frame of
// its own, so the references it makes go with the frame.
void CallLogger(JNIEnv* env, const char* level, const char* line, bool withThrowable, jthrowable throwable) {
    jclass logger = env->FindClass(kLoggerClass);
    if (Cleared(env) || !logger)
        return;
    jmethodID method = env->GetStaticMethodID(logger, level, withThrowable ? kThrowableSignature : kMessageSignature);
    if (Cleared(env) || !method)
        return;
    jstring message = env->NewStringUTF(line);
    if (Cleared(env) || !message)
        return;
    if (!withThrowable) {
        env->CallStaticVoidMethod(logger, method, message);
    } else {
        if (throwable) {
            jclass throwableClass = env->FindClass("java/lang/Throwable");
            if (Cleared(env) || !throwableClass)
                return;
            if (!env->IsInstanceOf(throwable, throwableClass))
                throwable = nullptr;
        }
        env->CallStaticVoidMethod(logger, method, message, throwable);
    }
    Cleared(env);
}

void Log(JNIEnv* env, const char* level, const char* text, bool withThrowable, jthrowable throwable) {
    if (!level)
        return;
    try {
        // Escaped first: the only step that can fail natively, before anything is asked of the VM.
        RWCString line = PrintableText::Escape(text ? text : "", text ? std::strlen(text) : 0);
        if (!env)
            env = EnvironmentOfCallingThread();
        if (!env)
            return;
        // No JNI call may run with an exception pending: the caller's is held aside and raised again.
        jthrowable pending = env->ExceptionOccurred();
        if (pending)
            env->ExceptionClear();
        if (env->PushLocalFrame(4) == JNI_OK) {
            CallLogger(env, level, line.data(), withThrowable, throwable);
            env->PopLocalFrame(nullptr);
        }
        Cleared(env);
        if (pending) {
            env->Throw(pending);
            env->DeleteLocalRef(pending);
        }
    } catch (...) {
        // The line cannot be made (no memory): dropped.
    }
}

// Moves p past a width or a precision: '*' or decimal digits.
void SkipCount(const char*& p) {
    if (*p == '*') {
        ++p;
        return;
    }
    while (*p >= '0' && *p <= '9')
        ++p;
}

// Whether the directive starting after the '%' at directive (flags, width, precision, size, conversion
// letter) is one the formatter knows; moves directive past it.
bool KnownConversion(const char*& directive) {
    const char* p = directive;
    while (*p && std::strchr("-+ #0", *p))
        ++p;
    SkipCount(p);
    if (*p == '.') {
        ++p;
        SkipCount(p);
    }
    bool sized = false;
    if (*p == 'h' || *p == 'l') {
        sized = true;
        if (p[1] == *p)
            ++p;
        ++p;
    } else if (*p == 'z' || *p == 'j' || *p == 't') {
        sized = true;
        ++p;
    }
    if (!*p)
        return false;
    char conversion = *p++;
    directive = p;
    if (std::strchr("diuoxX", conversion))
        return true;
    return !sized && std::strchr("csp", conversion);
}

bool KnownFormat(const char* format) {
    for (const char* p = format; *p;) {
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        if (!KnownConversion(p))
            return false;
    }
    return true;
}

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

void LogMessageToJava(JNIEnv* env, const char* level, const char* text) { Log(env, level, text, false, nullptr); }

void LogThrowableToJava(JNIEnv* env, const char* level, const char* text, jthrowable throwable) {
    Log(env, level, text, true, throwable);
}

void LogInfo(const char* text, JNIEnv* env) { LogMessageToJava(env, kLogLevelInfo, text); }
void LogDebug(const char* text, JNIEnv* env) { LogMessageToJava(env, kLogLevelDebug, text); }
void LogWarn(const char* text, JNIEnv* env) { LogMessageToJava(env, kLogLevelWarn, text); }
void LogError(const char* text, JNIEnv* env) { LogMessageToJava(env, kLogLevelError, text); }
void LogFatal(const char* text, JNIEnv* env) { LogMessageToJava(env, kLogLevelFatal, text); }

void LogInfo(const char* text, jthrowable throwable, JNIEnv* env) { LogThrowableToJava(env, kLogLevelInfo, text, throwable); }
void LogDebug(const char* text, jthrowable throwable, JNIEnv* env) { LogThrowableToJava(env, kLogLevelDebug, text, throwable); }
void LogWarn(const char* text, jthrowable throwable, JNIEnv* env) { LogThrowableToJava(env, kLogLevelWarn, text, throwable); }
void LogError(const char* text, jthrowable throwable, JNIEnv* env) { LogThrowableToJava(env, kLogLevelError, text, throwable); }
void LogFatal(const char* text, jthrowable throwable, JNIEnv* env) { LogThrowableToJava(env, kLogLevelFatal, text, throwable); }

void LogInfo(const char* text) { LogMessageToJava(nullptr, kLogLevelInfo, text); }
void LogDebug(const char* text) { LogMessageToJava(nullptr, kLogLevelDebug, text); }
void LogWarn(const char* text) { LogMessageToJava(nullptr, kLogLevelWarn, text); }
void LogError(const char* text) { LogMessageToJava(nullptr, kLogLevelError, text); }
void LogFatal(const char* text) { LogMessageToJava(nullptr, kLogLevelFatal, text); }

const char* LogLevelName(int level) {
    switch (level) {
    case 0: return kLogLevelInfo;
    case 1: return kLogLevelWarn;
    case 2: return kLogLevelError;
    case 4: return kLogLevelDebug;
    default: return kLogLevelFatal;
    }
}

void LogFormatted(int level, const char* format, ...) {
    if (!format)
        return;
    char line[kLineBufferSize];
    if (KnownFormat(format)) {
        locale_t previous = static_cast<locale_t>(nullptr);
        if (locale_t c = CLocale())
            previous = uselocale(c);
        va_list arguments;
        va_start(arguments, format);
        int written = std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        if (previous)
            uselocale(previous);
        if (written < 0)
            line[0] = '\0';
    } else {
        std::snprintf(line, sizeof line, "%s", format);
    }
    LogMessageToJava(nullptr, LogLevelName(level), line);
}
