/*
 * Declares an exception that travels as an ExceptionBase.
 */
#pragma once

#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"
#include "tagcore/foundation/ExceptionBase.h"

// The container library's exception class.
class MODULON_API RefCntrException : public ExceptionBase {
public:
    explicit RefCntrException(const RWCString& message = RWCString());
    RefCntrException(const RefCntrException& other) = default;
    RefCntrException& operator=(const RefCntrException& other) = default;
    ~RefCntrException() override;

    // The copy is allocated with new, so whoever calls Clone has to delete it; the return type
    // stays the base pointer.
    ExceptionBase* Clone() const override;
    const char* GetType() const override;
};
