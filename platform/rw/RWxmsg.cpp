/*
 * Defines the exception family's destructors and raise() functions together. A throw of *this
 * copies the static type, so each class overrides raise(); without that it would be thrown as its
 * base.
 */
#include "platform/rw/RWxmsg.h"

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWExternalErr.h"
#include "platform/rw/RWFileErr.h"
#include "platform/rw/RWInternalErr.h"
#include "platform/rw/RWStreamErr.h"
#include "platform/rw/RWxalloc.h"

#include <string>

// Null becomes empty text, because std::string must not be built from a null pointer.
RWxmsg::RWxmsg(const char* msg) : itsMessage(msg ? msg : "") {}
RWxmsg::RWxmsg(const std::string& msg) : itsMessage(msg) {}
RWxmsg::~RWxmsg() = default;
void RWxmsg::raise() const { throw *this; }

RWxalloc::~RWxalloc() = default;
void RWxalloc::raise() const { throw *this; }

RWInternalErr::~RWInternalErr() = default;
void RWInternalErr::raise() const { throw *this; }

RWBoundsErr::~RWBoundsErr() = default;
void RWBoundsErr::raise() const { throw *this; }

// Index 3 with length 1 reads "index 3 out of range: the collection holds 1 entry".
void RWBoundsErr::throwIndex(size_t index, size_t length) {
    throw RWBoundsErr("index " + std::to_string(index) + " out of range: the collection holds " +
                      std::to_string(length) + (length == 1 ? " entry" : " entries"));
}

RWExternalErr::~RWExternalErr() = default;
void RWExternalErr::raise() const { throw *this; }

RWFileErr::~RWFileErr() = default;
void RWFileErr::raise() const { throw *this; }

RWStreamErr::~RWStreamErr() = default;
void RWStreamErr::raise() const { throw *this; }
