#pragma once

#include "platform/rw/RWCString.h"

// Root of the renderer's object classes. It carries the class's own name, which prefixes every line the
// object logs ("QNBufferRenderer::...") and which the Java entry points compare to tell a renderer handle
// from any other object. The constructor names it "QNObject"; each derived constructor assigns its own
// name, and a class that assigns none keeps its base's.
class QNObject {
public:
    QNObject();
    QNObject(const QNObject&) = default;
    QNObject& operator=(const QNObject&) = default;
    virtual ~QNObject();

    void setClassName(const char* name);
    const char* getClassName() const;

    // Logs "<class name>::<formatted text>" at the level (0 info, 1 warning, 2 error, 3 fatal, 4 debug).
    void log(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void logInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void logWarning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void logError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void logFatal(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    RWCString itsClassName;
};
