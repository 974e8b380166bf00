#pragma once

#include <cstddef>
#include <functional>

// An int in a box: to keep ints in pointer collections and hash collections.
class RWInteger {
public:
    RWInteger(int value = 0) : itsValue(value) {}

    int value() const { return itsValue; }
    int value(int newValue) {
        int old = itsValue;
        itsValue = newValue;
        return old;
    }
    operator int() const { return itsValue; }

    unsigned hash() const { return static_cast<unsigned>(itsValue); }
    static unsigned hash(const RWInteger& i) { return i.hash(); }

    // Compared through the conversion to int (==, <, ... against boxes and plain ints alike).

private:
    int itsValue;
};

template <> struct std::hash<RWInteger> {
    size_t operator()(const RWInteger& i) const noexcept { return std::hash<int>()(i.value()); }
};
