/*
 * Gives ExceptionBase the dynamic copy and type name it uses for nesting and text.
 */
#include "tagcore/foundation/ConstructorError.h"

ConstructorError::ConstructorError(const char* message) : TagcoreException(message) {}

ExceptionBase* ConstructorError::Clone() const { return new ConstructorError(*this); }

const char* ConstructorError::GetType() const { return "ConstructorError"; }
