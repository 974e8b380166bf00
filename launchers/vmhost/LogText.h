#pragma once

#include <string>
#include <string_view>

// Text that the launcher echoes into its messages and logs (arguments, paths, its own name, the
// system's reasons that quote them): control bytes, bytes from 0x7F on and the backslash become \xNN,
// so that an argument can neither end a line nor make one up.
class LogText {
public:
    static std::string printable(std::string_view text);
};
