#pragma once

#include "tagcore/foundation/ExceptionBase.h"

// The renderer's exception: a message only, no error code. The three-string form builds the message
// "<class>::<method> <text>", as the Java entry points ("Rastro::getBufferRenderer ...") and the imaging
// facade ("QNProcessor::Create ...") raise it.
class QNException : public ExceptionBase {
public:
    QNException();
    explicit QNException(const char* message);
    QNException(const QNException& other);
    QNException(const char* message, const char* className, const char* methodName);
    QNException& operator=(const QNException& other) = default;

    ExceptionBase* Clone() const override;
    ~QNException() override;
    const char* GetType() const override;
};
