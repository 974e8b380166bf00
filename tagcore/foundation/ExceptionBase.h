#pragma once

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"

// Root of every exception of the system: a message and an optional nested exception that it owns.
// Thrown by value, caught by reference.
class TAGCORE_API ExceptionBase {
public:
    ExceptionBase();
    explicit ExceptionBase(const char* message);
    ExceptionBase(const ExceptionBase& other);
    ExceptionBase& operator=(const ExceptionBase& other);

    // A new heap copy of the same dynamic class; the caller owns it.
    virtual ExceptionBase* Clone() const = 0;
    virtual ~ExceptionBase();
    virtual const char* why() const;
    virtual const char* Why() const;
    virtual const char* What() const;
    virtual const char* GetType() const = 0;
    // "<type>: <message>"; the nested exception is not part of it here.
    virtual RWCString ToString() const;

    const RWCString& GetMessageA() const { return itsMessage; }
    // The nested exception, or null; this exception keeps ownership.
    ExceptionBase* GetException() const { return itsNestedException; }
    // Stores a clone of other as the nested exception, unless other is already the one held.
    void SetException(const ExceptionBase& other);

protected:
    void SetMessage(const char* message);

private:
    RWCString itsMessage;
    ExceptionBase* itsNestedException;
};
