/*
 * An RWxmsg subclass whose raise() throws its own type, so RWxalloc handlers match.
 */
#pragma once

#include "platform/rw/RWxmsg.h"

// Memory could not be had.
class RWxalloc : public RWxmsg {
public:
    explicit RWxalloc(const char* msg) : RWxmsg(msg) {}
    explicit RWxalloc(const std::string& msg) : RWxmsg(msg) {}
    ~RWxalloc() override;
    [[noreturn]] void raise() const override;
};
