/*
 * Formats log lines and passes them to static Java methods over JNI. A level method formats its
 * arguments through Send and Format, then LogToJava looks up the Java method that bears the
 * level's name and calls it with the line. Failures inside LogToJava go to standard output, since
 * logging them here would lead back into the same failing path. The debug level first tests a
 * process-wide switch that ReadDebugSwitch fills from Java.
 */
#include "discscribe/BRLogger.h"

#include <jni.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "discscribe/BRException.h"
#include "discscribe/BRUtil.h"

namespace {

constexpr std::size_t kLineBuffer = 512;
std::atomic<bool> gDebug{false};

// The formatted line, at most 511 characters of printable ASCII.
std::string Format(const char* format, va_list arguments) {
    char buffer[kLineBuffer];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    // A negative result is a formatting error, after which the buffer's content cannot be relied
    // on, so the line becomes empty. Output that is too long is no error: vsnprintf cuts it and
    // still ends it with a zero.
    if (written < 0)
        buffer[0] = '\0';
    std::string line;
    for (const char* at = buffer; *at; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        std::string piece;
        // A backslash is escaped too, as \x5C, so it cannot be mistaken for the start of an
        // escape. The two bytes C3 A9 come out as the eight characters \xC3\xA9.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            piece.assign(1, static_cast<char>(byte));
        } else if (byte == '\n' || byte == '\t') {
            piece.assign(1, static_cast<char>(byte));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            piece = escaped;
        }
        // A piece goes in whole or not at all: with 509 characters present, a four-character
        // escape would make 513, over the limit of 511, so the line ends at 509.
        if (line.size() + piece.size() > kLineBuffer - 1)
            break;
        line += piece;
    }
    return line;
}

void Send(const char* level, const char* format, va_list arguments) {
    const std::string line = Format(format, arguments);
    BRLogger::LogToJava(level, line.c_str());
}

} // namespace

BRLogger& TheBRLogger() {
    static BRLogger* const logger = new BRLogger(); // stays while the library can still log
    return *logger;
}

void BRLogger::ReadDebugSwitch() {
    gDebug.store(BRUtil::GetBoolean("com/quorin/dicomdir/NativeLogger", "isDebugLogEnabled"));
}

bool BRLogger::isDebugEnabled() { return gDebug.load(); }

void BRLogger::LogToJava(const char* level, const char* text) {
    JNIEnv* env = nullptr;
    jthrowable pending = nullptr;
    try {
        env = BRUtil::GetJNIEnv();
        // A Java exception raised before the line was logged is kept for the caller.
        pending = env->ExceptionOccurred();
        // JNI does not allow FindClass and the lookups below while an exception is pending, so it
        // is cleared here and thrown again at the end.
        if (pending)
            env->ExceptionClear();
        jclass logger = env->FindClass("com/quorin/dicomdir/NativeLogger");
        if (!logger) {
            env->ExceptionClear();
            throw BRException("while finding the Native Logger Class");
        }
        jmethodID method = env->GetStaticMethodID(logger, level, "(Ljava/lang/String;)V");
        if (!method) {
            env->ExceptionClear();
            env->DeleteLocalRef(logger);
            throw BRException("while finding the Native Logger Method");
        }
        jstring line = env->NewStringUTF(text);
        if (!line) {
            env->ExceptionClear();
            env->DeleteLocalRef(logger);
            throw BRException("while constructing the Java String");
        }
        env->CallStaticVoidMethod(logger, method, line);
        // JNI permits DeleteLocalRef while an exception is pending, so both references can go
        // before the check.
        env->DeleteLocalRef(line);
        env->DeleteLocalRef(logger);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            throw BRException("while calling the Native Logger Method");
        }
    } catch (const BRException& e) {
        std::printf("LogToJava: Caught exception %s. Log %s: %s\n", e.getMessage(), level, text);
        std::fflush(stdout);
    }
    if (pending) {
        env->Throw(pending);
        env->DeleteLocalRef(pending);
    }
}

// The macro turns the method's name into the level string, so renaming a level also changes which
// Java method is looked up.
#define QN_BR_LEVEL(name)                                                                                        \
    void BRLogger::name(const char* format, ...) {                                                               \
        va_list arguments;                                                                                       \
        va_start(arguments, format);                                                                             \
        Send(#name, format, arguments);                                                                          \
        va_end(arguments);                                                                                       \
    }
QN_BR_LEVEL(fatal)
QN_BR_LEVEL(error)
QN_BR_LEVEL(warn)
QN_BR_LEVEL(info)
#undef QN_BR_LEVEL

void BRLogger::debug(const char* format, ...) {
    if (!gDebug.load())
        return;
    va_list arguments;
    va_start(arguments, format);
    Send("debug", format, arguments);
    va_end(arguments);
}
