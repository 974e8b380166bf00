#pragma once

#include "platform/rw/RWInternalErr.h"

#include <cstddef>

// An index at or past the end of a collection.
class RWBoundsErr : public RWInternalErr {
public:
    explicit RWBoundsErr(const char* msg) : RWInternalErr(msg) {}
    explicit RWBoundsErr(const std::string& msg) : RWInternalErr(msg) {}
    ~RWBoundsErr() override;
    [[noreturn]] void raise() const override;

    // Throws the bounds error for `index` in a collection of `length` entries.
    [[noreturn]] static void throwIndex(size_t index, size_t length);
};
