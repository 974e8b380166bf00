/*
 * Carries a text message as an exception that can be copied and identified through a base pointer.
 */
#include "modulon/framework/RefCntrException.h"

RefCntrException::RefCntrException(const RWCString& message) : ExceptionBase(message.data()) {}

RefCntrException::~RefCntrException() = default;

ExceptionBase* RefCntrException::Clone() const { return new RefCntrException(*this); }

const char* RefCntrException::GetType() const { return "RefCntrException"; }
