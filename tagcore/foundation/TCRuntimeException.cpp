/*
 * Passes the message to the base and overrides Clone and GetType so that copies and printed names
 * keep this type.
 */
#include "tagcore/foundation/TCRuntimeException.h"

TCRuntimeException::TCRuntimeException(const char* message) : TagcoreException(message) {}

ExceptionBase* TCRuntimeException::Clone() const { return new TCRuntimeException(*this); }

const char* TCRuntimeException::GetType() const { return "TCRuntimeException"; }
