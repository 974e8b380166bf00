/*
 * Hands the type code and its location to TypeCodeMessage and stores the resulting text, which
 * Clone duplicates along with the rest of the exception.
 */
#include "tagcore/foundation/InvalidValueTypeException.h"

#include "tagcore/foundation/TypeCodeMessage.h"

InvalidValueTypeException::InvalidValueTypeException(unsigned long typeCode, const char* fileName, int line) {
    SetMessage(TypeCodeMessage(typeCode, fileName, line).data());
}

ExceptionBase* InvalidValueTypeException::Clone() const { return new InvalidValueTypeException(*this); }

const char* InvalidValueTypeException::GetType() const { return "InvalidValueTypeException"; }
