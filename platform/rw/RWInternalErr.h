#pragma once

#include "platform/rw/RWxmsg.h"

// A fault inside the library or a misuse of it by the caller.
class RWInternalErr : public RWxmsg {
public:
    explicit RWInternalErr(const char* msg) : RWxmsg(msg) {}
    explicit RWInternalErr(const std::string& msg) : RWxmsg(msg) {}
    ~RWInternalErr() override;
    [[noreturn]] void raise() const override;
};
