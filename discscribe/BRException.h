#pragma once

#include <string>

// The disc burner's own failure: a message, thrown by value and caught by reference.
class BRException {
public:
    explicit BRException(std::string message) : itsMessage(std::move(message)) {}
    virtual ~BRException() = default;
    const char* getMessage() const { return itsMessage.c_str(); }

private:
    std::string itsMessage;
};
