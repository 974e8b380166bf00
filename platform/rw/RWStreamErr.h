#pragma once

#include "platform/rw/RWExternalErr.h"

// A stream failed or held unreadable data.
class RWStreamErr : public RWExternalErr {
public:
    explicit RWStreamErr(const char* msg) : RWExternalErr(msg) {}
    explicit RWStreamErr(const std::string& msg) : RWExternalErr(msg) {}
    ~RWStreamErr() override;
    [[noreturn]] void raise() const override;
};
