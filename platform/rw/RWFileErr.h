#pragma once

#include "platform/rw/RWExternalErr.h"

// A file could not be opened, read or written.
class RWFileErr : public RWExternalErr {
public:
    explicit RWFileErr(const char* msg) : RWExternalErr(msg) {}
    explicit RWFileErr(const std::string& msg) : RWExternalErr(msg) {}
    ~RWFileErr() override;
    [[noreturn]] void raise() const override;
};
