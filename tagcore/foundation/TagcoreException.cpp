/*
 * Hands the message to ExceptionBase and overrides Clone and GetType so that copies and printed
 * names keep this type.
 */
#include "tagcore/foundation/TagcoreException.h"

TagcoreException::TagcoreException() = default;

TagcoreException::TagcoreException(const char* message) : ExceptionBase(message) {}

ExceptionBase* TagcoreException::Clone() const { return new TagcoreException(*this); }

const char* TagcoreException::GetType() const { return "TagcoreException"; }
