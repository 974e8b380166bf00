/*
 * Turns printf-style calls on an object into log bridge lines headed by its name, and sorts caught
 * exceptions into log levels. Log and the macro-made LogWarn, LogError and LogFatal wrap their
 * variable arguments and pass them to LogLine, which does the formatting. LogCaught serves the
 * Guarded template, which passes the exception on afterwards.
 */
#include "mediaindex/DDRObject.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "mediaindex/logbridge/NativeLogBridge.h"
#include "tagcore/foundation/TCRuntimeException.h"

void DDRObject::LogLine(int level, const char* format, va_list arguments) const {
    char message[512];
    // vsnprintf ends the text within the buffer, so a message is cut after 511 characters.
    std::vsnprintf(message, sizeof message, format, arguments);
    LogFormatted(level, "%s::%s", itsObjectName.c_str(), message);
}

void DDRObject::Log(int level, const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    LogLine(level, format, arguments);
    va_end(arguments);
}

#define QN_DDR_LOG_AT(name, level)                                                                                 \
    void DDRObject::name(const char* format, ...) const {                                                          \
        va_list arguments;                                                                                         \
        va_start(arguments, format);                                                                               \
        LogLine(level, format, arguments);                                                                         \
        va_end(arguments);                                                                                         \
    }
QN_DDR_LOG_AT(LogWarn, 1)
QN_DDR_LOG_AT(LogError, 2)
QN_DDR_LOG_AT(LogFatal, 3)
#undef QN_DDR_LOG_AT

void DDRObject::LogCaught(const char* method, const char* fixedText) const {
    try {
        // Rethrows the exception being handled to find its type, so this may run only inside a
        // catch block; elsewhere it would end the program.
        throw;
    } catch (const DDRException& e) {
        LogError("%s : Caught exception %s.", method, e.why());
    } catch (const TCRuntimeException& e) {
        LogError("%s : Caught exception %s.", method, e.why());
    } catch (...) {
        LogFatal("%s : Caught unhandled exception %s", method, fixedText);
    }
}

DDRException::DDRException(const char* text, const char* className, const char* methodName) {
    // Null parts count as empty: the text "x" alone gives ":: x".
    std::string message = std::string(className ? className : "") + "::" + (methodName ? methodName : "") + " " +
                          (text ? text : "");
    SetMessage(message.c_str());
}
