/*
 * Passes an exception's text to ExceptionBase, either as given or assembled from class, method and
 * message. Clone and GetType let code that holds only the base copy the exception and name its
 * type.
 */
#include "rastro/base/QNException.h"

#include "platform/rw/RWCString.h"

namespace {

RWCString Qualified(const char* message, const char* className, const char* methodName) {
    RWCString text(className);
    text += "::";
    // A null method or message counts as empty: class A with a null method and the text bad gives
    // "A:: bad".
    text += methodName ? methodName : "";
    text += " ";
    text += message ? message : "";
    return text;
}

} // namespace

QNException::QNException() = default;

QNException::QNException(const char* message) : ExceptionBase(message) {}

QNException::QNException(const QNException& other) = default;

QNException::QNException(const char* message, const char* className, const char* methodName)
    : ExceptionBase(Qualified(message, className, methodName).data()) {}

ExceptionBase* QNException::Clone() const { return new QNException(*this); }

QNException::~QNException() = default;

const char* QNException::GetType() const { return "QNException"; }
