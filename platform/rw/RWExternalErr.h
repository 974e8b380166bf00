#pragma once

#include "platform/rw/RWxmsg.h"

// A failure outside the program (files, streams, the system).
class RWExternalErr : public RWxmsg {
public:
    explicit RWExternalErr(const char* msg) : RWxmsg(msg) {}
    explicit RWExternalErr(const std::string& msg) : RWxmsg(msg) {}
    ~RWExternalErr() override;
    [[noreturn]] void raise() const override;
};
