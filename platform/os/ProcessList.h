#pragma once

#include <string_view>

// The running processes of this user, for a program that must know whether another is up.
class ProcessList {
public:
    // Whether a process of this user other than this one runs a program of that name: its command name or
    // the file name of its executable equals the name, or the name followed by ".exe", without regard to
    // case.
    static bool running(std::string_view name);
};
