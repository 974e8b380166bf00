/*
 * Formats its message once, at construction, through TypeCodeMessage; Clone then copies the
 * finished exception into a new heap object of the same type.
 */
#include "tagcore/foundation/InvalidUIDTypeException.h"

#include "tagcore/foundation/TypeCodeMessage.h"

InvalidUIDTypeException::InvalidUIDTypeException(unsigned long typeCode, const char* fileName, int line) {
    SetMessage(TypeCodeMessage(typeCode, fileName, line).data());
}

ExceptionBase* InvalidUIDTypeException::Clone() const { return new InvalidUIDTypeException(*this); }

const char* InvalidUIDTypeException::GetType() const { return "InvalidUIDTypeException"; }
