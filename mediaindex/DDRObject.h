#pragma once

#include <string>

#include "tagcore/foundation/ExceptionBase.h"

// The base of the DICOMDIR library's objects: a name and the logging through the log bridge. Every line
// goes out as "<object name>::<message>"; the message is formatted once and never used as a format again.
class DDRObject {
public:
    explicit DDRObject(const char* name = "DDRObject") : itsObjectName(name) {}
    virtual ~DDRObject() = default;
    DDRObject(const DDRObject&) = default;
    DDRObject& operator=(const DDRObject&) = default;

    const std::string& GetObjectName() const { return itsObjectName; }

    // Level numbers of the log bridge: 0 info, 1 warn, 2 error, 3 fatal, 4 debug.
    void Log(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void LogWarn(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogFatal(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Runs a step of the library: a DDRException or a toolkit run-time error is logged at error level as
    // "<method> : Caught exception <message>.", anything else at fatal level as
    // "<method> : Caught unhandled exception <fixed text>"; either is passed on unchanged.
    template <class Body>
    auto Guarded(const char* method, const char* fixedText, Body&& body) const -> decltype(body());

private:
    void LogLine(int level, const char* format, __builtin_va_list arguments) const;
    void LogCaught(const char* method, const char* fixedText) const;

    std::string itsObjectName;
};

// The DICOMDIR library's exception. Made from (text, class name, method name) its message reads
// "<class>::<method> <text>".
class DDRException : public ExceptionBase {
public:
    DDRException() = default;
    explicit DDRException(const char* message) : ExceptionBase(message) {}
    DDRException(const char* text, const char* className, const char* methodName);
    DDRException(const DDRException& other) = default;
    DDRException& operator=(const DDRException& other) = default;
    ~DDRException() override = default;

    ExceptionBase* Clone() const override { return new DDRException(*this); }
    const char* GetType() const override { return "DDRException"; }
};

template <class Body>
auto DDRObject::Guarded(const char* method, const char* fixedText, Body&& body) const -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        LogCaught(method, fixedText);
        throw;
    }
}
