/*
 * Joins C strings through one fixed stack buffer. The overloads only gather their arguments in
 * order; Joined does the copying, skips nulls and cuts at the limit, so a change to those rules
 * belongs there.
 */
#include "rastro/base/Concatenate.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::size_t kBufferSize = 1024;

RWCString Joined(std::initializer_list<const char*> parts) {
    char buffer[kBufferSize];
    std::size_t used = 0;
    for (const char* part : parts) {
        if (!part)
            continue;
        std::size_t length = std::strlen(part);
        // used never passes 1023, so this unsigned subtraction cannot wrap. With 1020 characters
        // used, room is 3 and a part of 10 is cut to 3.
        std::size_t room = kBufferSize - 1 - used;
        // Once the buffer is full, room is 0 and later parts add nothing.
        if (length > room)
            length = room;
        std::memcpy(buffer + used, part, length);
        used += length;
    }
    // memcpy of the bare characters leaves no terminating zero, so the length has to be passed
    // along.
    return RWCString(buffer, used);
}

} // namespace

RWCString concatenate(const char* first, const char* second, const char* third) {
    return Joined({first, second, third});
}

RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth) {
    return Joined({first, second, third, fourth});
}

RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth) {
    return Joined({first, second, third, fourth, fifth});
}

RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth, const char* sixth) {
    return Joined({first, second, third, fourth, fifth, sixth});
}

RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth, const char* sixth, const char* seventh) {
    return Joined({first, second, third, fourth, fifth, sixth, seventh});
}

RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth, const char* sixth, const char* seventh, const char* eighth,
                      const char* ninth) {
    return Joined({first, second, third, fourth, fifth, sixth, seventh, eighth, ninth});
}
