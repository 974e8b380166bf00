/*
 * Holds an object's class name and passes it, with the caller's format and arguments, to
 * QNLog::vwrite; the logging methods differ only in the level they supply.
 */
#include "rastro/base/QNObject.h"

#include <cstdarg>

#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"

QNObject::QNObject() : itsClassName("QNObject") {}

QNObject::~QNObject() = default;

void QNObject::setClassName(const char* name) { itsClassName = name; }

// The pointer leads into itsClassName, so do not keep it past the next setClassName or the
// object's end.
const char* QNObject::getClassName() const { return itsClassName.data(); }

void QNObject::log(int level, const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    QNLog::vwrite(level, itsClassName.data(), format, arguments);
    va_end(arguments);
}

// A variadic function cannot forward its "..." directly, so each generated method opens its own
// va_list and hands that over. Debug lines have no such method and go through log() with
// QNR_LOG_DEBUG.
#define QN_OBJECT_LOG_AT(function, level)                                                                         \
    void QNObject::function(const char* format, ...) const {                                                      \
        va_list arguments;                                                                                         \
        va_start(arguments, format);                                                                               \
        QNLog::vwrite(level, itsClassName.data(), format, arguments);                                              \
        va_end(arguments);                                                                                         \
    }

QN_OBJECT_LOG_AT(logInfo, QNR_LOG_INFO)
QN_OBJECT_LOG_AT(logWarning, QNR_LOG_WARNING)
QN_OBJECT_LOG_AT(logError, QNR_LOG_ERROR)
QN_OBJECT_LOG_AT(logFatal, QNR_LOG_FATAL)

#undef QN_OBJECT_LOG_AT
