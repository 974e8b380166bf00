/*
 * Keeps a message and an owned chain of nested exceptions. Copying, assigning and SetException all
 * go through the virtual Clone, which preserves the nested object's dynamic class and gives each
 * holder its own chain to delete.
 */
#include "tagcore/foundation/ExceptionBase.h"

ExceptionBase::ExceptionBase() : itsNestedException(nullptr) {}

ExceptionBase::ExceptionBase(const char* message) : itsMessage(message), itsNestedException(nullptr) {}

ExceptionBase::ExceptionBase(const ExceptionBase& other)
    : itsMessage(other.itsMessage),
      itsNestedException(other.itsNestedException ? other.itsNestedException->Clone() : nullptr) {}

ExceptionBase& ExceptionBase::operator=(const ExceptionBase& other) {
    if (this == &other)
        return *this;
    // Clone before deleting: other may be (or may hang below) the exception held here.
    ExceptionBase* nested = other.itsNestedException ? other.itsNestedException->Clone() : nullptr;
    // Changed only after the clone succeeded, so a Clone that throws leaves this exception as it
    // was.
    itsMessage = other.itsMessage;
    delete itsNestedException;
    itsNestedException = nested;
    return *this;
}

// Deleting the nested exception runs its destructor in turn, which frees the whole chain.
ExceptionBase::~ExceptionBase() { delete itsNestedException; }

const char* ExceptionBase::why() const { return itsMessage.data(); }

const char* ExceptionBase::Why() const { return why(); }

const char* ExceptionBase::What() const { return why(); }

RWCString ExceptionBase::ToString() const {
    // GetType is virtual, so a ConstructorError with the message "no memory" yields
    // "ConstructorError: no memory".
    RWCString text(GetType());
    text += ": ";
    text += itsMessage;
    return text;
}

void ExceptionBase::SetException(const ExceptionBase& other) {
    // Storing the held exception again would only replace it with its own copy, and pointers from
    // GetException would dangle.
    if (&other == itsNestedException)
        return;
    // Clone before deleting: other may hang below the exception held here.
    ExceptionBase* nested = other.Clone();
    delete itsNestedException;
    itsNestedException = nested;
}

void ExceptionBase::SetMessage(const char* message) { itsMessage = message; }
