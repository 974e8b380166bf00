#pragma once

#include <exception>
#include <string>

// Root of the library's exceptions: carries a message, read with why() (or what()).
class RWxmsg : public std::exception {
public:
    explicit RWxmsg(const char* msg);
    explicit RWxmsg(const std::string& msg);
    RWxmsg(const RWxmsg&) = default;
    RWxmsg& operator=(const RWxmsg&) = default;
    ~RWxmsg() override;

    const char* why() const noexcept { return itsMessage.c_str(); }
    const char* what() const noexcept override { return itsMessage.c_str(); }

    // Throws this object (as its most derived type for the subclasses that override it).
    [[noreturn]] virtual void raise() const;

private:
    std::string itsMessage;
};
